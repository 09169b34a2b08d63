// The fingerprint workers: enrolment, saving an enrolled finger, and
// verification. Each runs on a detached thread of its own and reports only
// through messages posted to bridge.notifyWnd; every wait goes through
// bridge.clock().
#pragma once

#include <string>

class BridgeApi;

// wParam of WM_FP_ENROL_EVENT.
inline constexpr int FP_ENROL_NO_FINGER = 1;       // lParam: accepted captures so far
inline constexpr int FP_ENROL_TOUCHED = 2;         // a capture starts
inline constexpr int FP_ENROL_LIFT = 3;            // lift the finger
inline constexpr int FP_ENROL_CAPTURE_FAILED = 4;  // touch again
inline constexpr int FP_ENROL_ENDED = 5;           // lParam: FP_OUTCOME_*
inline constexpr int FP_ENROL_TOO_SIMILAR = 7;     // touch with another part of the finger
inline constexpr int FP_ENROL_SAVED = 16;          // lParam: 0 or AddFingerUser's result

inline constexpr int FP_OUTCOME_ENROLLED = 0;
inline constexpr int FP_OUTCOME_STOPPED = 1;
inline constexpr int FP_OUTCOME_FAILED = 2;

// lParam of FP_ENROL_SAVED when no record was written: AddFingerUser's own
// value for a failed write, also posted when the save could not start.
inline constexpr int FP_SAVE_NOT_WRITTEN = -2;

// wParam of WM_FP_VERIFY_EVENT.
inline constexpr int FP_VERIFY_RESULT = 8;         // lParam 0 match, 1 not recognised
inline constexpr int FP_VERIFY_DELETED = 10;       // posted by the list page to itself
inline constexpr int FP_VERIFY_RENAMED = 11;       // posted by the list page to itself
inline constexpr int FP_VERIFY_FAILURE_ENDS = 14;  // the failure display may end

// Start a worker on a new detached thread and return at once. When no thread
// can be started, the enrolment and save launchers post the failure the page
// waits for (FP_ENROL_ENDED with FP_OUTCOME_FAILED, FP_ENROL_SAVED with
// FP_SAVE_NOT_WRITTEN).
//
// StartEnrolWorker sets bridge.fpRunning itself, before the thread exists, so
// that a stop requested at any time after the launch wins.
// The drive is named by the symbol in slot `driveIndex` at the launch.
void StartEnrolWorker(BridgeApi& bridge, int driveIndex);
// Takes the finished enrolment (enrolUserId, enrolData, enrolSymbol) out of
// the bridge before it returns: the save works on its own copy, and a new
// enrolment started meanwhile gets fields of its own. The record goes to the
// drive the enrolment ran on, named by its symbol, whatever its slot now.
void StartSaveWorker(BridgeApi& bridge, const std::string& name);
// The caller sets bridge.fpRunning first.
void StartVerifyWorker(BridgeApi& bridge, int driveIndex);

// The workers' bodies, run on the calling thread (RunEnrolWorker sets
// bridge.fpRunning on entry, as its launcher does).
void RunEnrolWorker(BridgeApi& bridge, int driveIndex);
void RunSaveWorker(BridgeApi& bridge, const std::string& name);
void RunVerifyWorker(BridgeApi& bridge, int driveIndex);
