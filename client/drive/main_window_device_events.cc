// The drive as the window sees it: the state refresh, and the arrival and
// removal of devices, which re-list the drives and choose the page.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "client/shell/main_window.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/erase_and_format.h"
#include "platform/volume.h"

namespace {

int PageForState(int state) {
  switch (state) {
    case kSecurityLocked:
      return PAGE_UNLOCK_PWD;
    case kSecurityUnlocked:
    case kSecurityNoPassword:
      return PAGE_HOME;
    default:
      return PAGE_DISCONNECTED;
  }
}

// The longest the window waits after an arrival for the new volume to mount.
constexpr std::chrono::milliseconds kArrivalWait{1500};
// How often an unlocked drive's return is looked for meanwhile.
constexpr std::chrono::milliseconds kArrivalPoll{25};

// Whether the drives are back as an unlock leaves them: listed, none locked,
// and each with its volume mounted. Anything else keeps the whole wait.
bool UnlockedDrivesSettled(BridgeApi& bridge) {
  std::vector<std::unique_ptr<DriveRecord>> records;
  bridge.ListProductDrives(records);
  if (records.empty()) return false;
  for (const auto& record : records) {
    if (record->letters.empty() || bridge.GetDriveSecurityState(record->index) == kSecurityLocked)
      return false;
    if (!platform::VolumeFolderForLetter(record->letters.front())) return false;
  }
  return true;
}

}  // namespace

void CMainWnd::RefreshDriveState() {
  m_pm.SetInputEnabled(true);
  if (!ListDrives()) return;
  const int state = bridge()->GetDriveSecurityState(drive_.currentDriveIndex);
  int page = PageForState(state);
  // A locked drive that opens with a finger gets the page that watches the
  // sensor (and still takes the password).
  if (page == PAGE_UNLOCK_PWD && FingerprintUnlockIsOn()) {
    page = PAGE_UNLOCK_FP;
  }
  const bool watching = CurrentPage() == PAGE_UNLOCK_FP && bridge()->fpRunning.load() != 0;
  // Dressing a page empties its edits: a refresh that finds the page shown
  // already leaves what the user is typing alone.
  if (page != CurrentPage()) ShowPage(page);
  if (page == PAGE_UNLOCK_FP && !watching) StartFingerprintWatch();
  RefreshSecuritySwitches();
  RefreshCapacity();
  if (page == PAGE_HOME && state == kSecurityNoPassword) QueueErasedDriveCheck();
}

void CMainWnd::OnDeviceArrival() {
  security_.unlockFailures->Reset();
  security_.pendingOperation = kPendingNone;
  EndDriveBoundFlows();
  WaitForArrivedVolume();

  drive_.driveRecords.clear();
  bridge()->ListProductDrives(drive_.driveRecords);
  for (const auto& record : drive_.driveRecords) {
    ReadDriveCapacity(record->letters.c_str());
    if (IsOpticalDriveLetters(record->letters)) drive_.opticalDrive = 1;
  }
  if (drive_.driveRecords.empty()) {
    // Another device (a USB stick) came: still no drive of ours.
    if (bridge()->formatBusy.load() == 0) ShowPage(PAGE_DISCONNECTED);
    return;
  }
  shared_->noDrive.store(0);
  if (drive_.driveRecords.size() > 2) {
    RefuseMultipleDrives(/*touchNoDrive=*/false);
    return;
  }
  if (controls_.ContactList && drive_.rememberedRecordPos < controls_.ContactList->GetCount()) {
    controls_.ContactList->SelectItem(drive_.rememberedRecordPos);
  }
  if (bridge()->formatBusy.load() == 0) {
    FollowTheCurrentDrive();
    // The drive's new state is shown: the recheck that waited for it would
    // only pull the user off the page they have gone on to since.
    KillTimer(TIMER_STATE_RECHECK);
  }
  bridge()->unlockSettling.store(0);
}

void CMainWnd::WaitForArrivedVolume() {
  platform::Clock& clock = *options_.uiClock;
  // The new volume mounts meanwhile. After an unlock the wait ends as soon as
  // the drive is back open with its volume; a volume that does not come
  // keeps the whole wait, as does any other arrival.
  if (bridge()->unlockSettling.load() == 0) {
    clock.SleepFor(kArrivalWait);
    return;
  }
  const platform::Clock::TimePoint end = clock.Now() + kArrivalWait;
  while (!UnlockedDrivesSettled(*bridge())) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock.Now());
    if (left <= std::chrono::milliseconds::zero()) return;
    clock.SleepFor(std::min(left, kArrivalPoll));
  }
}

void CMainWnd::FollowTheCurrentDrive() {
  // The slot first: another device coming or going moves ours to another
  // slot, and the state read must be our drive's.
  RebuildDeviceList();
  SelectFirstDeviceItem();
  if (drive_.multiDrive == 0) RefreshDriveState();
  CheckService();
}

void CMainWnd::EndDriveBoundFlows() {
  ++drive_.driveListChanges;
  // An enrolment in progress belongs to the drive it started on; it ends
  // rather than go on beside a drive list that changed (its end undoes the
  // finger on that drive's sensor).
  if (CurrentPage() == PAGE_FP_ENROL) bridge()->fpRunning.store(0);
}

void CMainWnd::OnDeviceRemoval() {
  shared_->noDrive.store(1);
  drive_.opticalDrive = 0;
  TakeFingerprintMatchBeforeRemoval();
  bridge()->fpRunning.store(0);
  EndDriveBoundFlows();

  // With no drive left: the wait page while an operation is pending (the
  // drive is re-enumerating), else the page for the state.
  auto noDriveLeft = [this] {
    if (security_.pendingOperation != kPendingNone) {
      ShowPage(PAGE_WAIT);
      security_.pendingOperation = kPendingNone;
    } else if (bridge()->formatBusy.load() == 0) {
      RefreshDriveState();
    }
    EmptyDeviceList();
  };

  if (drive_.driveRecords.empty()) {
    noDriveLeft();
  } else {
    drive_.rememberedRecordPos = drive_.currentRecordPos;
    drive_.driveRecords.clear();
    bridge()->ListProductDrives(drive_.driveRecords);
    if (drive_.driveRecords.empty()) {
      noDriveLeft();
    } else if (drive_.driveRecords.size() > 2) {
      RefuseMultipleDrives(/*touchNoDrive=*/false);
      return;
    } else {
      // A drive is still there: the auto-exit watch must not count this as
      // time without one.
      shared_->noDrive.store(0);
      if (bridge()->formatBusy.load() == 0 && bridge()->unlockSettling.load() == 0) {
        FollowTheCurrentDrive();
      }
      bridge()->unlockSettling.store(0);
      if (security_.pendingOperation != kPendingNone) {
        ShowPage(PAGE_WAIT);
        security_.pendingOperation = kPendingNone;
      }
    }
  }
  ForgetDeclinedFormatOfAbsentDrive();
  EnableControl(controls_.delete_confirm_btn, true);
}

void CMainWnd::OnStateRecheckTimer() {
  KillTimer(TIMER_STATE_RECHECK);
  switch (CurrentPage()) {
    case PAGE_UNLOCK_PWD:
    case PAGE_UNLOCK_FP:
    case PAGE_SET_PWD:
    case PAGE_REMOVE_PWD:
    case PAGE_WAIT:
      security_.pendingOperation = kPendingNone;
      RefreshDriveState();
      break;
    case PAGE_HOME:
      RefreshCapacity();
      break;
    default:
      break;
  }
}

void CMainWnd::OnFormatDone() {
  EndEraseWait();
  // The slot first: the drive may have come back in another one.
  RebuildDeviceList();
  SelectFirstDeviceItem();
  if (drive_.multiDrive == 0) RefreshDriveState();
  EnableControl(controls_.warning_btn, true);
  EnableControl(controls_.closebtn, true);
}

void CMainWnd::EndEraseWait() {
  // A run that failed before the reset brings no device event to clear it:
  // a later removal is the drive going away, not the wait for it.
  security_.pendingOperation = kPendingNone;
  shared_->reenumerationWait.store(0);
}

void CMainWnd::OnFormatFailed(ui::WPARAM left) {
  EndEraseWait();
  if (controls_.Decive_Ringer) controls_.Decive_Ringer->SetVisible(false);
  if (controls_.Decive_Ringer_Info) controls_.Decive_Ringer_Info->SetVisible(false);
  // Before the pop-up: a format started from it disables them again.
  EnableControl(controls_.warning_btn, true);
  EnableControl(controls_.closebtn, true);
  EnableControl(controls_.formattingback_btn, true);
  if (left == kFormatFailedDriveErased) {
    ReportErasedDriveNotFormatted();
    return;
  }
  ShowPopMessage(Text("Format_Faild"), kPopModeOk);
  RefreshDriveState();
}
