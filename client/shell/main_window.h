// CMainWnd: the client's one window and the owner of its state. The class is
// declared here; its members are defined beside their topic, in files named
// main_window_<part>.cc in the topic's folder:
//   client/shell        main_window.cc (set-up and end), _message_table, _click_dispatch,
//                       _page_switch, _capacity, _startup_thread, _service
//   client/drive        _device_events, _drive_list
//   client/security     _unlock_page, _password_pages, _security_settings, _erase_pages,
//                       _erased_drive
//   client/fingerprint  _fingerprint_unlock_page, _fingerprint_list_page, _enrolment_pages
//   client/update       _download
//   client/popups       _pop_message, _more_menu, _information_pages
// Each topic keeps its state in a private struct below. Every flow reads the
// current drive (drive_); the device events end what waits on a drive
// (security_.pendingOperation), as the unlocks start it. Tests reach the state
// through CMainWndTestPeer (client/testing), never through public fields.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/fingerprint/enrol_progress.h"
#include "client/popups/pop_message.h"
#include "client/presentation/page_dresser.h"
#include "client/presentation/pages.h"
#include "client/presentation/text_keys.h"
#include "client/security/unlock_failures.h"
#include "client/shell/window_messages.h"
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

// What a right password on the check page leads to (checkAction).
enum class CheckAction : int {
  kNone = 0,
  // Fingerprint unlock switched off, or on (then the fingerprint pages).
  kToggleFingerprintUnlock = 1,
  // The fingerprint list.
  kManageFingerprints = 2,
};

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

// What tests change: the fixed waits of the window, whether it watches the
// volumes itself, and the count of failed unlocks it keeps.
struct MainWindowOptions {
  // Waits on the UI thread (the 1500 ms after an arrival).
  platform::Clock* uiClock = &platform::Clock::Real();
  // Waits of the window's threads (auto-exit watch, capacity refresh). It
  // must outlive those threads, which may outlive the window by a tick.
  platform::Clock* threadClock = &platform::Clock::Real();
  // Volumes coming and going reach the window as WM_DEVICECHANGE.
  bool watchDevices = true;
  // The process's count unless a test gives the window one of its own.
  security::UnlockFailureCount* unlockFailures = &security::UnlockFailureCount::ProcessWide();
};

class CMainWnd : public ui::WindowImplBase {
 public:
  // `bridge`: the BridgeApi to use; null takes the process-wide one (made and
  // bound on first use).
  explicit CMainWnd(BridgeApi* bridge = nullptr, MainWindowOptions options = {});
  ~CMainWnd() override;

  // --- Window identity and life (client/shell) ---
  ui::CDuiString GetWindowClassName() const override { return u"ORLUSSD"; }
  ui::UINT GetClassStyle() const override { return 0x080B; }
  ui::CDuiString GetSkinFile() override;
  void Init() override;
  void OnFinalMessage(ui::HWND hwnd) override;
  void SetupMainWindow();
  // The text of a language key in the chosen language file.
  static ui::CDuiString Text(presentation::TextKey key);

  // --- Messages, keys and clicks (client/shell) ---
  ui::LRESULT OnCustomMessage(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
                              bool& handled) override;
  void Notify(ui::TNotifyUI& msg) override;
  ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
                             bool& handled) override;
  ui::LRESULT OnChar(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam, bool& handled) override;
  // One row of the message table: the message, its name in the trace, its
  // handler, and whether the message stops there (else the toolkit's own
  // handling follows).
  struct MessageRow {
    ui::UINT number;
    const char* name;
    void (*handle)(CMainWnd& window, ui::WPARAM wParam, ui::LPARAM lParam);
    bool marksHandled;
  };
  static std::span<const MessageRow> MessageTable();

  // --- Presentation: pages and display mode (client/shell) ---
  void ShowPage(int page);
  int CurrentPage() const;
  void ApplyChrome();
  void ToggleDisplayMode();

  // --- Drive selection and device events (client/drive) ---
  void RefreshDriveState();
  int ListDrives();
  void RebuildDeviceList();
  ui::CControlUI* CreateDeviceItem();
  void ReadDriveCapacity(const char* letters);
  const std::vector<std::unique_ptr<DriveRecord>>& records() const { return drive_.driveRecords; }

  // --- Capacity display (client/shell) ---
  void RefreshCapacity();
  void StartCapacityRefresh();

  // --- Security flows (client/security) ---
  void UnlockWithPassword();
  void UnlockWithPasswordFromFingerprintPage();
  void UpdatePasswordEdits();
  // Tab on the set and change pages: the next of the page's edits. False
  // where the page leaves Tab to the window's reading order.
  bool MovePasswordFocus();
  void ConfirmSetPassword();
  void ConfirmChangePassword();
  void ConfirmRemovePassword();
  // The check page, and what a right password on it leads to.
  void AskPasswordCheck(CheckAction action);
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

  // --- Fingerprints (client/fingerprint) ---
  // Whether the current drive opens with a finger.
  bool FingerprintUnlockIsOn();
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

  // --- Update and download (client/update) ---
  void StartInstallerDownload();
  // Copies what the update checks found into the update fields.
  void SyncUpdateFields();
  // Asks for the destination folder into m_strDownloadDir: 1 when one was chosen.
  int ChooseDownloadFolder();
  // WM_DOWNLOAD_FINISHED: `saved` 1 when the verified installer was saved,
  // `heldOff` 1 when the thread held off the no-drive count.
  void OnInstallerDownloadFinished(ui::WPARAM saved, ui::LPARAM heldOff);

  // --- Pop-ups, menu and information pages (client/popups) ---
  PopResult ShowPopMessage(const ui::CDuiString& text, PopMode mode,
                           const ui::CDuiString& title = u"");
  void ShowMoreMenu(ui::POINT clientPoint);
  void OnMoreMenuClick(const ui::CDuiString& name);
  void OpenInformationLink(const ui::CDuiString& button);

  // --- Service supervision (client/shell) ---
  void CheckService();

  // --- For the topics' helpers, the threads and the trace ---
  BridgeApi* bridge() const { return drive_.bridgeApi; }
  WindowSharedState& shared() { return *shared_; }
  // For the window's threads, which must not hold the window itself.
  std::shared_ptr<WindowSharedState> sharedPtr() const { return shared_; }
  platform::Clock& threadClock() const { return *options_.threadClock; }
  platform::Clock& uiClock() const { return *options_.uiClock; }
  ui::CPaintManagerUI& manager() { return m_pm; }

 private:
  friend class CMainWndTestPeer;

  // --- Spine (client/shell) ---
  void LookUpControls();
  void StartStartupThread();
  void StartNoDriveWatch();
  void OnAutoExit();
  void EnableControl(ui::CControlUI* control, bool enable);
  // The library could not be bound: said once, then the disconnected page.
  void ReportUnboundLibrary();
  // The click table's action for a control name; null for none.
  using ClickAction = void (*)(CMainWnd& window, ui::TNotifyUI& msg);
  static ClickAction ClickActionFor(std::u16string_view sender);

  // --- Drive selection and device events (client/drive) ---
  void OnDeviceArrival();
  void OnDeviceRemoval();
  void OnStateRecheckTimer();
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

  // --- Security flows (client/security) ---
  // The login of the unlock page (tag 0) or the fingerprint unlock page (1).
  void StartLogin(ui::WPARAM tag);
  void OnLoginOk(ui::WPARAM tag);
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

  // --- Fingerprints (client/fingerprint) ---
  // A finger opened the drive: the wait for it to come back open.
  void BeginFingerprintUnlock();

  // --- Pop-ups and menu (client/popups) ---
  // Sets an entry's check in the open menu and in the map the next menu
  // starts from.
  void SetMenuCheck(const char16_t* name, bool checked);

  // Drive selection and device events: the listed drives and the current one.
  struct DriveSelection {
    BridgeApi* bridgeApi = nullptr;
    std::vector<std::unique_ptr<DriveRecord>> driveRecords;
    int currentDriveIndex = 0;
    int currentRecordPos = 0;
    int opticalDrive = 0;
    int multiDrive = 0;
    std::string modelName;
    // Where the device list was at the last removal (only with "ContactList").
    int rememberedRecordPos = 0;
    // Counts the device arrivals and removals handled, so that a flow waiting
    // on the user can tell that the drive list changed meanwhile.
    unsigned driveListChanges = 0;
  } drive_;

  // Security flows: the operation the drive re-enumerates for, the password
  // check's follow-up, and the erase and the format of an erased drive.
  struct SecurityFlows {
    int pendingOperation = kPendingNone;
    CheckAction checkAction = CheckAction::kNone;
    // The count of failed unlocks in a row (process-wide; see the options).
    security::UnlockFailureCount* unlockFailures = nullptr;
    // The drive the erase or the format of an erased drive runs on.
    std::string formatSymbol;
    // The erased drive whose format the user declined while it stayed attached.
    std::string declinedFormatSymbol;
    bool erasedDriveCheckQueued = false;
    // A check that came while a pop-up was up runs again once it closes.
    bool erasedDriveCheckDeferred = false;
  } security_;

  // Fingerprints of the current drive (read at set-up and again by the
  // fingerprint pages) and the enrolment under way.
  struct Fingerprints {
    std::vector<FpListItem> fingerList;
    // The enrolment page's progress display lets every sixth update through.
    fingerprint::ProgressThrottle enrolProgress;
    // The drive an enrolment runs on: its save and its default name belong to
    // that drive, whatever slot it has by then.
    char enrolSymbol[64] = {};
  } fingerprint_;

  // Update and download: what the update checks found, and the folder chosen.
  struct UpdateFields {
    std::u16string m_wstrDownloadUrl;
    std::string m_strDownloadMd5;
    std::string m_strNewVersion;
    int m_nNewVersion = 0;
    std::string m_strDownloadDir;
  } update_;

  // Pop-ups and menu: the settings menu while it is open, its check marks
  // between openings, and how many pop-ups are up.
  struct PopupsAndMenu {
    ui::CMenuWnd* menuWnd = nullptr;
    ui::MenuCheckInfo menuCheckMap;
    int popupDepth = 0;
  } popups_;

  // Presentation: the display mode (1 = dark) and the page dresser.
  struct Presentation {
    explicit Presentation(ui::CPaintManagerUI& pm) : dresser(pm) {}
    std::uint8_t m_bDarkMode = 0;
    presentation::PageDresser dresser;
  } presentation_{m_pm};

  // Input: an Enter whose key-down already ran an action (its typed character
  // must not run one again).
  bool enterActed_ = false;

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
  } controls_;

  MainWindowOptions options_;
  std::unique_ptr<platform::DeviceEventWatcher> deviceEvents_;
  std::shared_ptr<WindowSharedState> shared_ = std::make_shared<WindowSharedState>();
};

// Whether the root of the first (at most seven) letters of a drive record is
// an optical drive's ("%s:\\", the drive-type test).
bool IsOpticalDriveLetters(const std::string& letters);

// The process-wide BridgeApi of the client: made and bound on first use,
// destroyed at process exit.
BridgeApi& ProcessBridgeApi();
