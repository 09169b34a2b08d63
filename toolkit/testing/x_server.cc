/*
 * Starts and stops child programs for tests with a bounded wait, and talks to an X server through
 * a connection the test owns. Spawn forks and execs with output on a given descriptor, and Reap
 * waits with a deadline and kills late children. RunProgram and XServer both read a child's output
 * through poll loops bounded by MillisecondsLeft. XServer launches Xvfb, reads the display number
 * it writes on descriptor 3, and stops it with SIGTERM, then SIGKILL. ServerView methods work on
 * the one Display connection opened in its constructor, querying the window tree, attributes and
 * pixels, and syncing where a later step depends on the server having acted.
 */
#include "toolkit/testing/x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

// The process environment, copied by ChangedEnvironment as the base for every child's environment.
extern char** environ;

namespace toolkit::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Builds the null-terminated char* array execve expects; the pointers point into `strings`, so
// that vector must outlive the result and must not be resized meanwhile.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Starts `argv` with its standard output and error on `outFd` and, when
// `passFd` is not -1, that descriptor as descriptor 3. Only async-signal-safe
// calls run between fork and exec.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, int outFd,
            int passFd = -1) {
  // Both arrays are built before fork, so the child needs no allocation before execve.
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> envp = Pointers(env);
  // Taken before fork, so the child can tell whether its parent exited before prctl took effect.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: ends with the thread that started it, so no server outlives a crashed test.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // If the parent died before PR_SET_PDEATHSIG was set, no signal would ever come, so the child
  // gives up at once.
  if (getppid() != parent) _exit(127);
  const int devNull = open("/dev/null", O_RDONLY);
  // Standard input comes from /dev/null, so the child never reads the test's input; if it cannot
  // be opened, descriptor 0 stays as inherited.
  if (devNull >= 0) dup2(devNull, 0);
  dup2(outFd, 1);
  dup2(outFd, 2);
  // dup2(3, 3) would change nothing and leave close-on-exec set, so a descriptor already at 3 only
  // has that flag cleared; a dup2 onto 3 from elsewhere gives a descriptor without the flag.
  if (passFd == 3) {
    fcntl(3, F_SETFD, 0);
  } else if (passFd >= 0) {
    dup2(passFd, 3);
  }
  // Returns only on failure; the message below uses only write, which is async-signal-safe, and
  // exit code 127 marks a program that could not run.
  execve(args[0], args.data(), envp.data());
  const char failed[] = "cannot run ";
  [[maybe_unused]] ssize_t written = write(2, failed, sizeof failed - 1);
  written = write(2, args[0], strlen(args[0]));
  written = write(2, "\n", 1);
  _exit(127);
}

// Waits for `pid` until `deadline`; kills it then. Its exit code, or -1.
int Reap(pid_t pid, Clock::time_point deadline, bool& timedOut) {
  int status = 0;
  while (true) {
    // WNOHANG returns 0 while the child runs, so the loop checks every 2 ms until the deadline.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // Interrupted waits are retried; any other error, such as no such child, gives -1.
    if (done < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) {
      timedOut = true;
      // Killed, then reaped with a blocking wait, so no zombie is left behind.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(2000);
  }
  // A child ended by a signal also counts as -1, like one that timed out.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Clamped at 0 because a negative poll timeout waits forever; a deadline already 5 ms past gives
// -5, clamped to 0, so poll returns at once and the loops end.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The whole file as text; empty when it cannot be opened.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Each change first drops every entry with exactly that name, then adds the change if it holds
// '='. For example, "DISPLAY=:7" replaces any DISPLAY entry, while "DISPLAY" only removes it.
// Checking for '=' right after the name keeps "PATH" from removing "PATHEXT=...".
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
             entry[name.size()] == '=';
    });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         std::chrono::seconds limit) {
  ProgramResult result;
  int fds[2];
  // Close-on-exec keeps the read end out of the child; Spawn's dup2 onto 1 and 2 gives the child
  // the write end without that flag.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    result.output = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  // One deadline covers both the reading below and the wait in Reap.
  const Clock::time_point deadline = Clock::now() + limit;
  const pid_t pid = Spawn(argv, ChangedEnvironment(env), fds[1]);
  // The parent drops its write end, so read sees end-of-file once the child and anything that
  // inherited its output have closed theirs.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    result.output = std::string("fork: ") + std::strerror(errno);
    return result;
  }
  char buffer[4096];
  while (true) {
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // the deadline passed; Reap kills the program
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 is end of output.
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  // Same deadline as the reading: a program that closed its output but kept running is killed when
  // the time is up.
  result.exitCode = Reap(pid, deadline, result.timedOut);
  return result;
}

// On any failure error_ is set and display_ stays empty; the pipe and the log file are closed on
// every path.
XServer::XServer() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  // mkostemp replaces the X's with a unique suffix; the log collects the server's output for the
  // error message.
  char logPath[] = "/tmp/orlu-xvfb-log-XXXXXX";
  const int log = mkostemp(logPath, O_CLOEXEC);
  if (log < 0) {
    error_ = std::string("log file: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return;
  }
  // -noreset: the server keeps running when its last client leaves.
  pid_ = Spawn({ORLU_XVFB_PATH, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten",
                "tcp", "-noreset"},
               ChangedEnvironment({}), log, fds[1]);
  // Only the server now holds the write end, so read ends when it closes descriptor 3 or exits.
  close(fds[1]);
  close(log);

  // The server writes its display number and a newline once it accepts clients.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
  std::string number;
  // pid_ is -1 when fork failed, which skips the wait. Reads stop at the first newline, at
  // end-of-file or at the 30-second deadline; "5\n" gives the display ":5".
  while (pid_ > 0 && number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[16];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  if (pid_ > 0 && number.find('\n') != std::string::npos) {
    display_ = ":" + number.substr(0, number.find('\n'));
  } else {
    // The log is read before it is unlinked below, so the message carries the server's own output.
    error_ = std::string("Xvfb (") + ORLU_XVFB_PATH + ") did not start: " + ReadFile(logPath);
    Stop();
  }
  unlink(logPath);
}

XServer::~XServer() { Stop(); }

void XServer::Stop() {
  // pid_ is reset to -1 below, so a second call, such as the destructor after a failed start, does
  // nothing.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  bool timedOut = false;
  // Reap escalates to SIGKILL if the server has not exited within 10 seconds.
  Reap(pid_, Clock::now() + std::chrono::seconds(10), timedOut);
  pid_ = -1;
}

// display_ is null when the connection fails, which connected() reports.
ServerView::ServerView(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

void ServerView::SendToClosedWindow() {
  if (!display_) return;
  // A window destroyed right after it is created leaves an id that refers to nothing on the
  // server.
  const Window closed =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display_, closed);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = closed;
  event.xclient.format = 32;
  XSendEvent(display_, closed, False, NoEventMask, &event);
  // XSync waits until the server has answered, so the error has been handled before this returns.
  XSync(display_, False);
}

ServerView::~ServerView() {
  if (display_) XCloseDisplay(display_);
}

// Only direct children of the root are checked, bottom of the stack first, and the first whose
// WM_NAME equals `title` wins; the child list and each name are freed with XFree.
unsigned long ServerView::Find(const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(display_, children[i], &name) && name) {
        if (title == name) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
  }
  return found;
}

std::optional<ui::RECT> ServerView::Viewable(unsigned long window) {
  XWindowAttributes attributes;
  // IsViewable requires the window and all its ancestors to be mapped.
  if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
    return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  // The window's origin in root coordinates; right and bottom add width and height, so a 100x50
  // window at (10,20) gives {10,20,110,70}.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return ui::RECT{x, y, x + attributes.width, y + attributes.height};
}

namespace {

// A colour channel of `pixel` scaled to 0-255.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  // A channel with no mask reads as 0.
  if (!mask) return 0;
  pixel &= mask;
  // Shifts mask and value down together until the mask's lowest bit is 1, then scales: with mask
  // 0xF800 a full 5-bit value of 31 gives 31*255/31 = 255, and with mask 0xFF0000 the pixel
  // 0x123456 gives 0x12.
  while (!(mask & 1)) {
    mask >>= 1;
    pixel >>= 1;
  }
  return static_cast<std::uint32_t>(pixel * 255 / mask);
}

}  // namespace

namespace {

Image FromXImage(XImage* x, int width, int height, bool withAlpha) {
  Image image;
  image.width = width;
  image.height = height;
  // Bits in none of the colour masks are taken as alpha, but only at depth 32; with colour masks
  // covering 0xFFFFFF, the alpha mask is 0xFF000000.
  const unsigned long colours = x->red_mask | x->green_mask | x->blue_mask;
  const bool alpha = withAlpha && x->depth == 32;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // XGetPixel deals with the image's byte order and bits per pixel, one call per pixel.
      const unsigned long p = XGetPixel(x, column, row);
      std::uint32_t out =
          Channel(p, x->red_mask) << 16 | Channel(p, x->green_mask) << 8 | Channel(p, x->blue_mask);
      if (alpha) out |= Channel(p, 0xFFFFFFFFul & ~colours) << 24;
      image.pixels.push_back(out);
    }
  }
  return image;
}

}  // namespace

Image ServerView::Capture(unsigned long window, bool withAlpha) {
  const std::optional<ui::RECT> at = Viewable(window);
  // A window that is not viewable gives an empty image; the size comes from its current rectangle.
  if (!at) return {};
  XImage* x = XGetImage(display_, window, 0, 0, static_cast<unsigned>(at->Width()),
                        static_cast<unsigned>(at->Height()), AllPlanes, ZPixmap);
  if (!x) return {};
  Image image = FromXImage(x, at->Width(), at->Height(), withAlpha);
  XDestroyImage(x);
  return image;
}

Image ServerView::CaptureScreen(const ui::RECT& area) {
  XImage* x = XGetImage(display_, DefaultRootWindow(display_), area.left, area.top,
                        static_cast<unsigned>(area.Width()), static_cast<unsigned>(area.Height()),
                        AllPlanes, ZPixmap);
  // No image from the server gives an empty Image.
  if (!x) return {};
  Image image = FromXImage(x, area.Width(), area.Height(), false);
  XDestroyImage(x);
  return image;
}

int ServerView::Depth(unsigned long window) {
  XWindowAttributes attributes;
  // 0 when the window's attributes cannot be read.
  return XGetWindowAttributes(display_, window, &attributes) ? attributes.depth : 0;
}

void ServerView::SetBackground(std::uint32_t rgb) {
  const Window root = DefaultRootWindow(display_);
  // `rgb` is used directly as the pixel value; XClearWindow repaints with the new background, and
  // XSync has it done before any capture that follows.
  XSetWindowBackground(display_, root, rgb);
  XClearWindow(display_, root);
  XSync(display_, False);
}

bool ServerView::PretendCompositor() {
  // A 1x1 window that is never mapped serves only as the owner.
  const Window owner =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = XInternAtom(display_, "_NET_WM_CM_S0", False);
  XSetSelectionOwner(display_, selection, owner, CurrentTime);
  XSync(display_, False);
  // Reads the owner back, so false means this connection did not get the selection.
  return XGetSelectionOwner(display_, selection) == owner;
}

unsigned long ServerView::ShowWindowOnTop(const ui::RECT& area) {
  const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), area.left,
                                            area.top, static_cast<unsigned>(area.Width()),
                                            static_cast<unsigned>(area.Height()), 0, 0, 0xFFFFFF);
  // Mapped and synced before the focus is set, since X refuses focus to a window that is not
  // viewable.
  XMapRaised(display_, window);
  XSync(display_, False);
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);
  return window;
}

unsigned long ServerView::FocusedWindow() {
  Window focus = 0;
  int revert = 0;
  // The revert mode is read and ignored.
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

bool ServerView::IsAbove(unsigned long upper, unsigned long lower) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  int upperAt = -1, lowerAt = -1;
  // Children come bottom first.
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
    // Records each window's stacking index; a higher index is higher in the stack, and a window
    // not found leaves -1, which makes the result false.
    for (unsigned i = 0; i < count; ++i) {
      if (children[i] == upper) upperAt = static_cast<int>(i);
      if (children[i] == lower) lowerAt = static_cast<int>(i);
    }
    if (children) XFree(children);
  }
  return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

void ServerView::WatchRoot() {
  // Window managers get WM_CHANGE_STATE as a client message on the root; selecting
  // SubstructureNotify on the root lets this connection receive it too.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
}

bool ServerView::AskedToIconify(unsigned long window) {
  const Atom changeState = XInternAtom(display_, "WM_CHANGE_STATE", False);
  // XSync brings in pending events before they are drained.
  XSync(display_, False);
  XEvent event;
  // Takes every queued ClientMessage and keeps only iconify requests, dropping the rest; requests
  // stay in iconifyRequests_, so later calls still see earlier ones for any window.
  while (XCheckTypedEvent(display_, ClientMessage, &event)) {
    if (event.xclient.message_type == changeState && event.xclient.data.l[0] == IconicState)
      iconifyRequests_.push_back(event.xclient.window);
  }
  return std::find(iconifyRequests_.begin(), iconifyRequests_.end(), window) !=
         iconifyRequests_.end();
}

}  // namespace toolkit::testing
