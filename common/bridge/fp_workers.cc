#include "common/bridge/fp_workers.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"
#include "common/bridge/fp_channel.h"
#include "common/bridge/worker_messages.h"
#include "platform/message_loop.h"
#include "platform/thread.h"

namespace {

using std::chrono::milliseconds;

constexpr int kMaxFailuresInARow = 3;
constexpr milliseconds kPollPause{200};
constexpr milliseconds kSimilarPause{800};
constexpr milliseconds kIdlePause{100};
constexpr milliseconds kFailureShownFor{1000};

void PostEnrol(BridgeApi& bridge, int code, int value) {
  platform::PostMessage(bridge.notifyWnd.load(), WM_FP_ENROL_EVENT,
                        static_cast<platform::WPARAM>(code), value);
}

void PostVerify(BridgeApi& bridge, int code, int value) {
  platform::PostMessage(bridge.notifyWnd.load(), WM_FP_VERIFY_EVENT,
                        static_cast<platform::WPARAM>(code), value);
}

void DropEnrolment(BridgeApi& bridge) {
  bridge.enrolUserId = 0;
  bridge.enrolData.reset();
  std::memset(bridge.enrolSymbol, 0, sizeof bridge.enrolSymbol);
}

// A finger enrolled on the sensor that will get no record is erased again; no
// finger may stay enrolled without one. ID 0 means nothing was enrolled.
void UndoOnSensor(const char* symbol, unsigned char userId) {
  if (userId != 0) FpEraseUser(symbol, userId);
}

// A finished enrolment, owned by the save that stores it.
struct Enrolment {
  unsigned char userId = 0;
  std::unique_ptr<unsigned char[]> data;
  BridgeApi::SymbolBuffer symbol = {};  // the drive enrolled on
};

// An enrolment not begun yet: only the drive it is for.
Enrolment DriveOf(BridgeApi& bridge, int driveIndex) {
  Enrolment drive;
  bridge.CopySymbol(driveIndex, drive.symbol);
  return drive;
}

// Taken under the lock, so that an enrolment worker still finishing has let
// go of the fields, and an enrolment started afterwards gets fields of its own.
Enrolment TakeEnrolment(BridgeApi& bridge) {
  platform::MutexGuard hold(bridge.workerMutex);
  Enrolment taken;
  taken.userId = std::exchange(bridge.enrolUserId, 0);
  taken.data = std::move(bridge.enrolData);
  std::memcpy(taken.symbol, bridge.enrolSymbol, sizeof taken.symbol);
  std::memset(bridge.enrolSymbol, 0, sizeof bridge.enrolSymbol);
  return taken;
}

// The record goes to the drive the finger was enrolled on, by its symbol: a
// device that came or went meanwhile has moved the slots.
void SaveEnrolment(BridgeApi& bridge, Enrolment& enrolment, const std::string& name) {
  char* symbol = enrolment.symbol;
  if (symbol[0] == '\0') {
    PostEnrol(bridge, FP_ENROL_SAVED, FP_SAVE_NOT_WRITTEN);
    return;
  }
  FpUser user{};
  user.id = static_cast<std::int8_t>(enrolment.userId);
  SetUserName(&user, name);

  int result = AddFingerUser(symbol, user);
  if (result != 0) UndoOnSensor(symbol, enrolment.userId);
  PostEnrol(bridge, FP_ENROL_SAVED, result);
}

// The enrolment proper, on the drive named `symbol`; its launcher has set
// fpRunning.
void EnrolWithRunRequested(BridgeApi& bridge, const Enrolment& drive) {
  platform::MutexGuard hold(bridge.workerMutex);
  BridgeApi::SymbolBuffer symbol;
  std::memcpy(symbol, drive.symbol, sizeof symbol);
  std::memcpy(bridge.enrolSymbol, symbol, sizeof symbol);

  int failures = 0;
  std::uint8_t captures = 0;
  bool fingerDown = false;
  int reported = 0;
  if (!bridge.enrolData) {
    bridge.enrolData.reset(new unsigned char[FP_DATA_SIZE]);
    std::memset(bridge.enrolData.get(), 0, FP_DATA_SIZE);
  }

  int outcome = FP_OUTCOME_STOPPED;
  bool finished = false;
  while (!finished && bridge.fpRunning.load()) {
    if (!FpIsFingerPresent(symbol)) {
      fingerDown = false;
      PostEnrol(bridge, FP_ENROL_NO_FINGER, reported);
      bridge.clock().SleepFor(kPollPause);
      continue;
    }
    if (fingerDown) {
      PostEnrol(bridge, FP_ENROL_LIFT, reported);
      bridge.clock().SleepFor(kPollPause);
      continue;
    }
    PostEnrol(bridge, FP_ENROL_TOUCHED, reported);
    fingerDown = true;
    int result = FpEnrollStep(symbol, &captures, &bridge.enrolUserId, bridge.enrolData.get());
    if (result == 0) {
      outcome = FP_OUTCOME_ENROLLED;
      finished = true;
    } else if (captures >= FP_CAPTURES_PER_ENROLMENT) {
      // The enrol command itself failed. The sensor takes captures 0 to 4
      // and then that command, nothing else: there is no capture left to
      // retry with.
      outcome = FP_OUTCOME_FAILED;
      finished = true;
    } else if (result == FP_ENROLL_MORE) {
      reported = captures;
      failures = 0;
      PostEnrol(bridge, FP_ENROL_LIFT, reported);
    } else if (result == FP_ERR_TOO_SIMILAR) {
      reported = captures;
      PostEnrol(bridge, FP_ENROL_TOO_SIMILAR, reported);
      bridge.clock().SleepFor(kSimilarPause);
    } else if (result == FP_SENSOR_NO_FINGER) {
      reported = captures;
      PostEnrol(bridge, FP_ENROL_CAPTURE_FAILED, reported);
    } else if (++failures > kMaxFailuresInARow) {
      outcome = FP_OUTCOME_FAILED;
      finished = true;
    } else {
      reported = captures;
      PostEnrol(bridge, FP_ENROL_CAPTURE_FAILED, reported);
    }
  }

  // A stop request wins, even over an enrolment completed at that moment;
  // nothing will save that one.
  const bool stopped = bridge.fpRunning.exchange(0) == 0;
  if (stopped && outcome == FP_OUTCOME_ENROLLED) UndoOnSensor(symbol, bridge.enrolUserId);
  if (stopped || outcome != FP_OUTCOME_ENROLLED) DropEnrolment(bridge);
  // Posted last: whoever acts on the end finds fpRunning clear and the
  // enrolment settled, and a later launch cannot be undone by this worker.
  PostEnrol(bridge, FP_ENROL_ENDED, stopped ? FP_OUTCOME_STOPPED : outcome);
}

}  // namespace

void RunEnrolWorker(BridgeApi& bridge, int driveIndex) {
  bridge.fpRunning.store(1);
  EnrolWithRunRequested(bridge, DriveOf(bridge, driveIndex));
}

void RunSaveWorker(BridgeApi& bridge, const std::string& name) {
  Enrolment enrolment = TakeEnrolment(bridge);
  SaveEnrolment(bridge, enrolment, name);
}

void RunVerifyWorker(BridgeApi& bridge, int driveIndex) {
  platform::MutexGuard hold(bridge.workerMutex);
  if (!bridge.fpRunning.load()) return;
  BridgeApi::SymbolBuffer symbol;
  bridge.CopySymbol(driveIndex, symbol);
  auto query = bridge.entries().AP_GetFingerprintStatus_VendorEx;

  int mismatches = 0;
  bool failureShown = false;
  platform::Clock::TimePoint failureShownAt{};
  while (bridge.fpRunning.load()) {
    unsigned char status[8] = {};
    BridgeApi::SymbolBuffer call;
    std::memcpy(call, symbol, sizeof call);
    bool answered = bridge.IsBound() && query && query(call, status) == 1;
    if (answered && status[4] == 1) {
      // Before the report: the drive's removal may reach the window first.
      bridge.fpUnlockMatched.store(1);
      PostVerify(bridge, FP_VERIFY_RESULT, 0);
      break;
    }
    if (mismatches > 2 && !failureShown) {
      failureShownAt = bridge.clock().Now();
      PostVerify(bridge, FP_VERIFY_RESULT, 1);
      failureShown = true;
      mismatches = 0;
      bridge.clock().SleepFor(kPollPause);
      continue;
    }
    if (answered && status[3] == 1) {
      if (status[4] == 0) ++mismatches;
      bridge.clock().SleepFor(kPollPause);
      continue;
    }
    if (failureShown && bridge.clock().Now() - failureShownAt > kFailureShownFor) {
      PostVerify(bridge, FP_VERIFY_FAILURE_ENDS, 0);
      failureShown = false;
    }
    bridge.clock().SleepFor(kIdlePause);
  }
}

void StartEnrolWorker(BridgeApi& bridge, int driveIndex) {
  // Requested before the thread exists: a stop made while the worker still
  // waits for the lock is not overwritten when it gets there.
  bridge.fpRunning.store(1);
  // The drive is named now, while the slot still means the drive shown.
  auto drive = std::make_shared<Enrolment>(DriveOf(bridge, driveIndex));
  bool started = platform::StartThread([&bridge, drive] { EnrolWithRunRequested(bridge, *drive); });
  // The enrolment page waits for the end of the run: give it one.
  if (!started) {
    bridge.fpRunning.store(0);
    PostEnrol(bridge, FP_ENROL_ENDED, FP_OUTCOME_FAILED);
  }
}

void StartSaveWorker(BridgeApi& bridge, const std::string& name) {
  auto enrolment = std::make_shared<Enrolment>(TakeEnrolment(bridge));
  bool started = platform::StartThread(
      [&bridge, enrolment, name] { SaveEnrolment(bridge, *enrolment, name); });
  // The page waits for the save's end, and the finger must not stay on the
  // sensor without a record. Undoing it is one sensor command, sent from here
  // as the list page's delete does; the enrolment worker has let go of the
  // sensor, as TakeEnrolment got the lock.
  if (!started) {
    UndoOnSensor(enrolment->symbol, enrolment->userId);
    PostEnrol(bridge, FP_ENROL_SAVED, FP_SAVE_NOT_WRITTEN);
  }
}

void StartVerifyWorker(BridgeApi& bridge, int driveIndex) {
  bridge.fpUnlockMatched.store(0);
  platform::StartThread([&bridge, driveIndex] { RunVerifyWorker(bridge, driveIndex); });
}
