/*
 * Gives the process its single failure count, made on first use.
 */
#include "client/security/unlock_failures.h"

namespace security {

UnlockFailureCount& UnlockFailureCount::ProcessWide() {
  static UnlockFailureCount count;
  return count;
}

}  // namespace security
