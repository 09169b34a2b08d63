#include "platform/device_events.h"

#include "platform/message_loop.h"

namespace platform {

void DeviceEventWatcher::Post(WPARAM event) {
  if (delivery_ == Delivery::kOnePending && pending_.exchange(true)) return;
  if (!PostMessage(target_, WM_DEVICECHANGE, event, 0)) pending_.store(false);
}

}  // namespace platform
