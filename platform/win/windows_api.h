// The one way into <windows.h> for the Win32 files of platform/ (and of the
// toolkit's Win32 backends): nothing else includes it.
//
// <windows.h> defines macros over names this system keeps for itself: the
// message, key and device-event numbers of win_types.h, the drive types of
// volume.h, and functions whose Windows namesakes are macros that pick the
// A or W form (PostMessage, SendMessage, ReplaceFile, ...). Left defined, a
// macro would rename our function in the files that include this header
// only, so that two files disagree on its name, or turn one of our
// constants into a number where a name is expected. They are undefined
// here; the Win32 files call the W forms by their full names.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

// Every Windows header a Win32 file of ours needs comes in here, before the
// macros are undefined below: a Windows header included after this one could
// need them (shlobj.h needs WM_USER) or define them again (dbt.h). Add the
// header a new Win32 file needs to this list.
// clang-format off
#include <winsock2.h>  // before <windows.h>, which could bring in the old one
#include <ws2tcpip.h>
#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>
#include <dbt.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <userenv.h>
#include <winhttp.h>
#include <winsvc.h>
#include <wtsapi32.h>
// clang-format on

// Our functions (platform/message_loop.h, profile.h, file_io.h; the toolkit).
#undef PostMessage
#undef SendMessage
#undef GetPrivateProfileString
#undef GetPrivateProfileSectionNames
#undef WritePrivateProfileString
#undef ReplaceFile
#undef CreateWindow
#undef DrawText
#undef GetUserName

// Our constants (platform/win_types.h, volume.h; the toolkit's windows and
// message boxes), which name the same numbers as Windows'.
#undef WM_NULL
#undef WM_CREATE
#undef WM_DESTROY
#undef WM_SIZE
#undef WM_SETFOCUS
#undef WM_KILLFOCUS
#undef WM_PAINT
#undef WM_CLOSE
#undef WM_QUIT
#undef WM_NCDESTROY
#undef WM_KEYDOWN
#undef WM_CHAR
#undef WM_SYSCOMMAND
#undef WM_TIMER
#undef WM_MOUSEMOVE
#undef WM_LBUTTONDOWN
#undef WM_LBUTTONUP
#undef WM_LBUTTONDBLCLK
#undef WM_MOUSEWHEEL
#undef WM_MOUSELEAVE
#undef WM_DEVICECHANGE
#undef WM_USER
#undef DBT_DEVICEARRIVAL
#undef DBT_DEVICEREMOVECOMPLETE
#undef VK_BACK
#undef VK_TAB
#undef VK_RETURN
#undef VK_ESCAPE
#undef VK_SPACE
#undef VK_END
#undef VK_HOME
#undef VK_LEFT
#undef VK_UP
#undef VK_RIGHT
#undef VK_DOWN
#undef VK_DELETE
#undef DRIVE_UNKNOWN
#undef DRIVE_NO_ROOT_DIR
#undef DRIVE_REMOVABLE
#undef DRIVE_FIXED
#undef DRIVE_REMOTE
#undef DRIVE_CDROM
#undef DRIVE_RAMDISK
#undef CW_USEDEFAULT
#undef IDOK
#undef IDCANCEL
#undef MB_OK
#undef SC_CLOSE
#undef SC_MINIMIZE
