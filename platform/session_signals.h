// Signals a desktop program of the session takes on a thread of its own: a
// second start of a single-instance program asks the first one to show
// itself (SIGUSR1, sent to the process id recorded in its lock file), and
// the end of the session or Ctrl-C in its terminal asks it to close
// (SIGTERM, SIGHUP, SIGINT) so it ends the way closing its window does.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Keeps these signals from every thread so only the listener takes them.
// Call at the start of main, before any thread starts.
void BlockSessionSignals();

// Starts the listener thread: `onShow` runs for each show request, `onClose`
// for the first request to end; a second one ends the process at once. Both
// run on the listener thread. The lock file already names this process, so a
// request sent before the thread runs waits, blocked, for it. False when no thread started (the signals then keep
// their blocked state; the process ends only by SIGKILL or its own choice).
bool ListenForSessionSignals(std::function<void()> onShow, std::function<void()> onClose);

// Asks the process recorded in the lock file of `lockName` to show itself.
// False when no live holder is recorded or the signal could not be sent.
bool SendShowRequest(const std::string& lockName);

}  // namespace platform
