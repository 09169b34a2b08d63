// The page switch and the window chrome: every page change goes through
// ShowPage, which dresses the page for the language and the display mode.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/presentation/display_mode.h"
#include "client/presentation/language_choice.h"
#include "client/shell/main_window.h"
#include "client/shell/trace.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/fingerprint_unlock_state.h"
#include "toolkit/png.h"

namespace {

// With ORLUSSD_SNAPSHOT_DIR set, each page shown is also drawn to a PNG file
// there ("003-page-05.png": the third page shown, page 5), for the demo and
// for looking at the client where there is no display.
void WriteSnapshot(ui::CWindowWnd& window, int page) {
  const char* dir = std::getenv("ORLUSSD_SNAPSHOT_DIR");
  if (!dir || !*dir) return;
  static int shown = 0;
  char name[64];
  std::snprintf(name, sizeof name, "/%03d-page-%02d.png", ++shown, page);
  toolkit::WritePng(window, std::string(dir) + name);
}

}  // namespace

void CMainWnd::ShowPage(int page) {
  presentation::PageContext context{
      .darkMode = presentation_.m_bDarkMode,
      .newVersionFound = update_.m_nNewVersion == 1,
      .newVersion = update_.m_strNewVersion,
  };
  if (page == PAGE_SECURITY_ON && bridge()) {
    // The sensor answers its status query, and the answer says whether the
    // drive unlocks with a finger; a drive without one answers nothing.
    const int fingerUnlock = bridge()->GetFingerprintUnlockState(drive_.currentDriveIndex);
    context.fingerprintSensor = fingerUnlock != kFingerprintUnlockQueryFailed;
    context.fingerprintUnlockOn = fingerUnlock == kFingerprintUnlockOn;
  }
  // Leaving the fingerprint unlock page ends the watch of the sensor.
  const bool pageChanges = page >= 0 && page < kPageCount && page != CurrentPage();
  if (pageChanges && CurrentPage() == PAGE_UNLOCK_FP && bridge()) {
    bridge()->fpRunning.store(0);
  }
  presentation_.dresser.ShowPage(page, context, presentation::LanguageFile());
  if (page < 0 || page >= kPageCount) return;
  shell::TraceLine("page " + std::to_string(page));
  WriteSnapshot(*this, page);
  if (page == PAGE_HOME) {
    shared_->capacityRefreshOn.store(1);
    StartCapacityRefresh();
  } else if (page == PAGE_FP_MANAGE) {
    RebuildFingerprintRows();
  }
}

int CMainWnd::CurrentPage() const { return presentation_.dresser.CurrentPage(); }

void CMainWnd::ApplyChrome() {
  if (presentation_.dresser.DressChrome(presentation_.m_bDarkMode)) {
    const int current = presentation_.dresser.CurrentPage();
    if (current >= 0) ShowPage(current);
  }
  RefreshSecuritySwitches();
}

void CMainWnd::ToggleDisplayMode() {
  presentation_.m_bDarkMode = presentation::ToggledDisplayMode(presentation_.m_bDarkMode);
  ApplyChrome();
}
