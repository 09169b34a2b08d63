/*
 * Serves canned update-service replies through the loopback HTTPS test server. The constructor
 * fills a token reply, an installer of about 300 KB and a version offer pointing at it, then makes
 * Answer the server's handler. Each setter replaces one reply under mutex_, which Answer also
 * holds while it picks a reply by path prefix, so a change applies whole to the next request.
 */
#include "client/update/testing/fake_update_service.h"

#include <openssl/evp.h>

#include <cstdio>

namespace update::testing {

FakeUpdateService::FakeUpdateService() {
  tokenReply_ =
      R"({"stateCode":"0","stateMsg":"success","data":{"accessToken":"tok-123","expiresIn":7200}})";
  installer_ = std::string(300000, 'i') + "end of installer";
  // SetOffer must follow the installer's assignment, since its default checksum is computed from
  // installer_.
  SetOffer("010200");
  server_.SetHandler([this](const Request& request) { return Answer(request); });
}

void FakeUpdateService::SetTokenReply(std::string json) {
  std::lock_guard<std::mutex> lock(mutex_);
  tokenReply_ = std::move(json);
}

void FakeUpdateService::SetOffer(std::string versionOut, std::string md5, std::string download) {
  // The checksum is taken now. A later SetInstaller leaves the offer with the old checksum unless
  // SetOffer is called again.
  if (md5.empty()) md5 = Md5Of(installer_);
  if (download.empty()) download = InstallerUrl();
  SetVersionReply(R"({"stateCode":"0","stateMsg":"success","data":{"versionOut":")" + versionOut +
                  R"(","download":")" + download + R"(","loop":"0","md5Str":")" + md5 +
                  R"(","remark":"","attention":""}})");
}

void FakeUpdateService::SetVersionReply(std::string json) {
  std::lock_guard<std::mutex> lock(mutex_);
  versionReply_ = std::move(json);
}

void FakeUpdateService::SetInstaller(std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  installer_ = std::move(bytes);
}

void FakeUpdateService::SetInstallerReply(std::function<Reply()> reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  installerReply_ = std::move(reply);
}

// Trusts only the CA file that this server instance generated, with a 5-second time-out.
UpdateConfig FakeUpdateService::Config() const {
  UpdateConfig config;
  config.host = "localhost";
  config.port = server_.port();
  config.caFile = server_.caFile();
  config.timeoutSeconds = 5;
  return config;
}

// Lowercase hexadecimal of the digest: 32 characters for MD5, the same form FileMd5Hex produces.
std::string FakeUpdateService::Md5Of(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  std::string text;
  char hex[3];
  for (unsigned i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    text += hex;
  }
  return text;
}

Reply FakeUpdateService::Answer(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string& target = request.target;
  // rfind(prefix, 0) == 0 is a prefix test, so targets carrying a query string, such as the
  // installer's "?sll=" suffix, still match.
  if (target.rfind("/mi/base/security/authorize/getaccesstoken", 0) == 0) {
    return Reply::Ok(tokenReply_);
  }
  if (target.rfind("/mi/base/resources/version/upgradeapp", 0) == 0) {
    return Reply::Ok(versionReply_);
  }
  if (target.rfind(kInstallerPath, 0) == 0) {
    // A set installerReply_ takes precedence over a plain 200 with installer_. It is called with
    // mutex_ held, so it must not call this service's setters.
    return installerReply_ ? installerReply_() : Reply::Ok(installer_);
  }
  // Any other target gets a 404 with an empty body.
  return Reply::Status(404, "");
}

}  // namespace update::testing
