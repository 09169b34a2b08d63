// CMainWnd: construction, the layout choice, set-up and the end of the window.
#include "client/shell/main_window.h"

#include <cstdlib>
#include <string>

#include "client/presentation/display_mode.h"
#include "client/presentation/language_choice.h"
#include "client/shell/trace.h"
#include "common/bridge/bridge_api.h"
#include "platform/message_loop.h"

namespace {

// Made on first use and destroyed at process exit, after every window.
BridgeApi* g_processBridge = nullptr;

// Registered with atexit by ProcessBridgeApi; the pointer is set back to null after the delete.
void DestroyProcessBridge() {
  delete g_processBridge;
  g_processBridge = nullptr;
}

}  // namespace

BridgeApi& ProcessBridgeApi() {
  // The bridge is made and bound only on the first call, and later calls return the same object;
  // whether the bind worked is asked later, through IsBound in SetupMainWindow.
  if (!g_processBridge) {
    g_processBridge = new BridgeApi();
    g_processBridge->BindBridgeLibrary();
    std::atexit(&DestroyProcessBridge);
  }
  return *g_processBridge;
}

// The bridge may be null here; Init then fills in the process-wide one, so a test can hand in its
// own.
CMainWnd::CMainWnd(BridgeApi* bridge, MainWindowOptions options) : options_(options) {
  drive_.bridgeApi = bridge;
  // Only a pointer to the count is kept, by default the process-wide one, so windows share
  // failures unless a test passes its own count.
  security_.unlockFailures = options_.unlockFailures;
}

CMainWnd::~CMainWnd() {
  // Threads that outlive the window see this and stop.
  shared_->closed.store(true);
  // With capacityRefreshOn at 0, CapacityRefreshWanted is false, so a refresh thread stops at its
  // next tick.
  shared_->capacityRefreshOn.store(0);
}

ui::CDuiString CMainWnd::GetSkinFile() {
  // Only Chinese gets its own layout; every other language uses main_device.xml.
  return presentation::GetUiLanguageCode() == presentation::kLangChinese ? u"main_device_zh.xml"
                                                                         : u"main_device.xml";
}

void CMainWnd::Init() {
  if (!drive_.bridgeApi) drive_.bridgeApi = &ProcessBridgeApi();
  // Set to this window here, and cleared in OnFinalMessage only while it still names this window.
  bridge()->notifyWnd.store(GetHWND());
  if (options_.watchDevices) {
    deviceEvents_ = std::make_unique<platform::DeviceEventWatcher>(GetHWND());
    // Without the watcher the window only misses arrivals and removals.
    if (!deviceEvents_->Start()) deviceEvents_.reset();
  }
  SetupMainWindow();
}

void CMainWnd::OnFinalMessage(ui::HWND hwnd) {
  shared_->closed.store(true);
  deviceEvents_.reset();
  // The display mode is saved once, at the end; a failed save is traced and the window still
  // closes.
  if (!presentation::SaveDisplayMode(presentation_.m_bDarkMode)) {
    shell::TraceLine("mode-file not-saved");
  }
  // Compared before clearing, so a handle that a later window set is left alone.
  if (bridge() && bridge()->notifyWnd.load() == hwnd) bridge()->notifyWnd.store(0);
  ui::WindowImplBase::OnFinalMessage(hwnd);
  // The quit ends the modal loop in main; delete this comes last, after every use of a member.
  platform::PostQuitMessage(0);
  delete this;
}

void CMainWnd::LookUpControls() {
// u## #name puts the u prefix on the stringized name, so each field is looked up under its own
// name, u"ContactList" and so on; a control the layout lacks leaves its field null.
#define ORLU_FIND(name, type) controls_.name = m_pm.FindControl<type>(u## #name);
  ORLU_FIND(ContactList, ui::CListUI)
  ORLU_FIND(find_device, ui::CControlUI)
  ORLU_FIND(TabMain, ui::CTabLayoutUI)
  ORLU_FIND(closebtn, ui::CControlUI)
  ORLU_FIND(DeviceName, ui::CLabelUI)
  ORLU_FIND(DeviceName_manager, ui::CLabelUI)
  ORLU_FIND(TotalSize_Manager, ui::CLabelUI)
  ORLU_FIND(UsedSize_Manager, ui::CLabelUI)
  ORLU_FIND(SurplusSize_Manager, ui::CLabelUI)
  ORLU_FIND(TotalSize, ui::CLabelUI)
  ORLU_FIND(UsedSize, ui::CLabelUI)
  ORLU_FIND(SurplusSize, ui::CLabelUI)
  ORLU_FIND(Decive_Ringer, ui::CControlUI)
  ORLU_FIND(Decive_Ringer_Info, ui::CControlUI)
  ORLU_FIND(warning_btn, ui::CControlUI)
  ORLU_FIND(login_edit, ui::CEditUI)
  ORLU_FIND(FP_login_edit, ui::CEditUI)
  ORLU_FIND(delete_confirm_btn, ui::CControlUI)
  ORLU_FIND(confirm_btn, ui::CControlUI)
  ORLU_FIND(btn_Checkconfirm, ui::CControlUI)
  ORLU_FIND(No_FindDevice, ui::CLabelUI)
  ORLU_FIND(login_btn, ui::CControlUI)
  ORLU_FIND(FP_login_btn, ui::CControlUI)
  ORLU_FIND(add_confirm_btn, ui::CControlUI)
  ORLU_FIND(lost_passwd_btn, ui::CControlUI)
  ORLU_FIND(FP_lost_passwd_btn, ui::CControlUI)
  ORLU_FIND(formattingback_btn, ui::CControlUI)
  ORLU_FIND(aboutbtn, ui::CControlUI)
  ORLU_FIND(login_tip, ui::CControlUI)
  ORLU_FIND(login_tip1, ui::CControlUI)
  ORLU_FIND(login_FP_tip, ui::CControlUI)
  ORLU_FIND(login_FP_tip1, ui::CControlUI)
  ORLU_FIND(forgetpwd_tip, ui::CControlUI)
  ORLU_FIND(title_safemode, ui::CControlUI)
  ORLU_FIND(disabled_window, ui::CControlUI)
#undef ORLU_FIND
}

void CMainWnd::SetupMainWindow() {
  LookUpControls();
  presentation_.m_bDarkMode = presentation::LoadDisplayMode();
  ApplyChrome();
  // The startup thread starts even when the library is unbound or no drive is found, since those
  // returns come after it.
  StartStartupThread();

  if (!bridge()->IsBound()) {
    ReportUnboundLibrary();
    return;
  }

  // Cleared before the listing, so no record from an earlier listing remains.
  drive_.driveRecords.clear();
  bridge()->ListProductDrives(drive_.driveRecords);
  if (drive_.driveRecords.empty()) {
    ShowPage(PAGE_DISCONNECTED);
    // noDrive is 1 with no drive; a normal start sets it to 0, and so does the refusal of more
    // than two drives.
    shared_->noDrive.store(1);
    return;
  }
  // Three or more drives are refused; only one or two are listed.
  if (drive_.driveRecords.size() > 2) {
    RefuseMultipleDrives(/*touchNoDrive=*/true);
    return;
  }
  shared_->noDrive.store(0);
  RebuildDeviceList();
  SelectFirstDeviceItem();
  if (drive_.multiDrive == 0) RefreshDriveState();

  fingerprint_.fingerList = GetFingerList(*bridge(), drive_.currentDriveIndex);
  CheckService();
}

void CMainWnd::ReportUnboundLibrary() {
  shell::TraceLine("bridge unbound");
  ShowPage(PAGE_DISCONNECTED);
  shared_->noDrive.store(1);
  ShowPopMessage(Text("OtherAlert_NoBridgeLibrary"), kPopModeOk);
}

void CMainWnd::RefuseMultipleDrives(bool touchNoDrive) {
  const ui::CDuiString text = Text("OtherAlert_NotSupportMultDisk");
  if (controls_.No_FindDevice) controls_.No_FindDevice->SetText(text);
  ShowPage(PAGE_DISCONNECTED);
  // Only a confirmed pop-up posts the quit with -1, which main returns through PendingQuit.
  if (ShowPopMessage(text, kPopModeOk) == kPopConfirmed) platform::PostQuitMessage(-1);
  if (touchNoDrive) shared_->noDrive.store(0);
}

// Skips a layout without ContactList and a list that is empty.
void CMainWnd::SelectFirstDeviceItem() {
  if (controls_.ContactList && controls_.ContactList->GetCount() > 0)
    controls_.ContactList->SelectItem(0);
}

void CMainWnd::EmptyDeviceList() {
  if (controls_.ContactList) controls_.ContactList->RemoveAll();
}

// Skips a null control, from a layout that lacks it.
void CMainWnd::EnableControl(ui::CControlUI* control, bool enable) {
  if (control) control->SetEnabled(enable);
}
