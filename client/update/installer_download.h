// The installer download: the update check again, the file over HTTPS into
// the chosen folder under a temporary name, its MD5 checksum against the one
// the service gave, and only then the installer's own name.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "client/update/https_client.h"
#include "client/update/update_check.h"
#include "client/update/update_config.h"

namespace update {

inline constexpr std::size_t kEncodedUrlMax = 256;
// The update service states no size for the installer: a reply claiming more
// than this is not an installer, and a download never runs longer than the
// deadline (the user can also close the window).
inline constexpr std::int64_t kInstallerMax = std::int64_t{4} << 30;
inline constexpr std::chrono::milliseconds kInstallerDeadline = std::chrono::hours(1);
inline constexpr std::size_t kDestinationPathMax = 1024;

// Percent-encodes every byte outside A-Z a-z 0-9 . - _ / = ? & : as "%xx"
// (lowercase). The output holds at most 254 characters and a zero: the
// length, or -1 with an empty output when it would not fit.
int UrlEncode(const char* text, int length, char out[kEncodedUrlMax]);

// The MD5 digest of the rest of `file` as 32 lowercase hexadecimal digits
// (any size of file); 0, or -1 on a read failure. Closes the file either way.
int FileMd5Hex(std::FILE* file, char out[64]);

// The installer's file name: the address after its last "/", or "" when that
// is no plain file name (empty, "." or "..", or holding a backslash).
std::string InstallerFileName(const std::u16string& url);

enum class DownloadOutcome {
  kSaved,        // the verified installer is in the folder under its own name
  kCheckFailed,  // the update check failed; nothing was fetched
  kFailed,       // nothing that looks like the installer is left behind
};

struct DownloadJob {
  UpdateConfig config;
  std::string folder;
  DownloadProgressFn progress = nullptr;
  std::intptr_t user = 0;
  // Set when the download should stop (the window went away).
  const std::atomic<bool>* cancel = nullptr;
};

// The whole download on the calling thread; `savedPath` gets the installer's
// path when it was saved.
DownloadOutcome DownloadInstaller(const DownloadJob& job, UpdateStore& store,
                                  std::string* savedPath = nullptr);

}  // namespace update
