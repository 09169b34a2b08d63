#include "common/bridge/erase_and_format.h"

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "common/bridge/bridge_api.h"
#include "common/bridge/worker_messages.h"
#include "platform/format_prompt.h"
#include "platform/letter_removal_watch.h"
#include "platform/message_loop.h"
#include "platform/thread.h"

namespace {

// After the chip reset the drive drops off the bus and comes back under the
// same symbol. Only that symbol counts: other drives may come and go, and the
// slots of the listing shift as they do. The drive is back once it is listed
// after having been seen gone: missing from a listing made after the reset
// returned, or its letter removed from the letter map meanwhile (a drive that
// re-enumerates between two looks leaves only that trace). The first look is
// made at once, the others a second apart.
bool WaitForTheSameDrive(BridgeApi& bridge, const BridgeApi::SymbolBuffer& symbol, int waitRounds,
                         platform::LetterRemovalWatch* letterGone) {
  bool gone = false;
  for (int round = 0; round <= waitRounds; ++round) {
    if (round > 0) bridge.clock().SleepFor(std::chrono::milliseconds(1000));
    // The letter first: a removal noted before the listing that shows the
    // drive means that listing is of the drive come back.
    if (letterGone && letterGone->Removed()) gone = true;
    bridge.RefreshSymbolTable();
    const bool listed = bridge.FindSymbol(symbol) >= 0;
    if (!listed) {
      gone = true;
    } else if (gone) {
      return true;
    }
  }
  return false;
}

// The launch protocol of both runs: parameters written under workerMutex and
// formatBusy set before the worker starts; the worker clears formatBusy, then
// sends WM_FORMAT_DONE (waiting for the handler) or posts WM_FORMAT_FAILED
// saying whether the drive is already erased.
void StartFormatWorker(BridgeApi& bridge, platform::HWND replyWnd, int driveIndex,
                       FormatFailure withoutWorker, std::function<EraseOutcome()> run) {
  platform::MutexGuard hold(bridge.workerMutex);
  bridge.driveIndex = driveIndex;
  bridge.replyWnd = replyWnd;
  bridge.formatBusy.store(1);
  const bool started = platform::StartThread([&bridge, replyWnd, run = std::move(run)] {
    const EraseOutcome outcome = run();
    bridge.formatBusy.store(0);
    if (outcome == EraseOutcome::kDone) {
      platform::SendMessage(replyWnd, WM_FORMAT_DONE, 0, 0);
    } else {
      const FormatFailure left =
          DriveWasErased(outcome) ? kFormatFailedDriveErased : kFormatFailedDriveUnchanged;
      platform::PostMessage(replyWnd, WM_FORMAT_FAILED, left, 0);
    }
  });
  // Without a worker nothing would ever clear formatBusy (which holds back the
  // device-change handling) or answer the waiting page.
  if (!started) {
    bridge.formatBusy.store(0);
    platform::PostMessage(replyWnd, WM_FORMAT_FAILED, withoutWorker, 0);
  }
}

}  // namespace

bool DriveWasErased(EraseOutcome outcome) {
  return outcome != EraseOutcome::kDone && outcome != EraseOutcome::kEraseFailed;
}

bool BridgeApi::FormatAndDismissPrompt(const SymbolBuffer& symbol) {
  if (!FormatDiskNamed(symbol)) return false;
  if (!platform::SystemOffersFormatPrompt()) return true;
  // At most one prompt, looked for in 2001 rounds of 5 ms.
  for (int round = 0; round < 2001; ++round) {
    const bool closed = platform::CloseFormatPrompt();
    clock().SleepFor(std::chrono::milliseconds(5));
    if (closed) break;
  }
  return true;
}

EraseOutcome EraseAndFormat(BridgeApi& bridge, int driveIndex, int waitRounds) {
  // Remembered before the reset: afterwards the slot may name another device.
  BridgeApi::SymbolBuffer symbol;
  if (!bridge.CopySymbol(driveIndex, symbol) || symbol[0] == '\0') {
    return EraseOutcome::kEraseFailed;
  }
  if (!bridge.EraseSecurityInfoNamed(symbol)) return EraseOutcome::kEraseFailed;

  // Watched from before the reset, so that its removal cannot be missed.
  std::unique_ptr<platform::LetterRemovalWatch> letterGone;
  if (const std::string letters = bridge.DriveLettersNamed(symbol); !letters.empty()) {
    letterGone = std::make_unique<platform::LetterRemovalWatch>(letters[0]);
  }
  bridge.ResetChipNamed(symbol);

  if (!WaitForTheSameDrive(bridge, symbol, waitRounds, letterGone.get())) {
    return EraseOutcome::kDriveDidNotReturn;
  }

  return PartitionAndFormat(bridge, symbol);
}

void StartEraseAndFormat(BridgeApi& bridge, platform::HWND replyWnd, int driveIndex) {
  StartFormatWorker(bridge, replyWnd, driveIndex, kFormatFailedDriveUnchanged,
                    [&bridge, driveIndex] { return EraseAndFormat(bridge, driveIndex); });
}

EraseOutcome PartitionAndFormat(BridgeApi& bridge, const BridgeApi::SymbolBuffer& symbol) {
  if (!bridge.PartitionDiskNamed(symbol)) return EraseOutcome::kPartitionFailed;
  if (!bridge.FormatAndDismissPrompt(symbol)) return EraseOutcome::kFormatFailed;
  return EraseOutcome::kDone;
}

void StartPartitionAndFormat(BridgeApi& bridge, platform::HWND replyWnd,
                             const BridgeApi::SymbolBuffer& symbol) {
  std::array<char, BridgeApi::kSymbolSize> copy{};
  std::memcpy(copy.data(), symbol, copy.size() - 1);
  StartFormatWorker(bridge, replyWnd, bridge.FindSymbol(copy.data()), kFormatFailedDriveErased,
                    [&bridge, copy] {
                      BridgeApi::SymbolBuffer named = {};
                      std::memcpy(named, copy.data(), copy.size());
                      return PartitionAndFormat(bridge, named);
                    });
}
