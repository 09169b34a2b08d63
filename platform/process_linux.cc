/*
 * Finds processes, and this program's own path, by reading the /proc file system.
 * ForEachProcessFolder walks the all-digit entries of /proc, opens each as a directory, and, when
 * a user is given, keeps only folders owned by that uid; it then passes the pid and descriptor to
 * a visitor that can end the walk by returning true. ForEachProcess and the name lookups are built
 * on that walk. A program's name comes from its exe link, or from argv[0] in cmdline when the link
 * cannot be read.
 */
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

std::string ReadLink(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  // readlink neither terminates the buffer nor reports a cut, so a result that fills the whole
  // buffer may be truncated and is treated like a failure; zero or negative also means failure.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string_view BaseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The program file name of process `pid`, or empty for kernel threads,
// zombies and vanished processes.
std::string ProgramName(const std::string& pid) {
  std::string exe = ReadLink("/proc/" + pid + "/exe");
  if (!exe.empty()) {
    constexpr std::string_view kDeleted = " (deleted)";
    // The kernel appends " (deleted)" to the link of a program whose file has been removed or
    // replaced; dropping it keeps the name comparable, e.g. "/usr/bin/app (deleted)" gives "app".
    if (exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
    return std::string(BaseName(exe));
  }
  // Reached when the exe link is unreadable, e.g. for another user's process; a kernel thread has
  // an empty cmdline, so argv0 stays empty.
  std::ifstream cmdline("/proc/" + pid + "/cmdline", std::ios::binary);
  std::string argv0;
  std::getline(cmdline, argv0, '\0');
  return std::string(BaseName(argv0));
}

bool IsAllDigits(const char* s) {
  // An empty name is not a pid; ".", ".." and named entries such as "self" fail the digit test
  // below.
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

}  // namespace

std::string ExecutablePath() { return ReadLink("/proc/self/exe"); }

std::string ExecutableDir() {
  const std::string path = ExecutablePath();
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // A program directly in the root directory gives "/" rather than an empty string; a path with no
  // slash gives empty.
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ForEachProcessFolder(
    const std::function<bool(const std::string& pid, NativeFile folderFd)>& visit,
    std::optional<AccountId> user) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool stopped = false;
  while (dirent* entry = ::readdir(proc)) {
    if (!IsAllDigits(entry->d_name)) continue;
    const int folder =
        ::openat(::dirfd(proc), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) continue;  // gone meanwhile
    // The folder of a process belongs to the user it runs as.
    struct stat info {};
    // With no user filter every folder counts; with one, a failed fstat excludes the process.
    const bool counts = !user || (::fstat(folder, &info) == 0 && info.st_uid == *user);
    // The descriptor is closed right after the visitor returns, so a visitor must not keep it.
    stopped = counts && visit(entry->d_name, folder);
    ::close(folder);
    if (stopped) break;
  }
  ::closedir(proc);
  // True only when a visitor ended the walk, which the finders read as "found"; false also when
  // /proc cannot be opened.
  return stopped;
}

bool ForEachProcess(const std::function<bool(const std::string& pid)>& visit,
                    std::optional<AccountId> user) {
  return ForEachProcessFolder([&visit](const std::string& pid, NativeFile) { return visit(pid); },
                              user);
}

namespace {

// Whether a process of that program name runs, as `user` when given.
bool FindProcess(std::string_view exeName, std::optional<AccountId> user) {
  // An empty name would match kernel threads and vanished processes, whose ProgramName is empty.
  if (exeName.empty()) return false;
  return ForEachProcess([exeName](const std::string& pid) { return ProgramName(pid) == exeName; },
                        user);
}

}  // namespace

bool IsProcessRunning(std::string_view exeName) { return FindProcess(exeName, std::nullopt); }

bool IsProcessRunningAs(std::string_view exeName, AccountId user) {
  return FindProcess(exeName, user);
}

ProcessId CurrentProcessId() { return ::getpid(); }

}  // namespace platform
