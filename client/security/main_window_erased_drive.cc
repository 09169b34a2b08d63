// A drive that an erase left without a file system: its password and data
// are gone, then the partition, the format or the drive's return failed.
// The window says so and offers to format it, right after the failure and
// whenever such a drive is shown again; the format runs like the erase (on
// the worker, formatBusy set, the wait page, the same replies).
//
// Recognising such a drive later: it has no password (state 1) and the
// library names a letter for it but can read no volume name there, which
// only a volume without a file system gives. A drive without a letter is
// never judged: its volume may still be mounting after a restart.
#include <algorithm>
#include <iterator>
#include <string>

#include "client/popups/pop_message.h"
#include "client/shell/main_window.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/erase_and_format.h"
#include "platform/message_loop.h"

namespace {

bool CopyName(const std::string& symbol, BridgeApi::SymbolBuffer& out) {
  if (symbol.empty() || symbol.size() >= BridgeApi::kSymbolSize) return false;
  std::fill(std::begin(out), std::end(out), '\0');
  symbol.copy(out, symbol.size());
  return true;
}

}  // namespace

void CMainWnd::ReportErasedDriveNotFormatted() {
  const std::string symbol = security_.formatSymbol;
  // The page the drive calls for now: the home page when it is back.
  RefreshDriveState();
  const int slot = symbol.empty() ? -1 : bridge()->FindSymbol(symbol.c_str());
  if (slot >= 0 && bridge()->IsProductDrive(slot) &&
      bridge()->GetDriveSecurityState(slot) == kSecurityNoPassword) {
    AskToFormatErasedDrive("Format_ErasedFormatAgain", symbol);
  } else {
    // Not there to format: its return brings the question.
    ShowPopMessage(Text("Format_ErasedReconnect"), kPopModeOk);
  }
}

void CMainWnd::QueueErasedDriveCheck() {
  if (security_.erasedDriveCheckQueued) return;
  security_.erasedDriveCheckQueued = true;
  platform::PostMessage(GetHWND(), WM_ERASED_DRIVE_CHECK, 0, 0);
}

void CMainWnd::OnErasedDriveCheck() {
  security_.erasedDriveCheckQueued = false;
  if (popups_.popupDepth > 0) {
    security_.erasedDriveCheckDeferred = true;
    return;
  }
  // Only a drive at rest on its home page: no run, unlock or wait under way.
  if (CurrentPage() != PAGE_HOME || bridge()->formatBusy.load() != 0 ||
      bridge()->unlockSettling.load() != 0 || security_.pendingOperation != kPendingNone) {
    return;
  }
  BridgeApi::SymbolBuffer symbol;
  if (!bridge()->CopySymbol(drive_.currentDriveIndex, symbol) || symbol[0] == '\0') return;
  if (security_.declinedFormatSymbol == symbol) return;
  if (bridge()->GetDriveSecurityState(drive_.currentDriveIndex) != kSecurityNoPassword) return;
  if (bridge()->GetVolumeState(drive_.currentDriveIndex) != BridgeApi::VolumeState::kNoFileSystem) {
    return;
  }
  AskToFormatErasedDrive("Format_NotFormatted", symbol);
}

void CMainWnd::AskToFormatErasedDrive(presentation::TextKey question, const std::string& symbol) {
  const unsigned listChanges = drive_.driveListChanges;
  if (ShowPopMessage(Text(question), kPopModeOkCancel) == kPopConfirmed) {
    StartFormatOfErasedDrive(symbol);
  } else if (listChanges == drive_.driveListChanges) {
    // Asked again once the drive has been away; a drive that went while the
    // question was up is asked about when it is back.
    security_.declinedFormatSymbol = symbol;
  }
}

void CMainWnd::StartFormatOfErasedDrive(const std::string& symbol) {
  BridgeApi::SymbolBuffer named;
  if (!CopyName(symbol, named)) return;
  // The erase's rules: nothing starts another run or closes the window until
  // the worker answers, and device events leave the wait page alone.
  EnableControl(controls_.warning_btn, false);
  EnableControl(controls_.closebtn, false);
  security_.formatSymbol = symbol;
  security_.declinedFormatSymbol.clear();
  security_.pendingOperation = kPendingErase;
  shared().reenumerationWait.store(1);
  ShowPage(PAGE_WAIT);
  StartPartitionAndFormat(*bridge(), GetHWND(), named);
}

void CMainWnd::ForgetDeclinedFormatOfAbsentDrive() {
  if (security_.declinedFormatSymbol.empty()) return;
  for (const auto& record : drive_.driveRecords) {
    if (security_.declinedFormatSymbol == record->symbol) return;
  }
  security_.declinedFormatSymbol.clear();
}
