/*
 * Decides on Linux whether a path and everything leading to it are root's alone. RootOnlyProblem
 * resolves the path, then checks the root folder and each deeper folder down to the target with
 * OwnProblem, stopping at the first problem. RootOnlyTreeProblem checks the folder that way and
 * then each entry below it, sending symbolic links back through RootOnlyProblem so their targets
 * are checked too. Linux has no security descriptors, so AccessFactsFromSddl gives nothing.
 */
#include "platform/trusted_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {
namespace {
namespace fs = std::filesystem;

// The problem with one file system object itself, without its folders.
std::string OwnProblem(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0)
    return path.string() + " cannot be examined: " + std::strerror(errno);
  // Links appear only among tree entries, since a canonical path has none; RootOnlyTreeProblem
  // checks their targets separately.
  if (S_ISLNK(info.st_mode)) return {};  // a link's own mode means nothing; its target counts
  if (info.st_uid != 0)
    return path.string() + " belongs to user " + std::to_string(info.st_uid) + ", not to root";
  // The sticky exemption applies only after root ownership has passed above, so a sticky folder
  // that another user owns still fails.
  const bool stickyFolder = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
  if ((info.st_mode & S_IWOTH) != 0 && !stickyFolder)
    return path.string() + " can be written by every user";
  if ((info.st_mode & S_IWGRP) != 0 && !stickyFolder)
    return path.string() + " can be written by group " + std::to_string(info.st_gid);
  return {};
}

}  // namespace

std::string RootOnlyProblem(const std::string& path) {
  std::error_code ec;
  const fs::path resolved = fs::canonical(path, ec);
  if (ec) return path + " cannot be found: " + ec.message();
  // Starting from "/" means every folder on the way is checked, not just the last one.
  fs::path walked = resolved.root_path();
  if (std::string problem = OwnProblem(walked); !problem.empty()) return problem;
  for (const fs::path& part : resolved.relative_path()) {
    walked /= part;
    if (std::string problem = OwnProblem(walked); !problem.empty()) return problem;
  }
  return {};
}

std::string RootOnlyTreeProblem(const std::string& folder) {
  if (std::string problem = RootOnlyProblem(folder); !problem.empty()) return problem;
  std::error_code ec;
  // The iterator does not descend through folder links, so each link is judged by its resolved
  // target instead.
  fs::recursive_directory_iterator it(fs::canonical(folder, ec), ec), end;
  if (ec) return folder + " cannot be read: " + ec.message();
  // Incrementing with an error code reports an unreadable subfolder as a problem rather than
  // throwing.
  for (; it != end; it.increment(ec)) {
    if (ec) return folder + " cannot be read: " + ec.message();
    std::string problem = it->is_symlink(ec) ? RootOnlyProblem(it->path().string())
                                             : OwnProblem(it->path());
    if (!problem.empty()) return problem;
  }
  if (ec) return folder + " cannot be read: " + ec.message();
  return {};
}

std::optional<AccessFacts> AccessFactsFromSddl(const std::string&) { return std::nullopt; }

}  // namespace platform
