// How a service process is asked to stop or to report its state: stop and
// shutdown arrive as SIGTERM (SIGINT in a terminal), SIGHUP asks for the state
// again. A thread of their own takes them, in the part of a service's control
// handler.
#pragma once

#include <functional>

namespace platform {

enum class ServiceControl { kStop, kInterrogate };

// Keeps these signals from the calling thread and from every thread it starts
// afterwards. Call before any thread starts.
void BlockServiceControlSignals();

// Starts the thread that takes them and calls `onControl` for each, on that
// thread; it runs until the process ends.
void ListenForServiceControl(std::function<void(ServiceControl)> onControl);

}  // namespace platform
