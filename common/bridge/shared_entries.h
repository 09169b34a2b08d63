// Process-wide pointers to the four library entries that the fingerprint
// channel and the custom-data block call with a bare drive symbol. Binding a
// BridgeApi publishes them with itself as their owner; with no bound library
// they are null and every caller fails cleanly.
#pragma once

#include "common/bridge/bridge_entries.h"

namespace bridge {

struct SharedEntries {
  AP_SendFingerprint_t sendFingerprint = nullptr;
  AP_ReceiveFingerprint_t receiveFingerprint = nullptr;
  AP_ReadCustomData_New_t readCustomData = nullptr;
  AP_WriteCustomData_New_t writeCustomData = nullptr;
};

// Publishes `entries` on behalf of `owner`, replacing whatever was there.
void SetSharedEntries(const SharedEntries& entries, const void* owner);
// Clears the entries if `owner` published the ones in place now; entries
// another object published since stay. True when they were cleared.
bool WithdrawSharedEntries(const void* owner);
SharedEntries GetSharedEntries();

}  // namespace bridge
