// The home page's capacity refresh: a thread that asks the window once a
// second to show the capacity again until the volume's size is known. It holds
// only the state the window shares with its threads and the window's handle,
// never the window itself, and leaves the controls to the UI thread.
#pragma once

#include <memory>

#include "client/shell/main_window.h"
#include "platform/clock.h"
#include "platform/win_types.h"

namespace shell {

// Pause between two displays.
inline constexpr platform::Clock::Duration kCapacityRefreshPeriod{1000};

// True while another display is wanted: the home page still asks for it, the
// volume's size is not known yet (1024 bytes or less) and the window is open.
bool CapacityRefreshWanted(const WindowSharedState& shared);

// The thread's body: waits one period of `clock`; while another display is
// wanted, posts WM_CAPACITY_REFRESH to `hwnd` and waits again. Ends as soon as
// no display is wanted or the window no longer takes messages.
void RunCapacityRefresh(const std::shared_ptr<WindowSharedState>& shared, platform::HWND hwnd,
                        platform::Clock& clock);

// Refresh threads of this process that were started and have not ended yet
// (tests wait for their end instead of guessing it).
int CapacityRefreshThreadsRunning();

}  // namespace shell
