// The messages the drive workers post (or send) to the window that started
// them. The numbers are the client window's: its message table handles them.
#pragma once

#include "platform/win_types.h"

inline constexpr platform::UINT WM_FORMAT_DONE = 2026;
inline constexpr platform::UINT WM_LOGIN_OK = 2027;
inline constexpr platform::UINT WM_LOGIN_FAILED = 2028;
inline constexpr platform::UINT WM_FORMAT_FAILED = 2029;
inline constexpr platform::UINT WM_FP_VERIFY_EVENT = 2125;
inline constexpr platform::UINT WM_FP_ENROL_EVENT = 2126;
