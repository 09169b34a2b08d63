// Our headers first, then <windows.h> through the private header: the names
// below must still be ours, not Windows' macros.
#include "platform/file_io.h"
#include "platform/message_loop.h"
#include "platform/profile.h"
#include "platform/tests/windows_names.h"
#include "platform/volume.h"
#include "platform/win/windows_api.h"
#include "platform/win_types.h"

namespace platform {

static_assert(WM_DEVICECHANGE == 0x0219 && DBT_DEVICEARRIVAL == 0x8000 && VK_ESCAPE == 0x1B &&
              DRIVE_REMOVABLE == 2);

NamesSeenAfter NamesSeenWithOursFirst() {
  // Referred to, not called: a macro left defined would rename them here.
  [[maybe_unused]] auto* read =
      static_cast<std::string (*)(std::string_view, std::string_view, std::string_view,
                                  const std::string&)>(&GetPrivateProfileString);
  [[maybe_unused]] auto* write =
      static_cast<bool (*)(std::string_view, std::string_view, std::string_view,
                           const std::string&)>(&WritePrivateProfileString);
  return {&PostMessage, &SendMessage, &ReplaceFile};
}

}  // namespace platform
