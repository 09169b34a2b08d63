// The fingerprint side of the fingerprint unlock page (its password half is
// the unlock page's): the watch of the sensor, the picture for a finger not
// recognised and for a match, and the unlock a match brings. The list page's
// own reports arrive on the same message.
#include "client/shell/main_window.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/fingerprint_unlock_state.h"
#include "common/bridge/fp_workers.h"
#include "platform/thread.h"

namespace {

void SetUnlockPicture(CMainWnd& window, const char16_t* image) {
  if (ui::CControlUI* picture = window.manager().FindControl(u"FP_Unlock_log")) {
    picture->SetBkImage(image);
  }
}

}  // namespace

bool CMainWnd::FingerprintUnlockIsOn() {
  return bridge()->GetFingerprintUnlockState(drive_.currentDriveIndex) == kFingerprintUnlockOn;
}

void CMainWnd::BeginFingerprintUnlock() {
  // The drive opens itself for the finger and re-enumerates: the wait page, as
  // after a password unlock, until the drive is back open. The arrival ends
  // the wait as soon as it is (unlockSettling), the recheck at the latest.
  security_.unlockFailures->Reset();
  security_.pendingOperation = kPendingUnlock;
  ShowPage(PAGE_WAIT);
  SetTimer(TIMER_STATE_RECHECK, 5000);
  bridge()->unlockSettling.store(1);
}

void CMainWnd::StartFingerprintWatch() {
  bridge()->fpRunning.store(1);
  StartVerifyWorker(*bridge(), drive_.currentDriveIndex);
}

void CMainWnd::TakeFingerprintMatchBeforeRemoval() {
  if (CurrentPage() == PAGE_UNLOCK_FP && bridge()->fpRunning.load() != 0) {
    // The watch looks at the sensor a few times a second; once it has ended
    // it has said whether it saw a match.
    bridge()->fpRunning.store(0);
    platform::MutexGuard waitForTheWatch(bridge()->workerMutex);
  }
  if (bridge()->fpUnlockMatched.exchange(0) != 0) BeginFingerprintUnlock();
}

void CMainWnd::OnFingerprintVerifyEvent(ui::WPARAM event, ui::LPARAM value) {
  switch (static_cast<int>(event)) {
    case FP_VERIFY_RESULT:
      if (value == 1) {
        SetUnlockPicture(*this, u"FP_login_Err.png");
      } else if (value == 0) {
        SetUnlockPicture(*this, u"FP_login_Pass.png");
        // A report handled after the removal, or after the arrival that
        // showed the open drive, finds the match taken and changes nothing.
        if (bridge()->fpUnlockMatched.exchange(0) != 0) BeginFingerprintUnlock();
      }
      break;
    case FP_VERIFY_FAILURE_ENDS:
      SetUnlockPicture(*this, u"FP_login.png");
      break;
    case FP_VERIFY_DELETED:
      OnFingerprintDeleted();
      break;
    case FP_VERIFY_RENAMED:
      RebuildFingerprintRows();
      break;
    default:
      break;
  }
}
