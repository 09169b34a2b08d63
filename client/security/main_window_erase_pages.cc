// The forgotten password (pages 6 and 4): the erase of the drive's security
// information, which takes the data with it, then a fresh partition and file
// system, on the erase worker. And safe removal from the title bar.
#include "client/shell/main_window.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/erase_and_format.h"

void CMainWnd::StartEraseAndFormatFlow() {
  // Nothing may start a second run, or close the window under this one,
  // until the worker has answered (WM_FORMAT_DONE / WM_FORMAT_FAILED).
  if (controls_.warning_btn) controls_.warning_btn->SetEnabled(false);
  if (controls_.closebtn) controls_.closebtn->SetEnabled(false);
  security_.pendingOperation = kPendingErase;
  shared().reenumerationWait.store(1);
  // Named now: should the run fail after the erase, the offer to format
  // goes to this drive only.
  BridgeApi::SymbolBuffer symbol;
  security_.formatSymbol = bridge()->CopySymbol(drive_.currentDriveIndex, symbol) ? symbol : "";
  StartEraseAndFormat(*bridge(), GetHWND(), drive_.currentDriveIndex);
}

void CMainWnd::SafeRemoval() {
  drive_.driveRecords.clear();
  bridge()->ListProductDrives(drive_.driveRecords);
  presentation::TextKey text = "OtherAlert_RemoveSafely";
  if (!drive_.driveRecords.empty() && bridge()->SafeRemoveAll() == 0) {
    text = "OtherAlert_FailedRemoveInUse";
  }
  ShowPopMessage(Text(text), kPopModeOk);
}
