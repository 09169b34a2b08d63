/*
 * Implements the World lookups and the timed transitions of its drives. A drive is absent while
 * detached, or while gone_since_ms is set and reenumerate_delay_ms has not yet passed. A finger
 * unlock is pending while finger_unlock_since_ms is set. Both times use 0 to mean not set, which
 * is why they are stored as at least 1. SettleReturns clears whichever has come due, and
 * NextReturnMs gives the earliest due time so a caller knows when to call it.
 */
#include "emulator/daemon/world.h"

#include <algorithm>

#include "emulator/daemon/fingerprint_sensor.h"

namespace drivesim {

Drive* World::FindById(int id) {
  for (Drive& drive : drives) {
    if (drive.id == id) return &drive;
  }
  return nullptr;
}

Drive* World::FindPresent(std::string_view symbol, std::int64_t now_ms) {
  for (Drive& drive : drives) {
    if (drive.symbol == symbol && IsPresent(drive, now_ms)) return &drive;
  }
  return nullptr;
}

bool World::IsPresent(const Drive& drive, std::int64_t now_ms) const {
  if (!drive.attached) return false;
  return drive.gone_since_ms == 0 || now_ms >= drive.gone_since_ms + reenumerate_delay_ms;
}

std::int64_t World::NextReturnMs() const {
  std::int64_t next = 0;
  const auto consider = [&next](std::int64_t when) {
    // The first candidate replaces the 0 that means none, and later ones keep the minimum: due
    // times of 5000 and 3000 give 3000.
    next = next == 0 ? when : std::min(next, when);
  };
  for (const Drive& drive : drives) {
    if (!drive.attached) continue;
    if (drive.finger_unlock_since_ms != 0) {
      consider(drive.finger_unlock_since_ms + kFingerUnlockReportMs);
    }
    if (drive.gone_since_ms != 0) consider(drive.gone_since_ms + reenumerate_delay_ms);
  }
  return next;
}

bool World::SettleReturns(std::int64_t now_ms) {
  bool changed = false;
  for (Drive& drive : drives) {
    if (drive.finger_unlock_since_ms != 0 &&
        now_ms >= drive.finger_unlock_since_ms + kFingerUnlockReportMs) {
      // Finishing the unlock sets gone_since_ms to now, so with a positive delay the check below
      // does not clear it in the same pass.
      FinishFingerUnlock(drive, now_ms);
      changed = true;
    }
    if (drive.gone_since_ms != 0 && IsPresent(drive, now_ms)) {
      drive.gone_since_ms = 0;
      changed = true;
    }
  }
  return changed;
}

bool World::StartFingerUnlock(Drive& drive, std::int64_t now_ms) {
  if (!drive.fp_unlock || !drive.password_set || !drive.locked || !IsPresent(drive, now_ms)) {
    return false;
  }
  if (drive.finger_unlock_since_ms == 0) {
    // Only the first match starts the clock; a later match while the unlock is pending keeps the
    // original start.
    drive.finger_unlock_since_ms = std::max<std::int64_t>(now_ms, 1);
  }
  return true;
}

void World::FinishFingerUnlock(Drive& drive, std::int64_t now_ms) {
  drive.finger_unlock_since_ms = 0;
  if (!drive.attached || !drive.locked) return;
  drive.locked = false;
  drive.pending_reply.clear();
  ResetSensorSession(drive);
  drive.gone_since_ms = std::max<std::int64_t>(now_ms, 1);
}

bool World::TakeFault(const std::string& entry) {
  const auto it = faults.find(entry);
  if (it == faults.end()) return false;
  if (it->second == kFailAlways) return true;
  // A count that reaches zero removes the entry. An armed count of 2 fails two calls, and the
  // third finds nothing.
  if (--it->second <= 0) faults.erase(it);
  return true;
}

}  // namespace drivesim
