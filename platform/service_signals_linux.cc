/*
 * Blocks SIGTERM, SIGINT and SIGHUP, then a detached thread takes them with sigwait: SIGHUP
 * becomes kInterrogate, the other two kStop. Block before any thread starts, or a thread without
 * the mask may get a signal's default action.
 */
#include "platform/service_signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace platform {
namespace {

sigset_t ServiceControlSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void BlockServiceControlSignals() {
  const sigset_t set = ServiceControlSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ListenForServiceControl(std::function<void(ServiceControl)> onControl) {
  std::thread([onControl = std::move(onControl)] {
    const sigset_t set = ServiceControlSignals();
    for (;;) {
      int signal = 0;
      // A failed wait took no signal; wait again.
      if (::sigwait(&set, &signal) != 0) continue;
      onControl(signal == SIGHUP ? ServiceControl::kInterrogate : ServiceControl::kStop);
    }
  }).detach();
}

}  // namespace platform
