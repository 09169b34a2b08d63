// What BridgeApi::GetFingerprintUnlockState answers, by name: the drive's own
// encoding, in which 0 means that fingerprint unlock is on.
#pragma once

enum FingerprintUnlockState : int {
  kFingerprintUnlockQueryFailed = -1,  // no answer (a drive without a sensor)
  kFingerprintUnlockOn = 0,
  kFingerprintUnlockOff = 1,
  kFingerprintUnlockUnknown = 2,  // the status byte holds another value
};
