// One attached drive of the product, as the listing found it.
#pragma once

#include <string>

// Security state numbers of a drive.
inline constexpr int kSecurityQueryFailed = -2;
inline constexpr int kSecurityUnknown = -1;
inline constexpr int kSecurityNoPassword = 1;
inline constexpr int kSecurityUnlocked = 2;
inline constexpr int kSecurityLocked = 3;

// The state a security-status answer stands for: `result` is what
// AP_GetSecurityStatus returned, `status` the 32 bytes it filled.
inline int SecurityStateFromStatus(int result, const unsigned char* status) {
  if (result != 1) return kSecurityQueryFailed;
  if (status[2] == 0x00) return kSecurityNoPassword;
  if (status[2] == 0xFF && status[1] == 0xAA) return kSecurityUnlocked;
  if (status[2] == 0xFF && status[1] == 0x55) return kSecurityLocked;
  return kSecurityUnknown;
}

// The only product name the listing accepts, and the model string used as the
// volume label.
inline constexpr char kProductName[] = "ORLU SSD";
inline constexpr char kModelName[] = "ORLU QX500";

struct DriveRecord {
  int index = 0;            // slot in BridgeApi's symbol table
  std::string listingLine;  // "symbol\t << letters >>\n", at most 89 characters
  std::string letters;      // drive letters; the first is the volume's
  bool separator = false;   // the symbol's next-to-last character is a backslash
  char symbol[64] = {};     // copy of the symbol, zero-padded
};
