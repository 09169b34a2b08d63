#include "client/update/update_check.h"

#include <openssl/crypto.h>

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/text.h"

namespace update {

const char kTokenBody[] =
    R"({"appCode":"0c4d8a1f93b27e65d0a9c3f18e47b25a","appSecret":"b81e6f02c9d4a3757e0f5b2a96c1d38e","grantType":"appCredential","appVersionOut":"010000"})";
const char kUpgradeBody[] =
    R"({"appCode":"0c4d8a1f93b27e65d0a9c3f18e47b25a","appSecret" : "b81e6f02c9d4a3757e0f5b2a96c1d38e","grantType" : "appCredential","appVersionOut" : "010000", "appVersionIn" : "010000", "deviceType" : "P0604", "deviceNum" : "P060402", "firmCode" : "5e07d91a3c6f28b4e17a0d95c3b84f62", "firmSecret" : "9d3a71c0e58f24b6a0c9d17e3f65b28a", "firmVersionIn" : "010000", "firmVersionOut" : "010000", "firmNum" : "F070008", "hardCode" : "27c9e4f0b1d86a3597e2c0f4a18d6b53", "hardSecret" : "e0f38b6d2a9c47150d8e6b3f91a2c7d4", "hardVersionIn" : "010000", "hardVersionOut" : "010000", "language" : "EN"})";

namespace {

// The "data" member of a reply when the reply is an object and "data" is an
// object; null otherwise.
const Json::Value* ReplyData(const std::string& json, Json::Value& root) {
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(json);
  // The reader throws rather than fail on some input (nesting beyond its
  // depth limit): that is no reply either.
  try {
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) return nullptr;
  } catch (const Json::Exception&) {
    return nullptr;
  }
  const Json::Value& data = root["data"];
  return data.isObject() ? &data : nullptr;
}

// A member as text: strings as they are, numbers and booleans in their text
// form, anything else empty.
std::string TextOf(const Json::Value& object, const char* name) {
  const Json::Value& value = object[name];
  if (value.isString() || value.isNumeric() || value.isBool()) return value.asString();
  return {};
}

bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c < 0x80) {
      extra = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

// Three hexadecimal numbers of at most two digits each, spaces skipped;
// numbers that cannot be read keep their previous values.
void ReadVersionParts(const char* text, unsigned parts[3]) {
  std::sscanf(text, "%02x%02x%02x", &parts[0], &parts[1], &parts[2]);
}

}  // namespace

TokenReply ParseTokenReply(const std::string& json) {
  TokenReply reply;
  Json::Value root;
  if (const Json::Value* data = ReplyData(json, root)) {
    reply.stateCode = TextOf(root, "stateCode");
    reply.stateMsg = TextOf(root, "stateMsg");
    reply.accessToken = TextOf(*data, "accessToken");
    reply.expiresIn = TextOf(*data, "expiresIn");
  }
  return reply;
}

VersionReply ParseVersionReply(const std::string& json) {
  VersionReply reply;
  Json::Value root;
  if (const Json::Value* data = ReplyData(json, root)) {
    reply.stateCode = TextOf(root, "stateCode");
    reply.stateMsg = TextOf(root, "stateMsg");
    reply.versionOut = TextOf(*data, "versionOut");
    reply.download = TextOf(*data, "download");
    reply.loop = TextOf(*data, "loop");
    reply.md5Str = TextOf(*data, "md5Str");
    reply.remark = TextOf(*data, "remark");
    reply.attention = TextOf(*data, "attention");
  }
  return reply;
}

OfferedVersion CompareOfferedVersion(const std::string& versionOut) {
  std::string own = platform::Utf16ToUtf8(kClientVersion);
  std::replace(own.begin(), own.end(), '.', ' ');
  unsigned parts[3] = {0, 0, 0};
  ReadVersionParts(own.c_str(), parts);
  char ownText[16];
  std::snprintf(ownText, sizeof ownText, "%02x%02x%02x", parts[0] & 0xFF, parts[1] & 0xFF,
                parts[2] & 0xFF);

  OfferedVersion offered;
  // Byte by byte, unsigned; a leading part of the other text is smaller.
  offered.newVersion = versionOut.compare(ownText) > 0 ? 1 : 0;
  ReadVersionParts(versionOut.c_str(), parts);
  char text[32];
  std::snprintf(text, sizeof text, "%x.%x.%x", parts[0], parts[1], parts[2]);
  offered.versionText = text;
  return offered;
}

void UpdateStore::ClearMd5() {
  std::lock_guard<std::mutex> lock(mutex_);
  findings_.md5.clear();
}

void UpdateStore::Store(const UpdateFindings& findings) {
  std::lock_guard<std::mutex> lock(mutex_);
  findings_ = findings;
}

UpdateFindings UpdateStore::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return findings_;
}

std::shared_ptr<UpdateStore> UpdateStoreFor(std::uintptr_t window) {
  static std::mutex mutex;
  static auto* stores = new std::map<std::uintptr_t, std::shared_ptr<UpdateStore>>();
  std::lock_guard<std::mutex> lock(mutex);
  std::shared_ptr<UpdateStore>& store = (*stores)[window];
  if (!store) store = std::make_shared<UpdateStore>();
  return store;
}

TransportOptions TransportFor(const UpdateConfig& config) {
  TransportOptions options;
  options.caFile = config.caFile;
  options.timeoutSeconds = config.timeoutSeconds;
  // A request may wait for the server twice (connect, then the reply), and
  // never longer: a server that sends a byte now and then holds nobody.
  options.deadline = std::max<std::chrono::milliseconds>(
      options.deadline, std::chrono::seconds(2 * std::max(1, config.timeoutSeconds)));
  return options;
}

int CheckUpdate(const UpdateConfig& config, UpdateStore& store, UpdateFindings* found) {
  store.ClearMd5();
  HttpInterface http(TransportFor(config));
  const std::string origin = "https://" + config.host + ":" + std::to_string(config.port);

  const TokenReply token =
      ParseTokenReply(http.Post(origin + kTokenPath + "?" + kTokenQuery, kTokenBody));
  if (token.stateMsg != "success") return 0;

  // The token goes into the address exactly as received.
  const VersionReply version = ParseVersionReply(
      http.Post(origin + kUpgradePath + token.accessToken + kUpgradeQueryRest, kUpgradeBody));
  if (version.stateMsg != "success") return 0;
  if (!IsUtf8(version.download)) return 0;

  UpdateFindings findings;
  findings.downloadUrl = platform::Utf8ToUtf16(version.download);
  findings.md5 = version.md5Str;
  const OfferedVersion offered = CompareOfferedVersion(version.versionOut);
  findings.newVersion = offered.newVersion;
  findings.newVersionText = offered.versionText;
  store.Store(findings);
  if (found) *found = findings;
  return 1;
}

int CheckUpdateForWindow(std::uintptr_t window) {
  const int result = CheckUpdate(LoadUpdateConfig(), *UpdateStoreFor(window));
  // The start-up thread lives on without TLS: give back what the library
  // keeps for this thread (its error queue), or it outlives the library's
  // own clean-up at exit.
  OPENSSL_thread_stop();
  return result;
}

}  // namespace update
