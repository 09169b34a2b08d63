/*
 * Implements the BridgeApi commands that act on one drive's security and disk state. Most of them
 * turn a drive slot into its symbol through CopySymbol, return a failure value when the library is
 * unbound or the slot yields no symbol, and then call one library entry. Passwords reach the
 * library through PasswordBuffer, as a 32-byte zero-padded copy that is wiped when the call
 * returns. The *Named variants take a symbol directly and give the library a private,
 * zero-terminated copy of it. Partition and format first ask the platform disk formatter for a
 * whole system disk, and use the library only when it finds none.
 */
#include <cstring>
#include <string>

#include "common/bridge/bridge_api.h"
#include "common/bridge/password_buffer.h"
#include "platform/disk_formatting.h"
#include "platform/secure_zero.h"

bool BridgeApi::SetPassword(const char* newPassword, int index) {
  SymbolBuffer symbol;
  if (!bound_ || !CopySymbol(index, symbol)) return false;
  // The library always receives all 32 bytes. A password longer than 31 characters is cut, and a
  // null password is sent as all zeros.
  PasswordBuffer password(newPassword);
  return entries_.AP_SetPwd(symbol, password.data()) != 0;
}

bool BridgeApi::ChangePassword(const char* currentPassword, const char* newPassword, int index) {
  SymbolBuffer symbol;
  if (!bound_ || !CopySymbol(index, symbol)) return false;
  PasswordBuffer current(currentPassword);
  PasswordBuffer next(newPassword);
  // The library takes both passwords as one 64-byte block: the current one in bytes 0–31 and the
  // new one in 32–63. The block is wiped after the call, whatever the result.
  unsigned char block[64];
  std::memcpy(block, current.data(), 32);
  std::memcpy(block + 32, next.data(), 32);
  bool ok = entries_.AP_ChangePwd(symbol, block) != 0;
  platform::SecureZero(block, sizeof block);
  return ok;
}

bool BridgeApi::Login(const char* password, int index) {
  SymbolBuffer symbol;
  if (!bound_ || !CopySymbol(index, symbol)) return false;
  PasswordBuffer buffer(password);
  return entries_.AP_Login(symbol, buffer.data(), 1) != 0;
}

void BridgeApi::ResetChip(int index) {
  SymbolBuffer symbol;
  if (!bound_ || !CopySymbol(index, symbol)) return;
  entries_.JMChipRstEx(symbol);
}

bool BridgeApi::ResetChipNamed(const SymbolBuffer& symbol) {
  // An empty symbol fails before any library call. Only kSymbolSize - 1 bytes are copied into a
  // zeroed buffer, so the copy stays terminated even when the source is not.
  if (!bound_ || symbol[0] == '\0') return false;
  SymbolBuffer copy = {};
  std::memcpy(copy, symbol, kSymbolSize - 1);
  return entries_.JMChipRstEx(copy) != 0;
}

int BridgeApi::SafeRemoveAll() {
  if (!bound_) return 0;
  bool ejectedAny = false;
  bool oneInUse = false;
  // Returns 1 only when at least one product drive was ejected and none returned a negative
  // result. With no product drives, or with one negative result among several ejections, it
  // returns 0.
  const int count = SymbolCount();
  for (int i = 0; i < count; ++i) {
    // Other devices of the bridge are the user's business, not ours.
    if (!IsProductDrive(i)) continue;
    SymbolBuffer symbol;
    CopySymbol(i, symbol);
    // A failing drive does not stop the loop, so every product drive still gets its own removal
    // attempt.
    if (entries_.JMSafeRemoveEx(symbol) < 0) {
      oneInUse = true;
    } else {
      ejectedAny = true;
    }
  }
  return ejectedAny && !oneInUse ? 1 : 0;
}

int BridgeApi::SetFingerprintUnlock(int on, int index) {
  SymbolBuffer symbol;
  if (!bound_ || !CopySymbol(index, symbol)) return -1;
  unsigned char status[32] = {};
  // Result values: -1 when the slot or the status query fails. 3 and 2 are returned for two status
  // patterns that stop the change before any control call. Otherwise the result is 1 when the
  // control entry returns 0, and 0 when it returns anything else.
  if (entries_.AP_GetSecurityStatus(symbol, 3, status) != 1) return -1;
  if (status[2] == 0xFF && status[1] == 0x55) return 3;
  bool recognised = status[2] == 0x00 || (status[2] == 0xFF && status[1] == 0xAA);
  if (!recognised) return 2;
  return entries_.AP_FingerPrintFunctControl(symbol, on) == 0 ? 1 : 0;
}

int BridgeApi::GetFingerprintUnlockState(int index) {
  SymbolBuffer symbol;
  if (!bound_ || !CopySymbol(index, symbol)) return -1;
  unsigned char status[8] = {};
  // Status byte 6 maps 1 to 0 and 0 to 1; any other value gives 2. The result is -1 when the slot
  // lookup or the query fails.
  if (entries_.AP_GetFingerprintStatus_VendorEx(symbol, status) != 1) return -1;
  if (status[6] == 1) return 0;
  if (status[6] == 0) return 1;
  return 2;
}

bool BridgeApi::EraseSecurityInfo(int index) {
  SymbolBuffer symbol;
  // Because of short-circuit evaluation, the named erase runs only when the object is bound and
  // the slot yields a symbol.
  return bound_ && CopySymbol(index, symbol) && EraseSecurityInfoNamed(symbol);
}

bool BridgeApi::EraseSecurityInfoNamed(const SymbolBuffer& symbol) {
  if (!bound_ || symbol[0] == '\0') return false;
  SymbolBuffer copy = {};
  std::memcpy(copy, symbol, kSymbolSize - 1);
  return entries_.AP_EraseSecurityInfo(copy) != 0;
}

bool BridgeApi::EraseSecurityInfoSafeMode(int index) {
  SymbolBuffer symbol;
  if (!bound_ || !CopySymbol(index, symbol)) return false;
  return entries_.AP_EraseSecurityInfoSafeMode(symbol) != 0;
}

bool BridgeApi::PartitionDisk(int index) {
  SymbolBuffer symbol;
  if (!bound_ || !CopySymbol(index, symbol)) return false;
  return PartitionDiskNamed(symbol);
}

bool BridgeApi::FormatDisk(int index) {
  SymbolBuffer symbol;
  if (!bound_ || !CopySymbol(index, symbol)) return false;
  return FormatDiskNamed(symbol);
}

namespace {

// The disk of this system a drive symbol names, if any.
std::string SystemDiskNamed(platform::DiskFormatting& formatting,
                            const BridgeApi::SymbolBuffer& symbol) {
  // The symbol is cut at its first zero or at kSymbolSize, whichever comes first, so an
  // unterminated buffer is never read past its end. An empty string back means the platform found
  // no matching disk.
  return formatting.WholeDiskOf(std::string(symbol, strnlen(symbol, BridgeApi::kSymbolSize)),
                                kProductName);
}

}  // namespace

bool BridgeApi::PartitionDiskNamed(const SymbolBuffer& symbol) {
  if (!bound_ || symbol[0] == '\0') return false;
  // When the platform formatter knows the disk, its result is returned and the library is never
  // called. Only a library result of exactly 1 counts as success.
  if (const std::string disk = SystemDiskNamed(*diskFormatting_, symbol); !disk.empty())
    return diskFormatting_->PartitionWholeDisk(disk);
  SymbolBuffer copy = {};  // the library may write into what it is given
  std::memcpy(copy, symbol, kSymbolSize - 1);
  return entries_.AP_DiskPartition(copy, 0, 1) == 1;
}

bool BridgeApi::FormatDiskNamed(const SymbolBuffer& symbol) {
  if (!bound_ || symbol[0] == '\0') return false;
  // The platform path is given the file system name in lower case and the library path in its own
  // spelling; both use kModelName as the label.
  if (const std::string disk = SystemDiskNamed(*diskFormatting_, symbol); !disk.empty())
    return diskFormatting_->FormatOnlyPartition(disk, "exfat", kModelName);
  SymbolBuffer copy = {};
  std::memcpy(copy, symbol, kSymbolSize - 1);
  return entries_.AP_FormatDisk(copy, "exFAT", kModelName, 0, 1) == 1;
}
