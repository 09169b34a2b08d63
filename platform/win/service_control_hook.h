// Where the Win32 files hand a service control to the listener of
// service_signals.h: the service manager's control handler and the
// console's both arrive here.
#pragma once

#include "platform/service_signals.h"

namespace platform::win {

// Calls the listener of ListenForServiceControl; a control before it exists
// is a stop kept for it (an interrogation then has nothing to repeat).
void DeliverServiceControl(ServiceControl control);

}  // namespace platform::win
