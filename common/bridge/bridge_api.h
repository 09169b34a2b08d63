// BridgeApi: the process-wide binding of the bridge chip library
// (libJMUsbDll.so) with the drive symbol table and the fields the drive
// workers share. Its members are spread over this folder by topic: binding,
// listing, security commands, login worker, erase and format.
//
// An unbound object (library missing, an entry missing) never calls an entry:
// every member then reports failure.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/bridge/bridge_entries.h"
#include "common/bridge/drive_record.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/win_types.h"

namespace platform {
class DiskFormatting;
class DynamicLibrary;
}

// Every entry of the library, resolved by name.
struct BridgeEntries {
#define ORLU_BRIDGE_ENTRY_FIELD(name, need) name##_t name = nullptr;
  ORLU_BRIDGE_ENTRIES(ORLU_BRIDGE_ENTRY_FIELD)
#undef ORLU_BRIDGE_ENTRY_FIELD
};

inline constexpr char kBridgeLibraryFile[] = "libJMUsbDll.so";
inline constexpr char kBridgeBindError[] = "Initalize the API entries fail!";

class BridgeApi {
 public:
  static constexpr int kMaxSymbols = 256;
  static constexpr int kSymbolSize = 64;
  using SymbolBuffer = char[kSymbolSize];

  BridgeApi();
  ~BridgeApi();
  BridgeApi(const BridgeApi&) = delete;
  BridgeApi& operator=(const BridgeApi&) = delete;

  // Loads the library from the program's own folder first, then the library
  // search path, resolves every entry and asks the library's version once.
  // False (an entry `user` needs is missing) leaves the object unbound with
  // errorText() set. The client's binding publishes the shared entries and
  // the default diagnostic sink; the service's publishes nothing
  // process-wide.
  bool BindBridgeLibrary(const std::string& fileName = kBridgeLibraryFile,
                         BridgeUser user = BridgeUser::kClient);
  // Binds an entry table resolved elsewhere (a test's fake library). The same
  // rules apply.
  bool BindEntries(const BridgeEntries& entries, BridgeUser user = BridgeUser::kClient);

  bool IsBound() const { return bound_; }
  const std::string& errorText() const { return errorText_; }
  const BridgeEntries& entries() const { return entries_; }

  // Time source of every wait the workers make; the real clock by default.
  void SetClock(platform::Clock& clock) { clock_ = &clock; }
  platform::Clock& clock() const { return *clock_; }

  // Where the partition and the format of a drive go when its symbol names a
  // disk of this system: the system's disk service by default (the library
  // would need raw access to the disk, which the user is not given). Any
  // other drive, an emulated one among them, is left to the library.
  void SetDiskFormatting(platform::DiskFormatting& formatting) { diskFormatting_ = &formatting; }

  // --- Drive symbol table (filled by every GetUsbIdList call) ---

  // Copies slot `index` into `out` (zeroed first). False for an index outside
  // the table.
  bool CopySymbol(int index, SymbolBuffer& out) const;
  // Count of the last GetUsbIdList call.
  int SymbolCount() const { return symbolCount_.load(); }
  // Calls GetUsbIdList into the table and stores its count (at most 256);
  // returns it. 0 when unbound.
  int RefreshSymbolTable();
  // Slot of the device named `symbol` in the last listing, or -1.
  int FindSymbol(const char* symbol) const;

  // --- Listing and state ---

  // Lists the attached devices and appends a record for each one whose
  // product name is "ORLU SSD". 0 when the library lists no device (the
  // records are then cleared), else 1.
  int ListProductDrives(std::vector<std::unique_ptr<DriveRecord>>& records);
  // kSecurity* number of the drive in slot `index`.
  int GetDriveSecurityState(int index);
  // The drive letters of the device named `symbol` (the first is its
  // volume's); empty when the library names none.
  std::string DriveLettersNamed(const SymbolBuffer& symbol);
  // Whether the device in slot `index` of the last listing is a drive of the
  // product.
  bool IsProductDrive(int index);
  // What the library tells of the volume of the device in slot `index`: no
  // letter named (nothing mounted, or not yet), a letter whose volume has no
  // file system it can read a name from, or a volume with one.
  enum class VolumeState { kNoLetter, kNoFileSystem, kFileSystem };
  VolumeState GetVolumeState(int index);

  // --- Security commands ---

  bool SetPassword(const char* newPassword, int index);
  // Also the password check: ChangePassword(p, p, d) succeeds only for the
  // drive's current password and changes nothing.
  bool ChangePassword(const char* currentPassword, const char* newPassword, int index);
  bool Login(const char* password, int index);
  void ResetChip(int index);
  // The reset of the device named `symbol`; true when the library says it
  // was done. The drive then drops off the bus and comes back.
  bool ResetChipNamed(const SymbolBuffer& symbol);
  // Ejects every listed drive of the product, each of them, and nothing
  // else: a busy one does not keep the others attached. 0 when none was
  // listed or one of them is in use (it stays attached), else 1.
  int SafeRemoveAll();
  // 1 switched, 0 refused by the drive, 2 state not recognised, 3 locked,
  // -1 state query failed.
  int SetFingerprintUnlock(int on, int index);
  // 0 on, 1 off, 2 other value, -1 query failed.
  int GetFingerprintUnlockState(int index);
  bool EraseSecurityInfo(int index);
  bool EraseSecurityInfoNamed(const SymbolBuffer& symbol);
  bool EraseSecurityInfoSafeMode(int index);
  bool PartitionDisk(int index);
  // exFAT, labelled with the model name.
  bool FormatDisk(int index);
  // The same two steps for the device named `symbol`, wherever the listing
  // puts it now: a device that re-enumerated may have changed slots.
  bool PartitionDiskNamed(const SymbolBuffer& symbol);
  bool FormatDiskNamed(const SymbolBuffer& symbol);
  // The erase's format: formats the device, then, where the system offers to
  // format a new partition itself, closes that prompt (looking for about ten
  // seconds). True when the format succeeded.
  bool FormatAndDismissPrompt(const SymbolBuffer& symbol);

  // Starts the login worker, which posts WM_LOGIN_OK or WM_LOGIN_FAILED with
  // wParam = tag to `replyWnd`. Returns at once.
  void StartPasswordLogin(platform::HWND replyWnd, const char* password, int index, int tag);

  // --- Fields shared with the workers ---

  // The main window; fingerprint workers post their events there.
  std::atomic<platform::HWND> notifyWnd{0};
  // The one lock of the system: launchers hold it while they hand parameters
  // to a new worker; the fingerprint enrolment and verification workers hold
  // it for their whole run.
  platform::Mutex workerMutex;

  // Parameters of the last worker launched, written under workerMutex. Each
  // worker also gets its own copy at launch (the login password only there,
  // so it never stays in this object).
  int driveIndex = 0;
  platform::HWND replyWnd = 0;
  int replyTag = 0;

  std::atomic<int> formatBusy{0};
  std::atomic<int> unlockSettling{0};
  std::atomic<int> fpRunning{0};
  // 1 from the verification worker's sight of a match (the drive then opens
  // itself and re-enumerates) until the window acts on it: on the report, or
  // on the removal when that comes first. Cleared when a new watch starts.
  std::atomic<int> fpUnlockMatched{0};

  // Handed from the enrolment worker to the save worker, with the symbol of
  // the drive enrolled on: the record goes to that drive's table.
  unsigned char enrolUserId = 0;
  std::unique_ptr<unsigned char[]> enrolData;
  SymbolBuffer enrolSymbol = {};

 private:
  // Forgets the entries and withdraws the process-wide pointers this object
  // published.
  void Unbind();

  std::unique_ptr<platform::DynamicLibrary> library_;
  BridgeEntries entries_;
  bool bound_ = false;
  bool publishedShared_ = false;
  std::string errorText_;
  platform::Clock* clock_;
  platform::DiskFormatting* diskFormatting_;

  // Guards the symbol table: the erase worker refills it while the UI thread
  // reads it.
  mutable platform::CriticalSection tableLock_;
  char symbols_[kMaxSymbols * kSymbolSize] = {};
  std::atomic<int> symbolCount_{0};
};
