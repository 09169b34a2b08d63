// Setting, changing, removing and checking the drive password (pages 20, 21,
// 22 and 7), the edit rule all password edits follow, and Tab on the pages
// with several edits. Setting and removing end with a chip reset on a worker
// of their own; changing and checking are quick calls made here.
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "client/security/password_edits.h"
#include "client/security/security_messages.h"
#include "client/shell/main_window.h"
#include "client/shell/window_messages.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"
#include "common/bridge/fp_channel.h"
#include "common/passwords/password_rule.h"
#include "platform/message_loop.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace {

using security::ReadSecret;
using security::ReadText;
using security::Secret;
using security::WipeEdit;

ui::CEditUI* Edit(ui::CPaintManagerUI& pm, const char16_t* name) {
  return pm.FindControl<ui::CEditUI>(name);
}

void SetEnabled(ui::CPaintManagerUI& pm, const char16_t* name, bool enabled) {
  if (ui::CControlUI* control = pm.FindControl(name)) control->SetEnabled(enabled);
}

void ShowText(ui::CPaintManagerUI& pm, const char16_t* name, const ui::CDuiString& text) {
  if (ui::CControlUI* control = pm.FindControl(name)) {
    control->SetText(text);
    control->SetVisible(true);
  }
}

void Hide(ui::CPaintManagerUI& pm, const char16_t* name) {
  if (ui::CControlUI* control = pm.FindControl(name)) control->SetVisible(false);
}

void Focus(ui::CEditUI* edit) {
  if (edit) edit->SetFocus();
}

// Without a copy of the text: it is a password.
bool IsEmpty(ui::CEditUI* edit) { return !edit || edit->GetTextLength() == 0; }

// A new password typed twice, and its hint.
struct NewPassword {
  Secret password;
  std::u16string hint;
};

// Nothing when an edit is empty, the new password breaks the password rule
// or the two differ (the tip under the new password says which), or the
// hint gives the password away (anyone holding the drive can read the hint
// without unlocking it); the focus then goes where the fault is. Enter can
// get here with the confirm button off, so the rule is checked here, not
// left to the button.
std::optional<NewPassword> ReadNewPassword(CMainWnd& window, ui::CEditUI* first,
                                           ui::CEditUI* repeat, const char16_t* newPasswordTip,
                                           ui::CEditUI* hintEdit) {
  if (IsEmpty(first)) {
    Focus(first);
    return std::nullopt;
  }
  if (IsEmpty(repeat)) {
    Focus(repeat);
    return std::nullopt;
  }
  NewPassword next{ReadSecret(first), {}};
  if (password_rule::Check(next.password.str()) != password_rule::Fault::kNone) {
    ShowText(window.manager(), newPasswordTip, CMainWnd::Text("Pwd_Err_Rule"));
    Focus(first);
    return std::nullopt;
  }
  if (next.password.str() != ReadSecret(repeat).str()) {
    ShowText(window.manager(), newPasswordTip, CMainWnd::Text("Pwd_Err_NoSame"));
    Focus(repeat);
    return std::nullopt;
  }
  next.hint = ReadText(hintEdit);
  if (password_rule::HintRevealsPassword(next.hint, next.password.str())) {
    window.ShowPopMessage(CMainWnd::Text("Pwd_Err_HintHasPassword"), kPopModeOk);
    Focus(hintEdit);
    return std::nullopt;
  }
  return next;
}

// The finger-presence probe the drive gets before a password is checked; its
// answer is not used.
void ProbeSensor(BridgeApi& bridge, int driveIndex) {
  BridgeApi::SymbolBuffer symbol;
  if (bridge.CopySymbol(driveIndex, symbol)) FpIsFingerPresent(symbol);
}

// Checks a password without changing it: the drive takes the change only
// from its current password.
bool PasswordIsRight(BridgeApi& bridge, const Secret& password, int driveIndex) {
  return bridge.ChangePassword(password.c_str(), password.c_str(), driveIndex);
}

// The check of the remove and check pages: the edit's password, after the
// sensor probe, against the drive; the edit is wiped either way.
bool EditHoldsThePassword(BridgeApi& bridge, ui::CEditUI* edit, int driveIndex) {
  Secret password = ReadSecret(edit);
  ProbeSensor(bridge, driveIndex);
  const bool right = PasswordIsRight(bridge, password, driveIndex);
  WipeEdit(edit);
  return right;
}

// What a set or remove worker gets: its own copies, nothing of the window.
struct PasswordJob {
  BridgeApi* bridge = nullptr;
  platform::HWND reply = 0;
  int driveIndex = 0;
  Secret password;
  std::string hint;
};

void Post(platform::HWND reply, PasswordWorkerEvent event) {
  platform::PostMessage(reply, WM_PASSWORD_WORKER, static_cast<platform::WPARAM>(event), 0);
}

void SetPasswordWorker(const PasswordJob& job) {
  if (!job.bridge->SetPassword(job.password.c_str(), job.driveIndex)) {
    Post(job.reply, kPasswordSetRefused);
    return;
  }
  // A hint that cannot be written leaves the one the block held.
  WritePasswordHint(*job.bridge, job.hint, job.driveIndex);
  // Posted before the reset, so the window knows before the drive goes.
  Post(job.reply, kPasswordSetResetting);
  job.bridge->ResetChip(job.driveIndex);
  Post(job.reply, kPasswordSetEnded);
}

void RemovePasswordWorker(const PasswordJob& job) {
  if (!job.bridge->EraseSecurityInfoSafeMode(job.driveIndex)) {
    Post(job.reply, kPasswordRemoveRefused);
    return;
  }
  Post(job.reply, kPasswordRemovedResetting);
  job.bridge->ResetChip(job.driveIndex);
  Post(job.reply, kPasswordRemoveEnded);
}

void StartPasswordWorker(std::shared_ptr<PasswordJob> job, void (*body)(const PasswordJob&),
                         PasswordWorkerEvent ifNoThread) {
  const platform::HWND reply = job->reply;
  if (!platform::StartThread([job, body] { body(*job); })) Post(reply, ifNoThread);
}

// Edits under the edit rule, in the order they are visited, and the button
// each one enables.
struct RuleRow {
  const char16_t* edit;
  const char16_t* button;  // null: none
};
constexpr RuleRow kRuleRows[] = {
    {u"login_edit", u"login_btn"},           {u"FP_login_edit", u"FP_login_btn"},
    {u"add_first_edit", u"add_confirm_btn"}, {u"add_sec_edit", nullptr},
    {u"modify_Old_edit", nullptr},           {u"modify_first_edit", u"confirm_btn"},
    {u"modify_sec_edit", nullptr},           {u"Check_edit", u"btn_Checkconfirm"},
    {u"delete_edit", u"delete_confirm_btn"},
};
constexpr const char16_t* kHintEdits[] = {u"add_Tip_edit", u"modify_Tip_edit"};

// Tab order of the pages with several edits.
constexpr const char16_t* kSetPageTabOrder[] = {u"add_first_edit", u"add_sec_edit",
                                                u"add_Tip_edit"};
constexpr const char16_t* kChangePageTabOrder[] = {u"modify_Old_edit", u"modify_first_edit",
                                                   u"modify_sec_edit", u"modify_Tip_edit"};

}  // namespace

void CMainWnd::UpdatePasswordEdits() {
  for (const RuleRow& row : kRuleRows) {
    ui::CEditUI* edit = Edit(m_pm, row.edit);
    if (!edit) continue;
    security::ApplyPasswordRule(*edit, row.button ? m_pm.FindControl(row.button) : nullptr);
  }
  for (const char16_t* name : kHintEdits) {
    if (ui::CEditUI* edit = Edit(m_pm, name)) edit->SetMaxChar(security::kHintMaxChars);
  }
}

bool CMainWnd::MovePasswordFocus() {
  std::span<const char16_t* const> order;
  if (CurrentPage() == PAGE_SET_PWD) {
    order = kSetPageTabOrder;
  } else if (CurrentPage() == PAGE_CHANGE_PWD) {
    order = kChangePageTabOrder;
  } else {
    return false;
  }
  ui::CControlUI* focus = m_pm.GetFocus();
  std::optional<std::size_t> next;
  if (!focus) next = 0;  // nothing of the page focused: its first edit
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (focus && focus->GetName() == ui::CDuiString(order[i])) next = (i + 1) % order.size();
  }
  // From the page's other controls (reached with Shift+Tab) Tab follows the
  // window's reading order.
  if (!next) return false;
  m_pm.ShowFocusRing(true);
  Focus(Edit(m_pm, order[*next]));
  return true;
}

void CMainWnd::ConfirmSetPassword() {
  // An error of an earlier try would stand beside this one's.
  Hide(m_pm, u"add_noEqual_tip");
  ui::CEditUI* first = Edit(m_pm, u"add_first_edit");
  ui::CEditUI* repeat = Edit(m_pm, u"add_sec_edit");
  std::optional<NewPassword> next =
      ReadNewPassword(*this, first, repeat, u"add_noEqual_tip", Edit(m_pm, u"add_Tip_edit"));
  if (!next) return;

  SetEnabled(m_pm, u"add_confirm_btn", false);
  WipeEdit(first);
  WipeEdit(repeat);
  ShowPage(PAGE_WAIT);
  auto job = std::make_shared<PasswordJob>();
  job->bridge = bridge();
  job->reply = GetHWND();
  job->driveIndex = drive_.currentDriveIndex;
  job->password = std::move(next->password);
  job->hint = platform::WideToAnsi(next->hint);
  StartPasswordWorker(std::move(job), &SetPasswordWorker, kPasswordSetRefused);
}

void CMainWnd::ConfirmChangePassword() {
  Hide(m_pm, u"noEqual_tip");
  Hide(m_pm, u"oldPwdErro_tip");
  ui::CEditUI* currentEdit = Edit(m_pm, u"modify_Old_edit");
  ui::CEditUI* first = Edit(m_pm, u"modify_first_edit");
  ui::CEditUI* repeat = Edit(m_pm, u"modify_sec_edit");
  ui::CEditUI* hintEdit = Edit(m_pm, u"modify_Tip_edit");
  if (!currentEdit) return;

  if (!password_rule::LengthFits(static_cast<std::size_t>(currentEdit->GetTextLength()))) {
    ShowText(m_pm, u"oldPwdErro_tip", Text("Pwd_Err_Rule"));
    return Focus(currentEdit);
  }
  const std::optional<NewPassword> next =
      ReadNewPassword(*this, first, repeat, u"noEqual_tip", hintEdit);
  if (!next) return;

  Secret current = ReadSecret(currentEdit);
  ProbeSensor(*bridge(), drive_.currentDriveIndex);
  if (bridge()->ChangePassword(current.c_str(), next->password.c_str(), drive_.currentDriveIndex)) {
    WritePasswordHint(*bridge(), platform::WideToAnsi(next->hint), drive_.currentDriveIndex);
    WipeEdit(currentEdit);
    WipeEdit(first);
    WipeEdit(repeat);
    if (hintEdit) hintEdit->SetText(u"");
    ShowPage(PAGE_SECURITY_ON);
    ShowPopMessage(Text("Pwd_Modify_Success"), kPopModeOk);
    return;
  }
  if (m_pm.FindControl(u"erro_tip") && m_pm.FindControl(u"oldPwdErro_tip")) {
    ShowText(m_pm, u"oldPwdErro_tip", Text("Pwd_Err_PwdErr"));
  }
  Focus(currentEdit);
  WipeEdit(currentEdit);
}

void CMainWnd::ConfirmRemovePassword() {
  ui::CEditUI* edit = Edit(m_pm, u"delete_edit");
  if (IsEmpty(edit)) return Focus(edit);
  if (!EditHoldsThePassword(*bridge(), edit, drive_.currentDriveIndex)) {
    ShowText(m_pm, u"delete_erro_tip", Text("Pwd_Err_PwdErr"));
    return Focus(edit);
  }
  SetEnabled(m_pm, u"delete_confirm_btn", false);
  ShowPage(PAGE_WAIT);
  auto job = std::make_shared<PasswordJob>();
  job->bridge = bridge();
  job->reply = GetHWND();
  job->driveIndex = drive_.currentDriveIndex;
  StartPasswordWorker(std::move(job), &RemovePasswordWorker, kPasswordRemoveRefused);
}

void CMainWnd::AskPasswordCheck(CheckAction action) {
  security_.checkAction = action;
  // The switch reads the drive's fingerprint unlock once on the way (the
  // answer is read again once the password is confirmed).
  if (action == CheckAction::kToggleFingerprintUnlock) {
    bridge()->GetFingerprintUnlockState(drive_.currentDriveIndex);
  }
  ShowPage(PAGE_CHECK_PWD);
}

void CMainWnd::ConfirmCheckPassword() {
  ui::CEditUI* edit = Edit(m_pm, u"Check_edit");
  if (IsEmpty(edit)) return Focus(edit);
  if (!EditHoldsThePassword(*bridge(), edit, drive_.currentDriveIndex)) {
    ShowText(m_pm, u"Check_Errortip", Text("Pwd_Err_PwdErr"));
    return;
  }
  if (security_.checkAction == CheckAction::kToggleFingerprintUnlock) {
    if (FingerprintUnlockIsOn()) {
      bridge()->SetFingerprintUnlock(/*on=*/0, drive_.currentDriveIndex);
      RefreshSecuritySwitches();
      ShowPage(PAGE_SECURITY_ON);
    } else {
      bridge()->SetFingerprintUnlock(/*on=*/1, drive_.currentDriveIndex);
      RefreshSecuritySwitches();
      ShowPage(fingerprint_.fingerList.empty() ? PAGE_FP_SETUP : PAGE_FP_MANAGE);
    }
  } else if (security_.checkAction == CheckAction::kManageFingerprints) {
    ShowPage(PAGE_FP_MANAGE);
  }
}

void CMainWnd::OnPasswordWorkerEvent(ui::WPARAM event) {
  switch (static_cast<int>(event)) {
    case kPasswordSetResetting:
      security_.pendingOperation = kPendingPasswordSet;
      break;
    case kPasswordRemovedResetting:
      security_.pendingOperation = kPendingPasswordRemoved;
      break;
    case kPasswordSetEnded:
    case kPasswordRemoveEnded:
      SetEnabled(m_pm, event == kPasswordSetEnded ? u"add_confirm_btn" : u"delete_confirm_btn",
                 true);
      // A reset the drive ignored brings no device event: the recheck then
      // leaves the wait page for the page of the drive's state.
      SetTimer(TIMER_STATE_RECHECK, 5000);
      break;
    case kPasswordSetRefused:
    case kPasswordRemoveRefused: {
      const bool set = event == kPasswordSetRefused;
      SetEnabled(m_pm, set ? u"add_confirm_btn" : u"delete_confirm_btn", true);
      // Back to the settings page the change started from, unless the drive
      // has meanwhile led the window elsewhere.
      if (CurrentPage() == PAGE_WAIT) ShowPage(set ? PAGE_SECURITY_OFF : PAGE_SECURITY_ON);
      ShowPopMessage(Text("Pwd_Err_DriveRefused"), kPopModeOk);
      break;
    }
    default:
      break;
  }
}
