#include "client/update/installer_download.h"

#include <openssl/evp.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/file_io.h"
#include "platform/text.h"

namespace update {
namespace {

bool IsUnreserved(unsigned char c) {
  // strchr finds the list's own terminator for a 0 byte, which must be escaped.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr(".-_/=?&:", c) != nullptr);
}

// Partial downloads in progress; removed at process exit should the process
// end while one runs (a closed window ends the client).
class PartialFiles {
 public:
  static PartialFiles& Get() {
    static auto* files = [] {
      auto* made = new PartialFiles();
      std::atexit([] { PartialFiles::Get().RemoveAll(); });
      return made;
    }();
    return *files;
  }
  void Add(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.insert(path);
  }
  void Forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.erase(path);
  }

 private:
  void RemoveAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& path : paths_) platform::RemoveFile(path);
    paths_.clear();
  }
  std::mutex mutex_;
  std::set<std::string> paths_;
};

// The checksum of what was written through `fd`, read back through it.
int DescriptorMd5Hex(platform::NativeFile fd, char out[64]) {
  std::FILE* file = platform::ReadFromStart(fd);
  if (!file) return -1;
  return FileMd5Hex(file, out);
}

bool SameChecksum(const char* computed, const std::string& expected) {
  if (expected.size() != 32 || std::strlen(computed) != 32) return false;
  for (std::size_t i = 0; i < 32; ++i) {
    if (std::tolower(static_cast<unsigned char>(computed[i])) !=
        std::tolower(static_cast<unsigned char>(expected[i])))
      return false;
  }
  return true;
}

// Milliseconds since the system started, as a signed 32-bit number.
std::int32_t TickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)));
}

}  // namespace

int UrlEncode(const char* text, int length, char out[kEncodedUrlMax]) {
  if (!text || !out || length < 0) return -1;
  if (length >= 255) {
    std::fputs("error3\n", stdout);
    out[0] = '\0';
    return -1;
  }
  int budget = 255;
  int written = 0;
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsUnreserved(c)) {
      out[written++] = static_cast<char>(c);
      continue;
    }
    budget -= 2;
    if (length >= budget) {
      out[0] = '\0';
      return -1;
    }
    std::snprintf(out + written, 4, "%%%02x", c);
    written += 3;
  }
  out[written] = '\0';
  return written;
}

int FileMd5Hex(std::FILE* file, char out[64]) {
  if (!file) return -1;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!md || EVP_DigestInit_ex(md.get(), EVP_md5(), nullptr) != 1) return -1;
  // Large reads: the digest keeps up with the disk only when the system calls
  // are few.
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::vector<unsigned char> buffer(kChunk);
  std::setvbuf(file, nullptr, _IONBF, 0);
  while (true) {
    const std::size_t got = std::fread(buffer.data(), 1, kChunk, file);
    if (got > 0 && EVP_DigestUpdate(md.get(), buffer.data(), got) != 1) return -1;
    if (got < kChunk) break;
  }
  if (std::ferror(file)) return -1;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(md.get(), digest, &size) != 1 || size != 16) return -1;
  for (unsigned i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
  return 0;
}

std::string InstallerFileName(const std::u16string& url) {
  const std::size_t slash = url.rfind(u'/');
  const std::string name =
      platform::Utf16ToUtf8(slash == std::u16string::npos ? url : url.substr(slash + 1));
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("\\\0", 2)) != std::string::npos) {
    return {};
  }
  return name;
}

DownloadOutcome DownloadInstaller(const DownloadJob& job, UpdateStore& store,
                                  std::string* savedPath) {
  UpdateFindings found;
  if (CheckUpdate(job.config, store, &found) != 1) return DownloadOutcome::kCheckFailed;

  const std::string name = InstallerFileName(found.downloadUrl);
  if (name.empty() || job.folder.empty()) return DownloadOutcome::kFailed;
  const std::string destination = job.folder + "/" + name;
  if (destination.size() >= kDestinationPathMax) return DownloadOutcome::kFailed;

  const std::string address =
      platform::Utf16ToUtf8(found.downloadUrl) + "?sll=" + std::to_string(TickCount());
  char encoded[kEncodedUrlMax];
  // An address too long to encode leaves it empty, and the request fails.
  if (UrlEncode(address.c_str(), static_cast<int>(address.size()), encoded) < 0) encoded[0] = 0;

  // The download has no name in the folder until it is verified (a hidden
  // one of its own only where the file system cannot do without): in a folder
  // others may write, a name can be swapped for a file of theirs.
  const platform::NativeFile folder = platform::OpenFolder(job.folder);
  platform::PendingFile pending =
      folder != platform::kNoFile ? platform::CreatePendingFile(folder, "." + name + ".", ".part")
                                  : platform::PendingFile{};
  if (pending.fd == platform::kNoFile) {
    if (folder != platform::kNoFile) platform::CloseFile(folder);
    if (job.progress) job.progress(-1, 0, job.user);
    return DownloadOutcome::kFailed;
  }
  const std::string partial =
      pending.hiddenName.empty() ? "" : job.folder + "/" + pending.hiddenName;
  if (!partial.empty()) PartialFiles::Get().Add(partial);
  TransportOptions transport = TransportFor(job.config);
  transport.cancel = job.cancel;
  transport.deadline = kInstallerDeadline;
  transport.maxBody = kInstallerMax;
  HttpInterface http(transport);
  bool good = http.Get(encoded, job.progress, job.user, pending.fd) >= 1;
  if (good) {
    char checksum[64] = {};
    good = DescriptorMd5Hex(pending.fd, checksum) == 0 && SameChecksum(checksum, found.md5);
  }
  // Verified on the descriptor, synced, and only then named: what gets the
  // installer's name is the file that was checked, and it survives a crash.
  if (good) good = platform::PlacePendingFile(folder, pending, name);
  platform::DiscardPendingFile(folder, pending);
  platform::CloseFile(folder);
  if (!partial.empty()) PartialFiles::Get().Forget(partial);
  if (!good) return DownloadOutcome::kFailed;
  if (savedPath) *savedPath = destination;
  return DownloadOutcome::kSaved;
}

}  // namespace update
