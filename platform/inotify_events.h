// Walks the events an inotify read returned: each event's mask and the name
// it carries (empty for events on the watched folder itself).
#pragma once

#include <sys/inotify.h>
#include <sys/types.h>

#include <cstring>
#include <string_view>

namespace platform {

template <typename Visit>
void ForEachInotifyEvent(const char* buffer, ssize_t length, Visit visit) {
  for (ssize_t offset = 0; offset < length;) {
    inotify_event event;
    std::memcpy(&event, buffer + offset, sizeof event);
    const char* name = buffer + offset + sizeof(inotify_event);
    offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    visit(event.mask, event.len == 0 ? std::string_view() : std::string_view(name));
  }
}

}  // namespace platform
