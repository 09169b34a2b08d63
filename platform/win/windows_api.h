// The one way the platform's Win32 files reach <windows.h>: the lean header,
// no min/max macros, the wide (W) forms by default, and the macros that would
// rename or replace names of our own headers taken back out.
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

#include <windows.h>
// The service side's headers, before the macros below are taken out.
#include <aclapi.h>
#include <bcrypt.h>
#include <dbt.h>
#include <sddl.h>
#include <userenv.h>
#include <winhttp.h>
#include <winsvc.h>
#include <wtsapi32.h>

// Our headers declare these names as constants of namespace platform, with
// the same values.
#undef WM_NULL
#undef WM_CLOSE
#undef WM_QUIT
#undef WM_KEYDOWN
#undef WM_CHAR
#undef WM_TIMER
#undef WM_DEVICECHANGE
#undef WM_USER
#undef DBT_DEVICEARRIVAL
#undef DBT_DEVICEREMOVECOMPLETE
#undef VK_BACK
#undef VK_TAB
#undef VK_RETURN
#undef VK_ESCAPE
#undef DRIVE_UNKNOWN
#undef DRIVE_NO_ROOT_DIR
#undef DRIVE_REMOVABLE
#undef DRIVE_FIXED
#undef DRIVE_CDROM
// Functions of ours that <windows.h> would rename to their A or W forms.
#undef PostMessage
#undef SendMessage
#undef CreateWindow
#undef GetPrivateProfileString
#undef WritePrivateProfileString
#undef ReplaceFile
