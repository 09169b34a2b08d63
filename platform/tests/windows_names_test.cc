// Our names beside <windows.h>: its macros must neither rename our functions
// nor turn our constants into numbers, whichever is included first, and our
// message numbers must be Windows' own.
//
// Here <windows.h> comes first, straight and then through the private header;
// windows_names_after.cc includes ours first. Both call the same functions,
// so a renamed one fails to compile there or to link here.
#include <winsock2.h>
// (Winsock 2 first, as the private header has it.)
#include <windows.h>
//
#include <dbt.h>

namespace {
// Windows' numbers, read while its macros are still defined.
constexpr unsigned kWindowsNumbers[] = {
    WM_NULL,           WM_CLOSE,        WM_QUIT,     WM_KEYDOWN,        WM_CHAR,
    WM_TIMER,          WM_DEVICECHANGE, WM_USER,     DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE,
    VK_BACK,           VK_TAB,          VK_RETURN,   VK_ESCAPE,         DRIVE_UNKNOWN,
    DRIVE_NO_ROOT_DIR, DRIVE_REMOVABLE, DRIVE_FIXED, DRIVE_CDROM};
}  // namespace

#include "platform/win/windows_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "platform/message_loop.h"
#include "platform/profile.h"
#include "platform/testing/test_dir.h"
#include "platform/tests/windows_names.h"
#include "platform/volume.h"
#include "platform/win/windows_api.h"
#include "platform/win_types.h"

namespace platform {
namespace {

TEST(WindowsNamesTest, OurNumbersAreWindowsOwn) {
  const unsigned ours[] = {
      WM_NULL,           WM_CLOSE,        WM_QUIT,     WM_KEYDOWN,        WM_CHAR,
      WM_TIMER,          WM_DEVICECHANGE, WM_USER,     DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE,
      VK_BACK,           VK_TAB,          VK_RETURN,   VK_ESCAPE,         DRIVE_UNKNOWN,
      DRIVE_NO_ROOT_DIR, DRIVE_REMOVABLE, DRIVE_FIXED, DRIVE_CDROM};
  static_assert(std::size(ours) == std::size(kWindowsNumbers));
  for (std::size_t i = 0; i < std::size(ours); ++i)
    EXPECT_EQ(ours[i], kWindowsNumbers[i]) << "entry " << i;
}

TEST(WindowsNamesTest, OurFunctionsKeepTheirNamesWhereWindowsComesFirst) {
  testing::TempDir dir;
  const std::string ini = dir / "names.ini";
  EXPECT_TRUE(WritePrivateProfileString("Section", "Key", "value", ini));
  EXPECT_EQ(GetPrivateProfileString("Section", "Key", "", ini), "value");
  EXPECT_EQ(GetPrivateProfileSectionNames(ini).size(), 1u);
  EXPECT_TRUE(ReplaceFile(ini, "[Other]\n"));
  EXPECT_FALSE(PostMessage(HWND{0}, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(HWND{0}, WM_USER, 0, 0), 0);
  // The same functions, as the file that includes ours first sees them.
  const NamesSeenAfter after = NamesSeenWithOursFirst();
  EXPECT_EQ(after.postMessage, &PostMessage);
  EXPECT_EQ(after.sendMessage, &SendMessage);
  EXPECT_EQ(after.replaceFile, &ReplaceFile);
}

}  // namespace
}  // namespace platform
