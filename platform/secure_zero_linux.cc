/*
 * Byte-range wipe through explicit_bzero; null or zero-size ranges are ignored.
 */
#include "platform/secure_zero.h"

#include <string.h>

namespace platform {

void SecureZero(void* data, std::size_t size) {
  if (data && size) ::explicit_bzero(data, size);
}

}  // namespace platform
