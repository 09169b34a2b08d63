// The JSON replies of the update service: the access token reply and the
// release reply, read the way the update check reads them.
//
// Input: a reply body (at most what one request reads). Whatever it holds,
// the token must not move the next request to another server, and the offered
// version must read as three hexadecimal parts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/update/https_client.h"
#include "client/update/installer_download.h"
#include "client/update/update_check.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > update::kPostReplyMax) return 0;
  const std::string body(reinterpret_cast<const char*>(data), size);

  const update::TokenReply token = update::ParseTokenReply(body);
  // The token goes into the next address as received.
  const std::string next = std::string("https://update.example.com:443") + update::kUpgradePath +
                           token.accessToken + update::kUpgradeQueryRest;
  std::string host, path;
  int port = 0;
  if (update::https_parser_url(next.c_str(), &host, &port, &path) == 0) {
    Check(host == "update.example.com" && port == 443);
  }

  const update::VersionReply version = update::ParseVersionReply(body);
  const update::OfferedVersion offered = update::CompareOfferedVersion(version.versionOut);
  Check(offered.newVersion == 0 || offered.newVersion == 1);
  Check(!offered.versionText.empty() && offered.versionText.size() <= 26);
  const std::u16string url = platform::Utf8ToUtf16(version.download);
  const std::string name = update::InstallerFileName(url);
  Check(name.find('/') == std::string::npos);
  return 0;
}
