/*
 * Opens, writes and closes files through POSIX descriptors, makes uniquely named files, and
 * replaces a file's content without readers ever seeing a partial file. ReplaceFile resolves links
 * with realpath and keeps the old mode. It creates a hidden sibling through CreateUniqueFile,
 * fills it with WriteAll, and syncs it before renaming it over the target.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

int CreateFileForWriting(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// A short write advances `data` and shrinks `size` for the next call, and EINTR retries. A return
// of zero counts as failure, so the loop cannot spin forever.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool CloseFile(int fd) { return ::close(fd) == 0; }

int CreateUniqueFile(const std::string& prefix, const std::string& suffix, std::string* path) {
  std::string pattern = prefix + "XXXXXX" + suffix;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkostemps fills the six X characters in place, counted back from the end past `suffix.size()`
  // characters; the filled buffer then becomes the name.
  const int fd = ::mkostemps(buffer.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd >= 0 && path) *path = buffer.data();
  return fd;
}

bool PathNamesOpenFile(const std::string& path, int fd) {
  struct stat byName {};
  struct stat byFd {};
  return ::lstat(path.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 &&
         byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

std::FILE* ReadFromStart(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  if (::lseek(copy, 0, SEEK_SET) != 0) {
    ::close(copy);
    return nullptr;
  }
  std::FILE* file = ::fdopen(copy, "rb");
  if (!file) ::close(copy);
  return file;
}

bool ReplaceFile(const std::string& path, std::string_view bytes) {
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    ::free(real);
  }
  mode_t mode = 0644;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

  // Hidden, so that a program reading the folder (a font scan, say) skips it.
  const std::size_t slash = target.rfind('/');
  // For "/d/font.ttf", slash is 2 and nameAt is 3, so the pattern becomes "/d/.font.ttf.XXXXXX".
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::string temp;
  const int fd =
      CreateUniqueFile(target.substr(0, nameAt) + "." + target.substr(nameAt) + ".", "", &temp);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size());
  // fsync and close still run after a failed write, and their results fold into `ok`, so any error
  // skips the rename and removes the temporary file.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace platform
