// What the user's clicks, keys and typed characters lead to. The click table
// is data: a control name and the action it runs.
#include <initializer_list>
#include <string_view>
#include <unordered_map>

#include "client/shell/main_window.h"
#include "client/shell/trace.h"
#include "common/bridge/bridge_api.h"

// The click table. Defined in a member so that its actions may call the
// window's private members.
CMainWnd::ClickAction CMainWnd::ClickActionFor(std::u16string_view sender) {
  // Each row lists the control names that share one action, so the table holds one entry per
  // action rather than one per button.
  struct ClickRow {
    std::initializer_list<std::u16string_view> senders;
    ClickAction action;
  };
  // Built once, on the first call; the lookup map below is filled from these rows in this order.
  static const ClickRow kClickRows[] = {
      {{u"Btn_Encrypt", u"btn_Checkcancel", u"btn_manageFP_back"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.OpenSecuritySettings(); }},
      {{u"Btn_SafePwd_mode", u"Btn_SafePwd_mode_n", u"Btn_manage_setPwd", u"Btn_Safe_mode_main"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.OpenPasswordPage(); }},
      {{u"Btn_SafeFP_mode"},
       [](CMainWnd& w, ui::TNotifyUI&) {
         // The switch is not flipped here: the password check is asked for, carrying which action
         // it is for.
         w.AskPasswordCheck(CheckAction::kToggleFingerprintUnlock);
       }},
      {{u"btn_manage_fp"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.AskPasswordCheck(CheckAction::kManageFingerprints); }},
      {{u"btn_manager_changePwd", u"btn_manager_changePwd_n"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.ShowPage(PAGE_CHANGE_PWD); }},
      {{u"add_confirm_btn"}, [](CMainWnd& w, ui::TNotifyUI&) { w.ConfirmSetPassword(); }},
      {{u"confirm_btn"}, [](CMainWnd& w, ui::TNotifyUI&) { w.ConfirmChangePassword(); }},
      {{u"delete_confirm_btn"},
       [](CMainWnd& w, ui::TNotifyUI& msg) {
         // The delete button is disabled before the removal runs, so it takes no further clicks
         // until something enables it again.
         msg.pSender->SetEnabled(false);
         w.ConfirmRemovePassword();
       }},
      {{u"btn_Checkconfirm"}, [](CMainWnd& w, ui::TNotifyUI&) { w.ConfirmCheckPassword(); }},
      {{u"manageback_btn"}, [](CMainWnd& w, ui::TNotifyUI&) { w.ShowPage(PAGE_HOME); }},
      {{u"add_cancel_btn", u"btn_addPwd_back"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.ShowPage(PAGE_SECURITY_OFF); }},
      {{u"delete_cancel_btn", u"btn_delete_back", u"cancel_btn", u"btn_modify_back"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.ShowPage(PAGE_SECURITY_ON); }},
      {{u"login_btn"}, [](CMainWnd& w, ui::TNotifyUI&) { w.UnlockWithPassword(); }},
      {{u"FP_login_btn"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.UnlockWithPasswordFromFingerprintPage(); }},
      {{u"lost_passwd_btn", u"FP_lost_passwd_btn", u"warning_back_btn"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.ShowPage(PAGE_FORGOT); }},
      {{u"formatting_btn"},
       [](CMainWnd& w, ui::TNotifyUI&) {
         // Storing 0 in fpRunning ends the watch of the sensor, as ShowPage does when it leaves
         // the fingerprint unlock page; here it happens before the warning page is shown.
         w.bridge()->fpRunning.store(0);
         w.ShowPage(PAGE_WARNING);
       }},
      {{u"warning_btn"}, [](CMainWnd& w, ui::TNotifyUI&) { w.StartEraseAndFormatFlow(); }},
      {{u"manageback_Setting_btn", u"back_Setting_btn", u"warrantyback_Setting_btn",
        u"aboutback_Setting_btn", u"title_logo", u"back_Main_btn"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.RefreshDriveState(); }},
      {{u"aboutbtn"}, [](CMainWnd& w, ui::TNotifyUI& msg) { w.ShowMoreMenu(msg.ptMouse); }},
      {{u"Websit_btn", u"Register_btn", u"Message_btn_CA", u"Message_btn_US"},
       [](CMainWnd& w, ui::TNotifyUI& msg) { w.OpenInformationLink(msg.pSender->GetName()); }},
      {{u"readmore_btn"}, [](CMainWnd& w, ui::TNotifyUI&) { w.ShowPage(PAGE_MORE_INFO); }},
      {{u"moreInfo_back_btn"}, [](CMainWnd& w, ui::TNotifyUI&) { w.ShowPage(PAGE_ABOUT); }},
      {{u"Btn_Download"}, [](CMainWnd& w, ui::TNotifyUI&) { w.StartInstallerDownload(); }},
      {{u"safeRemove"}, [](CMainWnd& w, ui::TNotifyUI&) { w.SafeRemoval(); }},
      {{u"btn_AddFpback", u"btn_AddFpPass_done"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.ShowPage(PAGE_FP_MANAGE); }},
      {{u"btn_AddFP", u"btn_AddFP1", u"Btn_FPFail_cencel", u"FPfailback_Setting_btn"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.ShowPage(PAGE_FP_SETUP); }},
      {{u"FQAback_Setting_btn", u"btn_FAQ_Cancel"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.ShowPage(PAGE_FP_FAILED); }},
      {{u"btn_FpFail_FAQ"}, [](CMainWnd& w, ui::TNotifyUI&) { w.ShowPage(PAGE_FP_FAQ); }},
      {{u"btn_startAddFP", u"btn_AddFpPass_more"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.StartFingerprintEnrolment(); }},
      {{u"btn_cancel_AddFP", u"btn_Fpback"},
       [](CMainWnd& w, ui::TNotifyUI&) { w.CancelFingerprintEnrolment(); }},
      {{u"modify", u"save", u"btn_editcencel", u"delete"},
       [](CMainWnd& w, ui::TNotifyUI& msg) { w.OnFingerprintRowClick(msg); }},
  };

  // The function-local static runs this lambda only on the first call. The map is never freed and
  // lives for the whole process. Its keys view the string literals above, which have static
  // storage.
  static const auto* table = [] {
    auto* map = new std::unordered_map<std::u16string_view, ClickAction>();
    for (const ClickRow& row : kClickRows) {
      // emplace does not overwrite, so if one name appeared in two rows the first row's action
      // would win.
      for (std::u16string_view name : row.senders) map->emplace(name, row.action);
    }
    return map;
  }();
  // A name in no row yields a null action, which Notify tests before calling it.
  const auto row = table->find(sender);
  return row == table->end() ? nullptr : row->second;
}

namespace {

// Show-password boxes and the edits they unmask.
struct ShowPasswordRow {
  std::u16string_view box;
  std::u16string_view edit;
};
// Notify checks every row with no early break, so one box listed twice would unmask each of its
// edits.
const ShowPasswordRow kShowPasswordRows[] = {
    {u"btn_showpasswd", u"login_edit"},         {u"btn_showCheckpasswd", u"Check_edit"},
    {u"btn_FP_showpasswd", u"FP_login_edit"},   {u"btn_showpasswd_Del", u"delete_edit"},
    {u"btn_addshowpasswd1", u"add_first_edit"}, {u"btn_addshowpasswd2", u"add_sec_edit"},
    {u"btn_showpasswd1", u"modify_Old_edit"},   {u"btn_showpasswd2", u"modify_first_edit"},
    {u"btn_showpasswd3", u"modify_sec_edit"},
};

// False when nothing has focus; the comparison is by control name only.
bool IsFocused(ui::CPaintManagerUI& pm, std::u16string_view name) {
  ui::CControlUI* focus = pm.GetFocus();
  return focus && focus->GetName() == ui::CDuiString(std::u16string(name));
}

// A control that cannot be found counts as disabled, so Enter does nothing for it.
bool IsEnabledControl(ui::CPaintManagerUI& pm, std::u16string_view name) {
  ui::CControlUI* control = pm.FindControl(ui::CDuiString(std::u16string(name)));
  return control && control->IsEnabled();
}

}  // namespace

// Every branch falls through to the toolkit's own Notify at the end, except a selection change on
// btn_showpasswd.
void CMainWnd::Notify(ui::TNotifyUI& msg) {
  const ui::CDuiString& type = msg.sType;
  ui::CControlUI* sender = msg.pSender;
  // With no sender the name is empty, and no click row has an empty name, so such a click runs
  // nothing.
  const std::u16string name = sender ? std::u16string(sender->GetName().GetData()) : u"";

  if (type == u"link" && sender) {
    if (auto* text = dynamic_cast<ui::CTextUI*>(sender)) {
      if (ui::CDuiString* link = text->GetLinkContent(0)) OpenInformationLink(*link);
    }
  } else if (type == u"click") {
    if (ClickAction action = ClickActionFor(name)) action(*this, msg);
  } else if (type == u"textchanged") {
    UpdatePasswordEdits();
  } else if (type == u"itemclick" && name == u"DeviceItem" && sender) {
    // The item's tag is taken as its position in driveRecords. An out-of-range tag is still
    // stored, but the drive index keeps its old value and RefreshDriveState runs regardless;
    // RefreshCapacity range-checks the position again.
    drive_.currentRecordPos = static_cast<int>(sender->GetTag());
    if (drive_.currentRecordPos >= 0 &&
        drive_.currentRecordPos < static_cast<int>(drive_.driveRecords.size())) {
      drive_.currentDriveIndex =
          drive_.driveRecords[static_cast<std::size_t>(drive_.currentRecordPos)]->index;
    }
    RefreshDriveState();
  } else if (type == u"selectchanged" && sender) {
    if (auto* box = dynamic_cast<ui::COptionUI*>(sender)) {
      for (const ShowPasswordRow& row : kShowPasswordRows) {
        if (row.box != name) continue;
        if (auto* edit = m_pm.FindControl<ui::CEditUI>(ui::CDuiString(std::u16string(row.edit)))) {
          // A selected box turns password mode off, showing the text; clearing the box masks it
          // again.
          edit->SetPasswordMode(!box->IsSelected());
        }
      }
      if (name == u"btn_showpasswd") return;
    }
  }
  ui::WindowImplBase::Notify(msg);
}

ui::LRESULT CMainWnd::MessageHandler(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
                                     bool& handled) {
  if (msg != platform::WM_KEYDOWN) {
    return ui::WindowImplBase::MessageHandler(msg, wParam, lParam, handled);
  }
  // Tab on the pages with several password edits cycles through them; any
  // other Tab, and Shift+Tab, walks every control in reading order.
  const bool shift = (static_cast<unsigned>(lParam) & ui::kModShift) != 0;
  // MovePasswordFocus reports whether it moved the focus; only then is the key marked handled and
  // kept from the toolkit's own Tab walk.
  if (wParam == platform::VK_TAB && !shift && MovePasswordFocus()) {
    handled = true;
    return 1;
  }
  if (wParam == platform::VK_RETURN) {
    // Cleared on every Enter press, so a flag left from an earlier press cannot swallow this
    // press's character.
    enterActed_ = false;
    struct EnterRow {
      std::u16string_view edit;
      std::u16string_view button;
      void (CMainWnd::*action)();
    };
    // Checked in order; the first edit that has focus and whose button is enabled decides the
    // action. For example, Enter in login_edit with login_btn enabled runs UnlockWithPassword,
    // sets enterActed_, and the WM_CHAR 13 that follows only clears the flag.
    static const EnterRow kEnterRows[] = {
        {u"add_sec_edit", u"add_confirm_btn", &CMainWnd::ConfirmSetPassword},
        {u"add_Tip_edit", u"add_confirm_btn", &CMainWnd::ConfirmSetPassword},
        {u"modify_Old_edit", u"confirm_btn", &CMainWnd::ConfirmChangePassword},
        {u"modify_first_edit", u"confirm_btn", &CMainWnd::ConfirmChangePassword},
        {u"modify_sec_edit", u"confirm_btn", &CMainWnd::ConfirmChangePassword},
        {u"modify_Tip_edit", u"confirm_btn", &CMainWnd::ConfirmChangePassword},
        {u"login_edit", u"login_btn", &CMainWnd::UnlockWithPassword},
        {u"delete_edit", u"delete_confirm_btn", &CMainWnd::ConfirmRemovePassword},
        {u"Check_edit", u"btn_Checkconfirm", &CMainWnd::ConfirmCheckPassword},
        {u"FP_login_edit", u"FP_login_btn", &CMainWnd::UnlockWithPasswordFromFingerprintPage},
    };
    for (const EnterRow& row : kEnterRows) {
      if (IsFocused(m_pm, row.edit) && IsEnabledControl(m_pm, row.button)) {
        (this->*row.action)();
        // The action may have moved the focus on; one Enter runs one action,
        // and the character the same key types does not run it again.
        enterActed_ = true;
        break;
      }
    }
    // Runs on every Enter press, whether or not a row above matched.
    RenameSelectedFingerprints();
  }
  return ui::WindowImplBase::MessageHandler(msg, wParam, lParam, handled);
}

ui::LRESULT CMainWnd::OnChar(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam, bool& handled) {
  // 13 is the carriage return the Enter key types; a set flag means the key-down has already run
  // the action for this press.
  if (wParam == 13 && enterActed_) {
    enterActed_ = false;
  } else if (wParam == 13) {
    // When the key-down ran nothing, three edits get a second chance here; the other edits of the
    // Enter table do not. modify_sec_edit confirms without looking at whether confirm_btn is
    // enabled.
    if (IsFocused(m_pm, u"modify_sec_edit")) {
      ConfirmChangePassword();
    } else if (IsFocused(m_pm, u"login_edit") && IsEnabledControl(m_pm, u"login_btn")) {
      UnlockWithPassword();
    } else if (IsFocused(m_pm, u"FP_login_edit") && IsEnabledControl(m_pm, u"FP_login_btn")) {
      UnlockWithPasswordFromFingerprintPage();
    }
  }
  // The toolkit's OnChar is always called, so the focused edit still receives the character.
  return ui::WindowImplBase::OnChar(msg, wParam, lParam, handled);
}
