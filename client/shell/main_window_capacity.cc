// The capacity display of the home page and its refresh thread.
#include <atomic>
#include <memory>

#include "client/presentation/language_choice.h"
#include "client/shell/capacity_refresh.h"
#include "client/shell/capacity_text.h"
#include "client/shell/main_window.h"
#include "client/shell/trace.h"
#include "platform/message_loop.h"
#include "platform/thread.h"

namespace shell {
namespace {

std::atomic<int> g_refreshThreads{0};

}  // namespace

int CapacityRefreshThreadsRunning() { return g_refreshThreads.load(); }

bool CapacityRefreshWanted(const WindowSharedState& shared) {
  return shared.capacityRefreshOn.load() == 1 && shared.totalBytes.load() <= 1024 &&
         !shared.closed.load();
}

void RunCapacityRefresh(const std::shared_ptr<WindowSharedState>& shared, platform::HWND hwnd,
                        platform::Clock& clock) {
  // The display before the first wait has been done by whoever started the
  // thread. Each round's check therefore follows the display asked for one
  // period earlier: the UI thread handles a posted message long before a
  // second has passed, so the total read here is the one that display found.
  for (;;) {
    clock.SleepFor(kCapacityRefreshPeriod);
    if (!CapacityRefreshWanted(*shared)) return;
    if (!platform::PostMessage(hwnd, WM_CAPACITY_REFRESH, 0, 0)) return;
  }
}

}  // namespace shell

void CMainWnd::RefreshCapacity() {
  if (drive_.driveRecords.empty()) return;

  const ui::CDuiString productName = Text("Home_ProductName_pwd");
  if (controls_.DeviceName) controls_.DeviceName->SetText(productName);
  if (controls_.DeviceName_manager) controls_.DeviceName_manager->SetText(productName);

  // A position outside the list reads nothing: the figures stay as they were.
  if (drive_.currentRecordPos >= 0 &&
      drive_.currentRecordPos < static_cast<int>(drive_.driveRecords.size())) {
    ReadDriveCapacity(
        drive_.driveRecords[static_cast<std::size_t>(drive_.currentRecordPos)]->letters.c_str());
  }
  const std::uint64_t totalBytes = shared_->totalBytes.load();
  const std::uint64_t freeBytes = shared_->freeBytes.load();

  auto* bar = m_pm.FindControl<ui::CProgressUI>(u"slider_operator_size");
  const shell::CapacityLook look =
      shell::CapacityLookFor(totalBytes, freeBytes, presentation_.m_bDarkMode);
  if (!look.showSizes) {
    // Size not known yet (or a very small volume): an empty bar, the labels
    // keep what they show.
    if (bar) bar->SetValue(0);
    if (auto* managerBar = m_pm.FindControl<ui::CProgressUI>(u"slider_operator_size_Manager")) {
      managerBar->SetValue(0);
    }
    return;
  }

  const shell::CapacityTexts texts =
      shell::CapacityTextsFor(presentation::GetUiLanguageCode(), totalBytes, freeBytes);
  const ui::CDuiString summary(texts.summary);
  const ui::CDuiString freeText(texts.free);
  if (controls_.TotalSize) controls_.TotalSize->SetText(summary);
  if (controls_.UsedSize) {
    controls_.UsedSize->SetText(freeText);
    controls_.UsedSize->SetTextColor(look.freeTextColor);
  }
  if (controls_.TotalSize_Manager && controls_.UsedSize_Manager && controls_.SurplusSize_Manager) {
    controls_.TotalSize_Manager->SetText(summary);
    controls_.UsedSize_Manager->SetText(ui::CDuiString(texts.used));
    controls_.SurplusSize_Manager->SetText(freeText);
  }
  if (bar) {
    if (!look.barBkImage.empty()) bar->SetBkImage(ui::CDuiString(look.barBkImage));
    if (!look.barForeImage.empty()) bar->SetForeImage(ui::CDuiString(look.barForeImage));
    bar->SetValue(look.barValue);
  }
}

void CMainWnd::StartCapacityRefresh() {
  // The first display happens here, on the UI thread; the thread is needed
  // only while the volume's size is still unknown.
  RefreshCapacity();
  if (!shell::CapacityRefreshWanted(*shared_)) return;

  std::shared_ptr<WindowSharedState> shared = sharedPtr();
  platform::Clock* clock = &threadClock();
  const platform::HWND hwnd = GetHWND();
  ++shell::g_refreshThreads;
  const bool started = platform::StartThread([shared, hwnd, clock] {
    shell::RunCapacityRefresh(shared, hwnd, *clock);
    --shell::g_refreshThreads;
  });
  if (!started) {
    --shell::g_refreshThreads;
    // The display above stands; it is just not repeated.
    shell::TraceLine("capacity-refresh not-started");
  }
}
