/*
 * Linux file layer built on descriptors and on openat-family calls relative to an already open
 * folder. O_EXCL and O_NOFOLLOW keep any name made first by someone else from being reused or
 * followed. Files are replaced by renaming a hidden, synced sibling over them. Pending files start
 * unnamed through O_TMPFILE where the file system allows. At placement they are linked under a
 * hidden name, renamed over the target, and checked again by device and inode through NameLeadsTo.
 * OpenOwnFolder walks a path one folder at a time from "/", so each ownership check applies to the
 * descriptor actually opened.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Six bytes each pick one of the 62 letters by r % 62; sizeof kLetters counts the terminating
// null, hence the minus one.
std::string RandomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static unsigned counter = 0;
  unsigned char random[6] = {};
  // Without entropy the name is only less unpredictable; O_EXCL still holds.
  if (::getentropy(random, sizeof random) != 0) {
    // Fallback bytes come from one seed shifted by 0, 5, 10, … bits; `counter` makes successive
    // calls in one process differ.
    const unsigned long seed = static_cast<unsigned long>(::getpid()) * 7919UL + ++counter;
    for (std::size_t i = 0; i < sizeof random; ++i)
      random[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string suffix;
  for (unsigned char r : random) suffix += kLetters[r % (sizeof kLetters - 1)];
  return suffix;
}

// openat's CreateUniqueFile: O_EXCL, so a name someone made first (a link
// among them) is never opened.
int CreateUniqueFileAt(int folderFd, const std::string& prefix, const std::string& suffix,
                       std::string* name) {
  // Up to 100 names are tried; any error other than EEXIST stops at once, and 100 collisions also
  // give -1.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = prefix + RandomSuffix() + suffix;
    const int fd = ::openat(folderFd, candidate.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *name = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// The name itself is examined (AT_SYMLINK_NOFOLLOW) and compared by device and inode with the open
// file, so a link at `name` never matches.
bool NameLeadsTo(int folderFd, const std::string& name, int fd) {
  struct stat byName {};
  struct stat byFd {};
  return ::fstatat(folderFd, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &byFd) == 0 && byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

// A first name for a file made with O_TMPFILE: through /proc (any user), else
// by its descriptor (which needs a privilege).
bool LinkUnnamed(int fd, int folderFd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // AT_SYMLINK_FOLLOW makes linkat link the file the /proc entry points at, not the entry itself.
  // On EEXIST it returns false with errno still EEXIST, which PlacePendingFile reads to pick
  // another name.
  if (::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  // AT_EMPTY_PATH links the descriptor's own file, for when the /proc route fails for another
  // reason.
  return ::linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace

NativeFile CreateFileForWriting(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

bool WriteAll(NativeFile fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool CloseFile(NativeFile fd) { return ::close(static_cast<int>(fd)) == 0; }

NativeFile CreateUniqueFile(const std::string& prefix, const std::string& suffix,
                            std::string* path) {
  std::string pattern = prefix + "XXXXXX" + suffix;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemps(buffer.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd >= 0 && path) *path = buffer.data();
  return fd;
}

bool PathNamesOpenFile(const std::string& path, NativeFile fd) {
  struct stat byName {};
  struct stat byFd {};
  return ::lstat(path.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 &&
         byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

std::FILE* ReadFromStart(NativeFile fd) {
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
  // "/a/b" gives folder "/a", "/b" gives "/", and a bare "b" (realpath failed) gives "." with
  // substr(npos + 1) taking the whole string as the name.
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : target.substr(0, slash);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return false;
  const bool ok = ReplaceFileAt(folderFd, target.substr(slash + 1), bytes);
  ::close(folderFd);
  return ok;
}

bool ReplaceFileAt(NativeFile folderFd, const std::string& name, std::string_view bytes) {
  // A missing name, a link or any non-regular file gets 0644. fchmod is not masked by the umask,
  // so the new file ends with exactly this mode instead of the 0600 it was created with.
  mode_t mode = 0644;
  struct stat st {};
  if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
    mode = st.st_mode & 07777;

  // Hidden, so that a program reading the folder (a font scan, say) skips it.
  std::string temp;
  // The hidden name is "." + name + "." + six random characters, made with O_EXCL in the same
  // folder so the rename below stays within one file system.
  const int fd = CreateUniqueFileAt(folderFd, "." + name + ".", "", &temp);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  // renameat replaces the name itself: a link at `name` is swapped for the new file, not followed.
  if (ok) ok = ::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) == 0;
  if (!ok) ::unlinkat(folderFd, temp.c_str(), 0);
  return ok;
}

NativeFile OpenOwnFolder(const std::string& path, std::string* problem) {
  // Every refusal goes through here, so the folder open at that point is closed and -1 returned on
  // each failing path.
  auto refuse = [problem](int fd, std::string why) {
    if (fd >= 0) ::close(fd);
    if (problem) *problem = std::move(why);
    return -1;
  };
  if (path.empty() || path[0] != '/') return refuse(-1, path + " is not an absolute path");
  int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return refuse(-1, "/ cannot be opened");
  bool own = false;
  std::string reached;
  // `at` is the index after a separator. For "/home/u/app" the names are "home", "u", "app"; empty
  // names from "//" or a trailing slash are skipped, and a trailing slash ends with at = size + 1.
  for (std::size_t at = 1; at <= path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == ".") continue;
    reached += "/" + name;
    if (name == "..") return refuse(fd, path + " climbs with ..");
    int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A missing folder is made with mode 0700 and then opened; EEXIST covers another process
    // making it in between.
    if (next < 0 && errno == ENOENT && (::mkdirat(fd, name.c_str(), 0700) == 0 || errno == EEXIST))
      next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A link is followed only where the folder holding it is not ours.
    if (next < 0 && (errno == ELOOP || errno == ENOTDIR) && !own)
      next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) {
      const int error = errno;
      return refuse(fd, error == ELOOP || error == ENOTDIR
                            ? reached + " is a symbolic link or not a folder"
                            : reached + " cannot be opened: " + std::strerror(error));
    }
    ::close(fd);
    // The parent is closed only after the child is open, so the walk always holds exactly one
    // folder.
    fd = next;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse(fd, reached + " cannot be examined");
    // `own` turns true at the first folder of the effective user's. Every deeper folder must then
    // be theirs too: in "/tmp/u/app", /tmp may belong to root, but "app" must belong to the user
    // like "u".
    if (st.st_uid == ::geteuid()) {
      own = true;
      // Others may add names to a sticky folder (/tmp) but not move ours.
      if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
        return refuse(fd, reached + " can be written by others");
    } else if (own) {
      return refuse(fd, reached + " belongs to user " + std::to_string(st.st_uid));
    }
  }
  // A path whose folders all belong to other users is refused, even when each one opened.
  if (!own) return refuse(fd, path + " is not the user's own folder");
  return fd;
}

NativeFile OpenFolder(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

PendingFile CreatePendingFile(NativeFile folderFd, const std::string& hiddenPrefix,
                              const std::string& hiddenSuffix) {
  PendingFile file;
  // O_TMPFILE makes a file with no name in the folder, so nobody can open it by name before it is
  // placed.
  file.fd = ::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  if (file.fd >= 0) return file;
  // The file system has no unnamed files (EOPNOTSUPP, or EISDIR from an old
  // kernel): a hidden name of its own, checked again when it is placed.
  file.fd = CreateUniqueFileAt(folderFd, hiddenPrefix, hiddenSuffix, &file.hiddenName);
  // The named fallback was created 0600; fchmod brings it to 0644 like the unnamed case. On
  // failure DiscardPendingFile removes the hidden name and closes the file.
  if (file.fd >= 0 && ::fchmod(file.fd, 0644) != 0) {
    DiscardPendingFile(folderFd, file);
    file.fd = -1;
  }
  return file;
}

bool PlacePendingFile(NativeFile folderFd, PendingFile& file, const std::string& name) {
  // The data is synced before any name is given, so a reader who finds the name finds complete
  // content after a crash too.
  if (file.fd < 0 || ::fsync(file.fd) != 0) return false;
  if (file.hiddenName.empty()) {
    // Linked under a hidden name first: a link cannot replace an older file.
    std::string hidden;
    // Only EEXIST moves on to another random hidden name; any other link failure ends placement.
    for (int attempt = 0; hidden.empty() && attempt < 100; ++attempt) {
      const std::string candidate = "." + name + "." + RandomSuffix();
      if (LinkUnnamed(file.fd, folderFd, candidate)) {
        hidden = candidate;
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (hidden.empty()) return false;
    file.hiddenName = hidden;
  } else if (!NameLeadsTo(folderFd, file.hiddenName, file.fd)) {
    return false;  // the hidden name was taken over
  }
  if (::renameat(folderFd, file.hiddenName.c_str(), folderFd, name.c_str()) != 0) return false;
  // What was renamed is known only now: a name swapped in between is caught here.
  const bool placed = NameLeadsTo(folderFd, name, file.fd);
  // Clearing the hidden name leaves DiscardPendingFile only closing the file; it is kept when the
  // name led elsewhere.
  if (placed) file.hiddenName.clear();
  // The folder is synced even when the check failed, and the result needs both.
  return ::fsync(folderFd) == 0 && placed;
}

void DiscardPendingFile(NativeFile folderFd, PendingFile& file) {
  // A hidden name is unlinked only while it still leads to this file, so a file that took over the
  // name is left in place.
  if (file.fd < 0) return;
  if (!file.hiddenName.empty() && NameLeadsTo(folderFd, file.hiddenName, file.fd))
    ::unlinkat(folderFd, file.hiddenName.c_str(), 0);
  file.hiddenName.clear();
  ::close(file.fd);
  file.fd = -1;
}

bool FileAtHolds(NativeFile folderFd, const std::string& name, std::string_view bytes) {
  // O_NOFOLLOW makes a link at `name` fail to open, so a link is never judged as a match.
  const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The size is compared before any read. The file is then read in 64 KiB chunks: 100000 bytes
  // take reads of 65536 and 34464.
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              static_cast<std::size_t>(st.st_size) == bytes.size();
  std::vector<char> buffer(64 * 1024);
  for (std::size_t offset = 0; same && offset < bytes.size();) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    // A read that ends early or returns more than remains means the file differs or changed while
    // being read.
    if (n <= 0 || static_cast<std::size_t>(n) > bytes.size() - offset ||
        std::memcmp(buffer.data(), bytes.data() + offset, static_cast<std::size_t>(n)) != 0)
      same = false;
    // A failed read adds nothing to offset; `same` is already false, so the loop ends.
    offset += static_cast<std::size_t>(n > 0 ? n : 0);
  }
  ::close(fd);
  return same;
}

std::optional<std::string> ReadWholeFile(const std::string& path, bool* missing) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // `missing` is true only for ENOENT and ENOTDIR. A refused or otherwise failing open gives
  // nothing with `missing` false.
  if (missing) *missing = fd < 0 && (errno == ENOENT || errno == ENOTDIR);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  struct stat st;
  // Only a regular file's size is trusted for reserve; a pipe or device is read to its end just
  // the same.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace platform
