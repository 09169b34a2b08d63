// CMainWnd: the client's one window and the owner of its state. The class is
// declared here; its members are defined in the folders of the subsystems
// they belong to (client/shell for the spine: set-up, messages, device
// events, page routing, dispatch, capacity; client/popups for the pop-up).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/fingerprint/enrol_progress.h"
#include "client/presentation/page_dresser.h"
#include "client/presentation/pages.h"
#include "client/presentation/text_keys.h"
#include "common/bridge/custom_data_block.h"
#include "common/bridge/drive_record.h"
#include "platform/clock.h"
#include "platform/device_events.h"
#include "toolkit/ui.h"

class BridgeApi;

// Operations that make the drive re-enumerate (pendingOperation).
inline constexpr int kPendingNone = -1;
inline constexpr int kPendingPasswordSet = 1;
inline constexpr int kPendingPasswordRemoved = 2;
inline constexpr int kPendingErase = 3;
inline constexpr int kPendingUnlock = 4;

// What the window's worker threads share with it. The threads hold this, not
// the window, so a thread that outlives the window reads nothing freed.
struct WindowSharedState {
  std::atomic<int> noDrive{0};
  // An operation waits for the drive to re-enumerate (the erase, up to a
  // minute): time without a drive is then no reason to close.
  std::atomic<int> reenumerationWait{0};
  std::atomic<int> capacityRefreshOn{0};
  std::atomic<std::uint64_t> totalBytes{0};
  std::atomic<std::uint64_t> freeBytes{0};
  // Set when the window is gone; threads stop posting.
  std::atomic<bool> closed{false};
};

// The window's private messages (workers post them; the UI thread acts).
inline constexpr platform::UINT WM_CAPACITY_REFRESH = platform::WM_USER + 0x301;
inline constexpr platform::UINT WM_AUTO_EXIT = platform::WM_USER + 0x302;
// A second start of the client asks this one to come forward.
inline constexpr platform::UINT WM_SHOW_REQUEST = platform::WM_USER + 0x303;
// The home page shows a drive that may have been erased and left without a
// file system: look at it once the handler that showed the page is done.
inline constexpr platform::UINT WM_ERASED_DRIVE_CHECK = platform::WM_USER + 0x304;

// What tests change: the fixed waits of the window, and whether it watches
// the volumes itself.
struct MainWindowOptions {
  // Waits on the UI thread (the 1500 ms after an arrival).
  platform::Clock* uiClock = &platform::Clock::Real();
  // Waits of the window's threads (auto-exit watch, capacity refresh). It
  // must outlive those threads, which may outlive the window by a tick.
  platform::Clock* threadClock = &platform::Clock::Real();
  // Volumes coming and going reach the window as WM_DEVICECHANGE.
  bool watchDevices = true;
};

class CMainWnd : public ui::WindowImplBase {
 public:
  // `bridge`: the BridgeApi to use; null takes the process-wide one (made and
  // bound on first use).
  explicit CMainWnd(BridgeApi* bridge = nullptr, MainWindowOptions options = {});
  ~CMainWnd() override;

  // --- Window identity and life (start-up and shell) ---
  ui::CDuiString GetWindowClassName() const override { return u"ORLUSSD"; }
  ui::UINT GetClassStyle() const override { return 0x080B; }
  ui::CDuiString GetSkinFile() override;
  void Init() override;
  void OnFinalMessage(ui::HWND hwnd) override;

  // --- State and routing ---
  void SetupMainWindow();
  void RefreshDriveState();
  void ShowPage(int page);
  void ApplyChrome();
  void ToggleDisplayMode();
  int CurrentPage() const;

  // --- Drive list (one or two drives) ---
  int ListDrives();
  void RebuildDeviceList();
  ui::CControlUI* CreateDeviceItem();
  void ReadDriveCapacity(const char* letters);

  // --- Capacity display ---
  void RefreshCapacity();
  void StartCapacityRefresh();

  // --- Messages, keys and clicks ---
  ui::LRESULT OnCustomMessage(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
                              bool& handled) override;
  void Notify(ui::TNotifyUI& msg) override;
  ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
                             bool& handled) override;
  ui::LRESULT OnChar(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam, bool& handled) override;

  // --- Pop-up ---
  int ShowPopMessage(const ui::CDuiString& text, int mode, const ui::CDuiString& title = u"");
  // The text of a language key in the chosen language file.
  static ui::CDuiString Text(presentation::TextKey key);

  // --- Flows that belong to the security, fingerprint and update subsystems.
  void UnlockWithPassword();
  void UnlockWithPasswordFromFingerprintPage();
  void UpdatePasswordEdits();
  // Tab on the set and change pages: the next of the page's edits. False
  // where the page leaves Tab to the window's reading order.
  bool MovePasswordFocus();
  void ConfirmSetPassword();
  void ConfirmChangePassword();
  void ConfirmRemovePassword();
  void ConfirmCheckPassword();
  void OpenSecuritySettings();
  void OpenPasswordPage();
  void RefreshSecuritySwitches();
  void StartEraseAndFormatFlow();
  // The format of a drive an erase left without a file system: the question
  // (once per appearance of the drive when declined) and the run.
  void OnErasedDriveCheck();
  void StartFormatOfErasedDrive(const std::string& symbol);
  void SafeRemoval();
  void OnLoginReply(bool ok, ui::WPARAM tag);
  // WM_PASSWORD_WORKER from the set- and remove-password workers.
  void OnPasswordWorkerEvent(ui::WPARAM event);
  void StartFingerprintEnrolment();
  void CancelFingerprintEnrolment();
  void RebuildFingerprintRows();
  void OnFingerprintRowClick(ui::TNotifyUI& msg);
  void RenameSelectedFingerprints();
  void OnFingerprintVerifyEvent(ui::WPARAM event, ui::LPARAM value);
  void OnFingerprintEnrolEvent(ui::WPARAM event, ui::LPARAM value);
  // Starts the verification worker for the fingerprint unlock page.
  void StartFingerprintWatch();
  // A removal may be the re-enumeration of a drive a finger has just opened,
  // handled before the watch's report of the match: ends the watch and, when
  // it saw the match, starts the unlock's wait as the report would.
  void TakeFingerprintMatchBeforeRemoval();
  // After a delete: the rows again, or, with none left, fingerprint unlock off.
  void OnFingerprintDeleted();
  // The rename and delete of one row of "list_zhiwen".
  void RenameFingerprintRow(ui::CControlUI* row);
  void DeleteFingerprintRow(ui::CControlUI* row);
  void ShowMoreMenu(ui::POINT clientPoint);
  void OnMoreMenuClick(const ui::CDuiString& name);
  void OpenInformationLink(const ui::CDuiString& button);
  void StartInstallerDownload();
  void CheckService();

  // --- For tests and the trace ---
  BridgeApi* bridge() const { return bridgeApi; }
  WindowSharedState& shared() { return *shared_; }
  // For the window's threads, which must not hold the window itself.
  std::shared_ptr<WindowSharedState> sharedPtr() const { return shared_; }
  platform::Clock& threadClock() const { return *options_.threadClock; }
  platform::Clock& uiClock() const { return *options_.uiClock; }
  const std::vector<std::unique_ptr<DriveRecord>>& records() const { return driveRecords; }
  ui::CPaintManagerUI& manager() { return m_pm; }

  // Fields, grouped by subsystem (the names the flows use).

  // Drive state as the window sees it.
  std::vector<std::unique_ptr<DriveRecord>> driveRecords;
  BridgeApi* bridgeApi = nullptr;
  int currentDriveIndex = 0;
  int currentRecordPos = 0;
  int opticalDrive = 0;
  int multiDrive = 0;
  int pendingOperation = kPendingNone;
  int checkAction = 0;
  std::string modelName;
  // Where the device list was at the last removal (only with "ContactList").
  int rememberedRecordPos = 0;

  // Presentation.
  std::uint8_t m_bDarkMode = 0;

  // Fingerprints of the current drive, read at set-up and again by the
  // fingerprint pages.
  std::vector<FpListItem> fingerList;
  // The enrolment page's progress display lets every sixth update through.
  fingerprint::ProgressThrottle enrolProgress;

  // Update check results (filled by the update subsystem).
  std::u16string m_wstrDownloadUrl;
  std::string m_strDownloadMd5;
  std::string m_strNewVersion;
  int m_nNewVersion = 0;
  std::string m_strDownloadDir;

  // The settings menu while it is open, and its check marks between openings.
  ui::CMenuWnd* menuWnd = nullptr;
  ui::MenuCheckInfo menuCheckMap;

  // Controls looked up once by SetupMainWindow; null when the layout lacks one.
  struct Controls {
    ui::CListUI* ContactList = nullptr;
    ui::CControlUI* find_device = nullptr;
    ui::CTabLayoutUI* TabMain = nullptr;
    ui::CControlUI* closebtn = nullptr;
    ui::CLabelUI* DeviceName = nullptr;
    ui::CLabelUI* DeviceName_manager = nullptr;
    ui::CLabelUI* TotalSize_Manager = nullptr;
    ui::CLabelUI* UsedSize_Manager = nullptr;
    ui::CLabelUI* SurplusSize_Manager = nullptr;
    ui::CLabelUI* TotalSize = nullptr;
    ui::CLabelUI* UsedSize = nullptr;
    ui::CLabelUI* SurplusSize = nullptr;
    ui::CControlUI* Decive_Ringer = nullptr;
    ui::CControlUI* Decive_Ringer_Info = nullptr;
    ui::CControlUI* warning_btn = nullptr;
    ui::CEditUI* login_edit = nullptr;
    ui::CEditUI* FP_login_edit = nullptr;
    ui::CControlUI* delete_confirm_btn = nullptr;
    ui::CControlUI* confirm_btn = nullptr;
    ui::CControlUI* btn_Checkconfirm = nullptr;
    ui::CLabelUI* No_FindDevice = nullptr;
    ui::CControlUI* login_btn = nullptr;
    ui::CControlUI* FP_login_btn = nullptr;
    ui::CControlUI* add_confirm_btn = nullptr;
    ui::CControlUI* lost_passwd_btn = nullptr;
    ui::CControlUI* FP_lost_passwd_btn = nullptr;
    ui::CControlUI* formattingback_btn = nullptr;
    ui::CControlUI* aboutbtn = nullptr;
    ui::CControlUI* login_tip = nullptr;
    ui::CControlUI* login_tip1 = nullptr;
    ui::CControlUI* login_FP_tip = nullptr;
    ui::CControlUI* login_FP_tip1 = nullptr;
    ui::CControlUI* forgetpwd_tip = nullptr;
    ui::CControlUI* title_safemode = nullptr;
    ui::CControlUI* disabled_window = nullptr;
  } ctl;

 private:
  // Device events (WM_DEVICECHANGE).
  void OnDeviceArrival();
  void OnDeviceRemoval();
  void OnStateRecheckTimer();
  void OnFormatDone();
  // `left`: a FormatFailure, what the failed run left of the drive.
  void OnFormatFailed(ui::WPARAM left);
  // After a run that erased the drive but could not format it.
  void ReportErasedDriveNotFormatted();
  void QueueErasedDriveCheck();
  // Asks whether to format the erased drive named `symbol` and does it.
  void AskToFormatErasedDrive(presentation::TextKey question, const std::string& symbol);
  // A declined format is asked again once the drive has been away.
  void ForgetDeclinedFormatOfAbsentDrive();
  // The end of the erase run, either way.
  void EndEraseWait();
  // After a device came or went: the current drive's slot chosen again, then
  // its state read and its page shown.
  void FollowTheCurrentDrive();
  // The pause after an arrival in which the new volume mounts.
  void WaitForArrivedVolume();
  // A device came or went: what belongs to one drive (an enrolment, a
  // confirmation pop-up of a delete) must not go on with another.
  void EndDriveBoundFlows();
  // The refusal of more than two drives; `touchNoDrive` sets noDrive to 0.
  void RefuseMultipleDrives(bool touchNoDrive);
  void SelectFirstDeviceItem();
  void EmptyDeviceList();
  void LookUpControls();
  void StartStartupThread();
  void StartNoDriveWatch();
  void OnAutoExit();
  void EnableControl(ui::CControlUI* control, bool enable);
  // The library could not be bound: said once, then the disconnected page.
  void ReportUnboundLibrary();

  presentation::PageDresser dresser_{m_pm};
  MainWindowOptions options_;
  std::unique_ptr<platform::DeviceEventWatcher> deviceEvents_;
  std::shared_ptr<WindowSharedState> shared_ = std::make_shared<WindowSharedState>();
  // An Enter whose key-down already ran an action (its typed character must
  // not run one again).
  bool enterActed_ = false;
  // Counts the device arrivals and removals handled, so that a flow waiting
  // on the user can tell that the drive list changed meanwhile.
  unsigned driveListChanges_ = 0;
  // The drive an enrolment runs on: its save and its default name belong to
  // that drive, whatever slot it has by then.
  char enrolSymbol_[64] = {};
  // The drive the erase or the format of an erased drive runs on.
  std::string formatSymbol_;
  // The erased drive whose format the user declined while it stayed attached.
  std::string declinedFormatSymbol_;
  bool erasedDriveCheckQueued_ = false;
  // A check that came while a pop-up was up runs again once it closes.
  bool erasedDriveCheckDeferred_ = false;
  int popupDepth_ = 0;
};

// Whether the root of the first (at most seven) letters of a drive record is
// an optical drive's ("%s:\\", the drive-type test).
bool IsOpticalDriveLetters(const std::string& letters);

// The count of failed password unlocks in a row (process-wide, UI thread).
extern int unlockFailures;

// The process-wide BridgeApi of the client: made and bound on first use,
// destroyed at process exit.
BridgeApi& ProcessBridgeApi();
