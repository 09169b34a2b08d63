// A stop arrives from the service manager's control handler or, for a run in
// a console, as Ctrl-C, Ctrl-Break or the console's closing.
#include "platform/service_signals.h"

#include "platform/win/windows_api.h"

#include <mutex>
#include <utility>

#include "platform/win/service_control_hook.h"

namespace platform {
namespace {

struct Listener {
  std::mutex mutex;
  std::function<void(ServiceControl)> onControl;
  bool stopWaiting = false;  // a stop that came before the listener
};

Listener& TheListener() {
  static Listener* listener = new Listener();  // handlers may run at exit
  return *listener;
}

BOOL WINAPI ConsoleHandler(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      win::DeliverServiceControl(ServiceControl::kStop);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

namespace win {

void DeliverServiceControl(ServiceControl control) {
  Listener& listener = TheListener();
  std::function<void(ServiceControl)> onControl;
  {
    std::lock_guard<std::mutex> hold(listener.mutex);
    if (!listener.onControl) {
      if (control == ServiceControl::kStop) listener.stopWaiting = true;
      return;
    }
    onControl = listener.onControl;
  }
  onControl(control);
}

}  // namespace win

// Windows delivers controls on threads of its own; there is nothing to hold
// back from the others.
void BlockServiceControlSignals() {}

void ListenForServiceControl(std::function<void(ServiceControl)> onControl) {
  Listener& listener = TheListener();
  bool stopWaiting = false;
  {
    std::lock_guard<std::mutex> hold(listener.mutex);
    listener.onControl = onControl;
    stopWaiting = std::exchange(listener.stopWaiting, false);
  }
  ::SetConsoleCtrlHandler(&ConsoleHandler, TRUE);
  if (stopWaiting) onControl(ServiceControl::kStop);
}

}  // namespace platform
