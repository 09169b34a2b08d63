// The client window's own messages and its one timer id: the drive workers'
// messages and those of the client's own workers and menu.
#pragma once

#include "common/bridge/worker_messages.h"
#include "platform/win_types.h"

inline constexpr platform::UINT WM_DOWNLOAD_PROGRESS = 2025;
inline constexpr platform::UINT WM_MENUCLICK = 0x479;

inline constexpr platform::UINT_PTR TIMER_STATE_RECHECK = 5;
