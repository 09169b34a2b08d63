// The service's own binding of the bridge library: only what the watcher
// needs. It lists the attached drives of the product into reduced records and
// reads their security state; it publishes nothing process-wide and calls
// only GetSDKVer, GetUsbIdList, JMGetDiskLetterEx, AP_GetProductInfo and
// AP_GetSecurityStatus.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/bridge/bridge_entries.h"

namespace platform {
class DynamicLibrary;
}

namespace svc {

// One attached drive of the product, as the service keeps it.
struct DriveRecord {
  int index = 0;            // slot in the symbol table
  std::string listingLine;  // "symbol\t << letters >>\n", at most 89 characters
  std::string letters;      // at most 25 characters
};

// The entries the service's binding resolves. The custom-data, volume-name and
// vendor fingerprint-status entries are left out; everything else is required
// except GetSDKVer and AP_EraseDisk.
#define ORLU_SERVICE_BRIDGE_ENTRIES(X)  \
  X(GetUsbIdList, true)                 \
  X(JMGetDiskLetterEx, true)            \
  X(AP_GetProductInfo, true)            \
  X(AP_GetSecurityStatus, true)         \
  X(AP_Login, true)                     \
  X(AP_SetPwd, true)                    \
  X(AP_ChangePwd, true)                 \
  X(AP_EraseSecurityInfo, true)         \
  X(AP_EraseSecurityInfoSafeMode, true) \
  X(JMChipRstEx, true)                  \
  X(AP_DiskPartition, true)             \
  X(AP_FormatDisk, true)                \
  X(JMSafeRemoveEx, true)               \
  X(AP_SendFingerprint, true)           \
  X(AP_ReceiveFingerprint, true)        \
  X(AP_FingerPrintFunctControl, true)   \
  X(GetSDKVer, false)                   \
  X(GetDriveList, true)                 \
  X(JMChipRst, true)                    \
  X(JMGetDiskLetter, true)              \
  X(JMGetUsbId, true)                   \
  X(JMSafeRemove, true)                 \
  X(AP_CreateHandle, true)              \
  X(AP_WriteCustomData, true)           \
  X(AP_ReadCustomData, true)            \
  X(AP_GetDiskSize, true)               \
  X(AP_ModifyPartition, true)           \
  X(AP_EraseDisk, false)                \
  X(AP_CheckArea, true)                 \
  X(AP_ChangeLunNumber, true)           \
  X(AP_FingerPrintPowerControl, true)   \
  X(AP_GetFwVersion, true)              \
  X(AP_GetFingerprintStatus_SetupEx, true)

struct BridgeEntries {
#define ORLU_SERVICE_ENTRY_FIELD(name, required) name##_t name = nullptr;
  ORLU_SERVICE_BRIDGE_ENTRIES(ORLU_SERVICE_ENTRY_FIELD)
#undef ORLU_SERVICE_ENTRY_FIELD
};

class BridgeApi {
 public:
  static constexpr int kMaxSymbols = 256;
  static constexpr int kSymbolSize = 64;

  BridgeApi();
  ~BridgeApi();
  BridgeApi(const BridgeApi&) = delete;
  BridgeApi& operator=(const BridgeApi&) = delete;

  // Loads the library (the program's own folder first, then the library
  // search path) and resolves the entries. False leaves the object unbound
  // with errorText() set; an unbound object calls nothing.
  bool BindBridgeLibrary(const std::string& fileName = "libJMUsbDll.so");
  bool IsBound() const { return bound_; }
  const std::string& errorText() const { return errorText_; }

  // Asks the library's version once (answer unused); nothing when unbound.
  void QuerySdkVersion();

  // Replaces `records` with the attached drives of the product. 0 when the
  // library lists no device (or is unbound), else 1.
  int ListProductDrives(std::vector<DriveRecord>& records);
  // Security state number (kSecurity*) of the drive in slot `index`.
  int GetDriveSecurityState(int index);

 private:
  void CopySymbol(int index, char (&out)[kSymbolSize]) const;

  std::unique_ptr<platform::DynamicLibrary> library_;
  BridgeEntries entries_;
  bool bound_ = false;
  std::string errorText_;
  int symbolCount_ = 0;
  std::unique_ptr<char[]> symbols_;
};

}  // namespace svc
