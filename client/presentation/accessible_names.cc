/*
 * Maps the names of icon-only controls to language keys through a fixed table, and gives the
 * toolkit's accessibility layer a name source built on it. For each control it looks up the
 * control's name, then the key's text in the language file chosen at that moment. Names not in the
 * table get an empty key and an empty accessible name. Several controls share one key, such as the
 * back and show-password buttons.
 */
#include "client/presentation/accessible_names.h"

#include <string_view>

#include "client/presentation/language_choice.h"
#include "client/presentation/language_text.h"
#include "client/presentation/text_keys.h"
#include "toolkit/accessibility.h"
#include "toolkit/control.h"

namespace presentation {

namespace {

struct NameRow {
  std::u16string_view control;
  TextKey key;
};

// Control names must match exactly, including case; a new icon-only button gets a name only once
// its row is added here.
constexpr NameRow kNames[] = {
    {u"safeRemove", "Acc_SafeRemove"},
    {u"aboutbtn", "Acc_Settings"},
    {u"minbtn", "Acc_Minimize"},
    {u"closebtn", "Acc_Close"},
    {u"title_logo", "Acc_Home"},
    {u"btn_FpFail_FAQ", "Acc_Help"},
    {u"modify", "Acc_Rename"},
    {u"delete", "Acc_Delete"},
    {u"btn_editcencel", "Btn_Cancel"},
    {u"Btn_Safe_mode_main", "Setting_Btn_SecurityMode"},
    {u"Btn_SafePwd_mode", "Setting_Btn_SecurityMode"},
    {u"Btn_SafePwd_mode_n", "Setting_Btn_SecurityMode"},
    {u"Btn_manage_setPwd", "Setting_Btn_SecurityMode"},
    {u"Btn_SafeFP_mode", "Setting_Btn_FpUnlock"},
    {u"btn_showpasswd", "Acc_ShowPassword"},
    {u"btn_showCheckpasswd", "Acc_ShowPassword"},
    {u"btn_FP_showpasswd", "Acc_ShowPassword"},
    {u"btn_showpasswd_Del", "Acc_ShowPassword"},
    {u"btn_addshowpasswd1", "Acc_ShowPassword"},
    {u"btn_addshowpasswd2", "Acc_ShowPassword"},
    {u"btn_showpasswd1", "Acc_ShowPassword"},
    {u"btn_showpasswd2", "Acc_ShowPassword"},
    {u"btn_showpasswd3", "Acc_ShowPassword"},
    {u"manageback_Setting_btn", "Acc_Back"},
    {u"btn_manageFP_back", "Acc_Back"},
    {u"back_Main_btn", "Acc_Back"},
    {u"aboutback_Setting_btn", "Acc_Back"},
    {u"warrantyback_Setting_btn", "Acc_Back"},
    {u"back_Setting_btn", "Acc_Back"},
    {u"moreInfo_back_btn", "Acc_Back"},
    {u"manageback_btn", "Acc_Back"},
    {u"btn_AddFpback", "Acc_Back"},
    {u"btn_Fpback", "Acc_Back"},
    {u"FPfailback_Setting_btn", "Acc_Back"},
    {u"FQAback_Setting_btn", "Acc_Back"},
    {u"btn_addPwd_back", "Acc_Back"},
    {u"btn_modify_back", "Acc_Back"},
    {u"btn_delete_back", "Acc_Back"},
};

}  // namespace

TextKey AccessibleNameKey(std::u16string_view controlName) {
  // The scan is linear and the first matching row wins.
  for (const NameRow& row : kNames)
    if (row.control == controlName) return row.key;
  return TextKey();
}

void InstallAccessibleNames() {
  toolkit::accessibility::SetNameSource([](const ui::CControlUI& control) -> ui::CDuiString {
    // The language file is read on every call, so a language chosen after installation still
    // applies.
    const TextKey key = AccessibleNameKey(control.GetName().view());
    // An unnamed control gets an empty name without the language file being read.
    if (key.empty()) return ui::CDuiString();
    return GetLanguageText(key, LanguageFile());
  });
}

}  // namespace presentation
