// The forgotten-password path: erase the drive's security information (and
// with it access to the data), reset the chip, wait for that same drive (by
// its symbol) to go off the bus and come back, then partition and format it.
// No other device is ever touched: every step names the drive by the symbol
// copied before the erase.
#pragma once

#include "common/bridge/bridge_api.h"
#include "platform/win_types.h"

enum class EraseOutcome {
  kDone,
  kEraseFailed,        // the drive is unchanged
  kDriveDidNotReturn,  // erased; the drive did not re-enumerate in time
  kPartitionFailed,    // erased, not partitioned
  kFormatFailed,       // erased and partitioned, not formatted
};

// Whether a run that ended so has already taken the drive's password and data.
bool DriveWasErased(EraseOutcome outcome);

// wParam of WM_FORMAT_FAILED: what the failed run left behind.
enum FormatFailure : platform::WPARAM {
  kFormatFailedDriveUnchanged = 0,
  // No password and no data any more, and no file system to put files on.
  kFormatFailedDriveErased = 1,
};

// Rounds of one second (of bridge.clock()) the run waits for the drive to
// leave and come back after the chip reset before it gives up.
inline constexpr int kEraseWaitRounds = 60;

// Runs the whole path on the calling thread.
EraseOutcome EraseAndFormat(BridgeApi& bridge, int driveIndex, int waitRounds = kEraseWaitRounds);

// Starts the run on a worker (launch protocol: parameters written under
// workerMutex, formatBusy set to 1). The worker clears formatBusy, then sends
// WM_FORMAT_DONE (waiting for the handler) or posts WM_FORMAT_FAILED.
void StartEraseAndFormat(BridgeApi& bridge, platform::HWND replyWnd, int driveIndex);

// The erase's last two steps alone, for a drive an earlier run erased but
// could not format: partition and format the device named `symbol`.
EraseOutcome PartitionAndFormat(BridgeApi& bridge, const BridgeApi::SymbolBuffer& symbol);

// Starts PartitionAndFormat on a worker with the same protocol and replies
// as StartEraseAndFormat; its failures are all kFormatFailedDriveErased.
void StartPartitionAndFormat(BridgeApi& bridge, platform::HWND replyWnd,
                             const BridgeApi::SymbolBuffer& symbol);
