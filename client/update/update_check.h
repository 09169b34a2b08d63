// The update check: an access token from the update service, then the
// current release with that token. What the answer says is kept per window in
// an UpdateStore, which any thread may write and the UI thread reads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "client/update/https_client.h"
#include "client/update/update_config.h"

namespace update {

// The client's own version as the version page shows it.
inline constexpr char16_t kClientVersion[] = u" 1.1.0";
inline constexpr char16_t kClientReleaseDate[] = u": 2020-10-27";

inline constexpr char kTokenPath[] = "/mi/base/security/authorize/getaccesstoken";
inline constexpr char kTokenQuery[] =
    "accessToken=0&timeStamp=20200226095201&clientType=B102&clientChannel=D101&clientVer=010000&"
    "deviceType=P0604";
inline constexpr char kUpgradePath[] = "/mi/base/resources/version/upgradeapp?accessToken=";
inline constexpr char kUpgradeQueryRest[] =
    "&timeStamp=20200226095201&clientType=B102&clientChannel=D101&clientVer=010000&deviceType="
    "P0604";
extern const char kTokenBody[];
extern const char kUpgradeBody[];

// Every value is read as text; missing ones are empty.
struct TokenReply {
  std::string stateCode, stateMsg, accessToken, expiresIn;
};
struct VersionReply {
  std::string stateCode, stateMsg, versionOut, download, loop, md5Str, remark, attention;
};
// The fields are read only from a JSON object whose "data" is an object;
// otherwise the record stays empty.
TokenReply ParseTokenReply(const std::string& json);
VersionReply ParseVersionReply(const std::string& json);

struct OfferedVersion {
  int newVersion = 0;       // 1 when newer than the client
  std::string versionText;  // "%x.%x.%x"
};
// "versionOut" (six hexadecimal digits, two per part) against the client's
// own version.
OfferedVersion CompareOfferedVersion(const std::string& versionOut);

// What the last successful check found.
struct UpdateFindings {
  std::u16string downloadUrl;
  std::string md5;
  std::string newVersionText;
  int newVersion = 0;
};

class UpdateStore {
 public:
  // The checksum goes at the start of every check; the rest stays until a
  // check succeeds.
  void ClearMd5();
  void Store(const UpdateFindings& findings);
  UpdateFindings Snapshot() const;

 private:
  mutable std::mutex mutex_;
  UpdateFindings findings_;
};

// The store of one window (handles are never reused).
std::shared_ptr<UpdateStore> UpdateStoreFor(std::uintptr_t window);

// 1 when both requests succeeded and the findings were stored (and copied to
// `found` when given), 0 otherwise.
int CheckUpdate(const UpdateConfig& config, UpdateStore& store, UpdateFindings* found = nullptr);
// The check of a window's start-up thread, with the configuration read anew.
int CheckUpdateForWindow(std::uintptr_t window);

TransportOptions TransportFor(const UpdateConfig& config);

}  // namespace update
