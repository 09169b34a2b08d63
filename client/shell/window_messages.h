// Every message the main window's message table handles, and its one timer
// id. The table (main_window_message_table.cc) has a row for each number in
// kWindowMessages; a test walks this list, so a message added here without a
// row fails it instead of being dropped.
#pragma once

#include "common/bridge/worker_messages.h"
#include "platform/win_types.h"
#include "toolkit/menu.h"

// The system's: WM_TIMER (0x0113) and WM_DEVICECHANGE (0x0219), from the
// platform. The toolkit's menu posts WM_MENUCLICK (0x0479) to its owner.
using ui::WM_MENUCLICK;
// The drive workers post (or send) WM_FORMAT_DONE 2026, WM_LOGIN_OK 2027,
// WM_LOGIN_FAILED 2028, WM_FORMAT_FAILED 2029, WM_FP_VERIFY_EVENT 2125 and
// WM_FP_ENROL_EVENT 2126: their numbers are in common/bridge/worker_messages.h,
// where the workers see them.

// The download's progress (sent; wParam the percent).
inline constexpr platform::UINT WM_DOWNLOAD_PROGRESS = 2025;

// The window's own messages from its threads and from itself.
// The capacity refresh thread's tick.
inline constexpr platform::UINT WM_CAPACITY_REFRESH = 1793;  // WM_USER + 0x301
// The auto-exit watch: 32 seconds without a drive.
inline constexpr platform::UINT WM_AUTO_EXIT = 1794;  // WM_USER + 0x302
// A second start of the client asks this one to come forward.
inline constexpr platform::UINT WM_SHOW_REQUEST = 1795;  // WM_USER + 0x303
// The home page shows a drive that may have been erased and left without a
// file system: look at it once the handler that showed the page is done.
inline constexpr platform::UINT WM_ERASED_DRIVE_CHECK = 1796;  // WM_USER + 0x304
// The download thread's end (wParam 1: the verified installer was saved;
// lParam 1: the thread held off the no-drive count).
inline constexpr platform::UINT WM_DOWNLOAD_FINISHED = 1808;  // WM_USER + 0x310
// The set- and remove-password workers (wParam a PasswordWorkerEvent).
inline constexpr platform::UINT WM_PASSWORD_WORKER = 1824;  // WM_USER + 0x320

// Every message above, for the test that holds the table to it.
inline constexpr platform::UINT kWindowMessages[] = {
    platform::WM_TIMER,   platform::WM_DEVICECHANGE,
    WM_MENUCLICK,         WM_DOWNLOAD_PROGRESS,
    WM_FORMAT_DONE,       WM_LOGIN_OK,
    WM_LOGIN_FAILED,      WM_FORMAT_FAILED,
    WM_FP_VERIFY_EVENT,   WM_FP_ENROL_EVENT,
    WM_CAPACITY_REFRESH,  WM_AUTO_EXIT,
    WM_SHOW_REQUEST,      WM_ERASED_DRIVE_CHECK,
    WM_DOWNLOAD_FINISHED, WM_PASSWORD_WORKER,
};

// The one-shot recheck of the drive's state after an unlock (5000 ms).
inline constexpr platform::UINT_PTR TIMER_STATE_RECHECK = 5;
