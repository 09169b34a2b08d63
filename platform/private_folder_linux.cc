#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {
namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string OpenError(const std::string& path) {
  if (errno == ELOOP || errno == ENOTDIR) return path + " is a link or not a folder";
  return path + " cannot be opened: " + std::strerror(errno);
}

// Why the folder open on `fd` may not be used; empty when it may. Others may
// write into the folder holding it only when it is sticky: then they cannot
// rename or remove what is not theirs.
std::string Problem(int fd, const std::string& path, bool holder) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return path + " cannot be examined: " + std::strerror(errno);
  const uid_t self = ::geteuid();
  if (st.st_uid != self && !(holder && st.st_uid == 0))
    return path + " belongs to user " + std::to_string(st.st_uid);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(holder && (st.st_mode & S_ISVTX) != 0))
    return path + " can be written by others";
  return {};
}

}  // namespace

NativeFile OpenPrivateFolder(const std::string& path, std::string* problem) {
  std::string unused;
  std::string& why = problem ? *problem : unused;
  std::filesystem::path folder = std::filesystem::path(path).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing '/'
  const std::string name = folder.filename().string();
  if (name.empty() || name == "." || name == "..") {
    why = path + " names no folder";
    return -1;
  }
  std::filesystem::path holder = folder.parent_path();
  if (holder.empty()) holder = ".";

  // What lies above the holder may be reached through links (/var/run); the
  // holder and the folder never are.
  std::error_code ec;
  if (holder.has_parent_path()) std::filesystem::create_directories(holder.parent_path(), ec);
  if (::mkdir(holder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = holder.string() + " cannot be made: " + std::strerror(errno);
    return -1;
  }
  const int holderFd = ::open(holder.c_str(), kOpenFlags);
  if (holderFd < 0) {
    why = OpenError(holder.string());
    return -1;
  }
  why = Problem(holderFd, holder.string(), true);
  int fd = -1;
  if (why.empty()) {
    if (::mkdirat(holderFd, name.c_str(), 0755) != 0 && errno != EEXIST) {
      why = folder.string() + " cannot be made: " + std::strerror(errno);
    } else if ((fd = ::openat(holderFd, name.c_str(), kOpenFlags)) < 0) {
      why = OpenError(folder.string());
    } else if (why = Problem(fd, folder.string(), false); !why.empty()) {
      ::close(fd);
      fd = -1;
    }
  }
  ::close(holderFd);
  return fd;
}

}  // namespace platform
