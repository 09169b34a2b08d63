/*
 * Construction, stopping on destruction, and posting to the target window for the watchers of both
 * systems.
 */
#include "platform/device_events.h"

#include "platform/message_loop.h"

namespace platform {

DeviceEventWatcher::DeviceEventWatcher(HWND target, std::string folder, Delivery delivery)
    : target_(target), folder_(std::move(folder)), delivery_(delivery) {}

DeviceEventWatcher::~DeviceEventWatcher() { Stop(); }

void DeviceEventWatcher::Post(WPARAM event) {
  // The exchange sets the flag and says whether a message already waited; a failed post clears it
  // so the next change tries again.
  if (delivery_ == Delivery::kOnePending && pending_.exchange(true)) return;
  if (!PostMessage(target_, WM_DEVICECHANGE, event, 0)) pending_.store(false);
}

}  // namespace platform
