// The update service on the loopback HTTPS server: the token and upgrade
// replies and an installer, each replaceable by the test.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "client/update/testing/https_test_server.h"
#include "client/update/update_config.h"

namespace update::testing {

class FakeUpdateService {
 public:
  FakeUpdateService();

  // The token reply as sent (JSON text).
  void SetTokenReply(std::string json);
  // The upgrade reply offers `versionOut` at `download` with `md5` (the
  // installer's real checksum when empty); `replyOverride` replaces it whole.
  void SetOffer(std::string versionOut, std::string md5 = "", std::string download = "");
  void SetVersionReply(std::string json);
  void SetInstaller(std::string bytes);
  // Replaces the installer's reply (a slow or broken download).
  void SetInstallerReply(std::function<Reply()> reply);

  // A configuration that reaches this service and trusts its authority.
  UpdateConfig Config() const;
  std::string InstallerUrl() const { return server_.Url(kInstallerPath); }
  const std::string& installer() const { return installer_; }
  HttpsTestServer& server() { return server_; }

  static std::string Md5Of(const std::string& bytes);
  static constexpr char kInstallerPath[] = "/files/ORLUSSD-Setup-1.2.0.exe";

 private:
  Reply Answer(const Request& request);

  mutable std::mutex mutex_;
  std::string tokenReply_;
  std::string versionReply_;
  std::string installer_;
  std::function<Reply()> installerReply_;
  HttpsTestServer server_;
};

}  // namespace update::testing
