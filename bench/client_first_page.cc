// Starts the client program headless and ends it as soon as it has shown the
// page for its drive: the command `hyperfine` times for the client's start-up
// to its first page. The emulator's folder comes from the environment.
//
//   client_first_page [--page N] [--print] [PROGRAM]
//
// PROGRAM is the client (default: ORLUSSD beside this program); N the page
// that ends the run (default 5, the unlock page of a locked drive). --print
// writes the measured time to standard output. Exit code 1 when the page does
// not come within 20 seconds or the client ends before.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int Fail(const char* what, const fs::path& folder) {
  std::fprintf(stderr, "client_first_page: %s\n", what);
  fs::remove_all(folder);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int page = 5;
  bool print = false;
  std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "ORLUSSD").string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--page" && i + 1 < argc) {
      page = std::atoi(argv[++i]);
    } else if (arg == "--print") {
      print = true;
    } else {
      program = arg;
    }
  }

  // A folder of this run: the trace, and the runtime folder that holds the
  // client's one-per-session lock, so a client running on the desktop does
  // not turn this one away.
  char pattern[] = "/tmp/orlu-first-page-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path folder = pattern;
  const fs::path trace = folder / "trace";
  fs::create_directory(folder / "run");
  fs::permissions(folder / "run", fs::perms::owner_all);
  setenv("ORLUSSD_BACKEND", "headless", 1);
  setenv("ORLUSSD_TRACE", trace.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
  unsetenv("ORLUSSD_SNAPSHOT_DIR");
  unsetenv("ORLUSSD_UI_DUMP");

  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CREATE) < 0)
    return Fail("inotify", folder);
  const std::string wanted = "page " + std::to_string(page) + "\n";

  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
      dup2(devNull, 1);
      dup2(devNull, 2);
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return Fail("fork", folder);

  bool shown = false;
  const Clock::time_point deadline = start + std::chrono::seconds(20);
  while (!shown && Clock::now() < deadline) {
    pollfd p{watch, POLLIN, 0};
    poll(&p, 1, 100);
    char events[4096];
    while (read(watch, events, sizeof events) > 0) {
    }
    const std::string text = ReadText(trace);
    shown = text.find(wanted) != std::string::npos;
    if (!shown && waitpid(pid, nullptr, WNOHANG) == pid) return Fail("the client ended", folder);
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (!shown) return Fail("the page did not come", folder);
  if (print) std::printf("%.1f ms\n", ms);
  fs::remove_all(folder);
  return 0;
}
