/*
 * Byte-range wipe through SecureZeroMemory; null or zero-size ranges are ignored.
 */
#include "platform/secure_zero.h"

#include "platform/win/windows_api.h"

namespace platform {

void SecureZero(void* data, std::size_t size) {
  if (data && size) ::SecureZeroMemory(data, size);
}

}  // namespace platform
