/*
 * Keeps the four shared library entries and the object that published them in separate atomics, so
 * any thread can read them without a lock. Publishing stores the entries first and the owner after
 * them. Withdrawal clears them only for their current owner.
 */
#include "common/bridge/shared_entries.h"

#include <atomic>

namespace bridge {
namespace {

std::atomic<AP_SendFingerprint_t> g_send{nullptr};
std::atomic<AP_ReceiveFingerprint_t> g_receive{nullptr};
std::atomic<AP_ReadCustomData_New_t> g_read{nullptr};
std::atomic<AP_WriteCustomData_New_t> g_write{nullptr};
std::atomic<const void*> g_owner{nullptr};

void Store(const SharedEntries& entries) {
  g_send.store(entries.sendFingerprint);
  g_receive.store(entries.receiveFingerprint);
  g_read.store(entries.readCustomData);
  g_write.store(entries.writeCustomData);
}

}  // namespace

void SetSharedEntries(const SharedEntries& entries, const void* owner) {
  Store(entries);
  g_owner.store(owner);
}

bool WithdrawSharedEntries(const void* owner) {
  if (owner == nullptr) return false;
  const void* expected = owner;
  // The compare-and-swap clears the owner only if it still equals `owner`. An object whose entries
  // were replaced by a later publication therefore leaves the newer ones in place, and a null
  // owner withdraws nothing.
  if (!g_owner.compare_exchange_strong(expected, nullptr)) return false;
  Store({});
  return true;
}

SharedEntries GetSharedEntries() {
  return SharedEntries{g_send.load(), g_receive.load(), g_read.load(), g_write.load()};
}

}  // namespace bridge
