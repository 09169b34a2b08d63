// The password unlock: page 5, and the password half of the fingerprint
// unlock page (18). The login itself runs on the login worker; its answer
// comes back as WM_LOGIN_OK / WM_LOGIN_FAILED with the page's tag.
#include "client/security/password_edits.h"
#include "client/shell/main_window.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"
#include "common/bridge/fp_workers.h"
#include "platform/text.h"

namespace {

// After this many failures in a row, every further one ejects the drives.
constexpr int kFailuresBeforeEjection = 10;

constexpr ui::WPARAM kTagUnlockPage = 0;
constexpr ui::WPARAM kTagFingerprintPage = 1;

struct UnlockControls {
  const char16_t* edit;
  const char16_t* button;
  const char16_t* forgotButton;
  const char16_t* hint;
  const char16_t* error;
};

constexpr UnlockControls kUnlockPage{u"login_edit", u"login_btn", u"lost_passwd_btn", u"login_tip",
                                     u"login_tip1"};
constexpr UnlockControls kFingerprintPage{u"FP_login_edit", u"FP_login_btn", u"FP_lost_passwd_btn",
                                          u"login_FP_tip", u"login_FP_tip1"};

const UnlockControls& ControlsFor(ui::WPARAM tag) {
  return tag == kTagFingerprintPage ? kFingerprintPage : kUnlockPage;
}

void SetEnabled(ui::CPaintManagerUI& pm, const char16_t* name, bool enabled) {
  if (ui::CControlUI* control = pm.FindControl(name)) control->SetEnabled(enabled);
}

void Hide(ui::CPaintManagerUI& pm, const char16_t* name) {
  if (ui::CControlUI* control = pm.FindControl(name)) control->SetVisible(false);
}

void ShowText(ui::CPaintManagerUI& pm, const char16_t* name, const ui::CDuiString& text) {
  if (ui::CControlUI* control = pm.FindControl(name)) {
    // Out and in again: the same line after a second wrong password is news
    // to a screen reader too.
    control->SetVisible(false);
    control->SetText(text);
    control->SetVisible(true);
  }
}

// Takes the password out of the page's edit for the login; false when there
// was nothing to send.
bool TakePasswordForLogin(ui::CPaintManagerUI& pm, const UnlockControls& page,
                          security::Secret& password) {
  auto* edit = pm.FindControl<ui::CEditUI>(page.edit);
  if (!edit) return false;
  if (edit->GetTextLength() == 0) {  // without a copy of the password
    edit->SetFocus();
    return false;
  }
  // Nothing may start a second login until this one has answered.
  SetEnabled(pm, page.button, false);
  SetEnabled(pm, page.forgotButton, false);
  password = security::ReadSecret(edit);
  // The worker has its own copy; the edit's goes now.
  security::WipeEdit(edit);
  return true;
}

}  // namespace

void CMainWnd::StartLogin(ui::WPARAM tag) {
  security::Secret password;
  if (!TakePasswordForLogin(m_pm, ControlsFor(tag), password)) return;
  if (tag == kTagUnlockPage) security_.pendingOperation = kPendingUnlock;
  bridge()->StartPasswordLogin(GetHWND(), password.c_str(), drive_.currentDriveIndex,
                               static_cast<int>(tag));
}

void CMainWnd::UnlockWithPassword() { StartLogin(kTagUnlockPage); }

void CMainWnd::UnlockWithPasswordFromFingerprintPage() {
  // A running fingerprint verification holds the worker lock the launch
  // waits for: ask it to end first.
  bridge()->fpRunning.store(0);
  StartLogin(kTagFingerprintPage);
}

void CMainWnd::OnLoginReply(bool ok, ui::WPARAM tag) {
  const UnlockControls& page = ControlsFor(tag);
  if (ok) {
    security_.unlockFailures->Reset();
    security_.pendingOperation = kPendingUnlock;
    Hide(m_pm, page.hint);
    Hide(m_pm, page.error);
    // The drive re-enumerates unlocked; the device events (or, at the
    // latest, the recheck) show the page for its new state.
    ShowPage(PAGE_WAIT);
    SetTimer(TIMER_STATE_RECHECK, 5000);
    bridge()->unlockSettling.store(1);
    return;
  }

  // A refused login does not make the drive re-enumerate: nothing is pending
  // any more, and a removal now is the drive going away.
  security_.pendingOperation = kPendingNone;
  if (tag == kTagFingerprintPage) {
    bridge()->fpRunning.store(1);
    StartVerifyWorker(*bridge(), drive_.currentDriveIndex);
  }
  const std::string hint = ReadPasswordHint(*bridge(), drive_.currentDriveIndex);
  ShowText(m_pm, page.hint, Text("Unlock_Err_Hint") + ui::CDuiString(platform::AnsiToWide(hint)));

  const int failuresBefore = security_.unlockFailures->RecordFailure();
  if (failuresBefore >= kFailuresBeforeEjection) {
    ShowPopMessage(Text("Unlock_Alert_ToManyCountContent"), kPopModeOk,
                   Text("Unlock_Alert_ToManyCountTitle"));
    security_.pendingOperation = kPendingNone;
    security::WipeEdit(m_pm.FindControl<ui::CEditUI>(kUnlockPage.edit));
    Hide(m_pm, kUnlockPage.hint);
    Hide(m_pm, kUnlockPage.error);
    if (bridge()->SafeRemoveAll() == 0)
      ShowPopMessage(Text("OtherAlert_FailedRemoveInUse"), kPopModeOk);
  } else {
    ShowText(m_pm, page.error, Text("Pwd_Err_PwdErr"));
  }

  if (auto* edit = m_pm.FindControl<ui::CEditUI>(page.edit)) {
    security::WipeEdit(edit);
    SetEnabled(m_pm, page.button, false);
    SetEnabled(m_pm, page.forgotButton, true);
  }
}

void CMainWnd::OnLoginOk(ui::WPARAM tag) {
  // The answer is not used; the drive is asked once all the same.
  bridge()->GetDriveSecurityState(drive_.currentDriveIndex);
  OnLoginReply(true, tag);
}
