// Addresses of our functions as a file sees them that includes our headers
// before <windows.h> (windows_names_after.cc).
#pragma once

#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace platform {

struct NamesSeenAfter {
  bool (*postMessage)(HWND, UINT, WPARAM, LPARAM);
  LRESULT (*sendMessage)(HWND, UINT, WPARAM, LPARAM);
  bool (*replaceFile)(const std::string&, std::string_view);
};

NamesSeenAfter NamesSeenWithOursFirst();

}  // namespace platform
