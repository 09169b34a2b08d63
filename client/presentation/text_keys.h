// Every key the client looks up in section "Fields" of its language files.
// The one list: lookups take a TextKey, which is checked against it when the
// program is compiled, and the language files are checked against it by
// their tests.
#pragma once

#include <string_view>

namespace presentation {

inline constexpr std::string_view kTextKeys[] = {
    // Window and home page.
    "AppName_pwd", "Home_Btn_Setting", "Home_CapacityFree", "Home_CapacityUsed",
    "Home_ProductName_pwd",
    // Security settings.
    "Setting_Btn_ChangePwd", "Setting_Btn_Edit", "Setting_Btn_FpUnlock", "Setting_Btn_ManageFp",
    "Setting_Btn_SecurityMode", "Setting_ClickToEnable", "Setting_Note_Content_Disable",
    "Setting_Note_Content_Enable_pwd", "Setting_Title_Disable", "Setting_Title_Enable",
    // Unlocking.
    "Unlock_Alert_ToManyCountContent", "Unlock_Alert_ToManyCountTitle", "Unlock_Btn_ForgetPwd",
    "Unlock_Btn_Unlock", "Unlock_Err_Hint", "Unlock_FpTitle", "Unlock_PwdTitle", "Unlock_Title",
    // Passwords.
    "Pwd_Add_Placeholder_RePwd", "Pwd_Add_Title", "Pwd_Check_Title", "Pwd_Close_Content",
    "Pwd_Close_Title", "Pwd_Err_NoSame", "Pwd_Err_PwdErr", "Pwd_Err_Rule", "Pwd_Err_DriveRefused",
    "Pwd_Err_HintHasPassword", "Pwd_Modify_Placeholder_NewPwd", "Pwd_Modify_Placeholder_OldPwd",
    "Pwd_Modify_Placeholder_ReNewPwd", "Pwd_Modify_Success", "Pwd_Modify_Title",
    "Pwd_Placeholder_Hint", "Pwd_Placeholder_Pwd",
    // Forgotten password and formatting.
    "Forget_Content", "Forget_Note1", "Forget_Note2", "Forget_Note3", "Forget_Title",
    "Format_Content1", "Format_Content2", "Format_ErasedFormatAgain", "Format_ErasedReconnect",
    "Format_Faild", "Format_NotFormatted", "Format_Title",
    // Fingerprint list.
    "Fp_List_AlertDelete", "Fp_List_AlertDeleteLast", "Fp_List_AlertErrFpCountOverflow",
    "Fp_List_AlertRenameErr", "Fp_List_AlertSameName", "Fp_List_BtnAddFp", "Fp_List_SubTitle",
    "Fp_List_Title",
    // Fingerprint enrolment.
    "Fp_SetUp_BtnAddMore", "Fp_SetUp_BtnDone", "Fp_SetUp_BtnStart", "Fp_SetUp_CancelAlertContent",
    "Fp_SetUp_CancelAlertTitle", "Fp_SetUp_Failed", "Fp_SetUp_FailedNote1", "Fp_SetUp_FailedNote2",
    "Fp_SetUp_FailedNote3", "Fp_SetUp_FailedTitle", "Fp_SetUp_FinishContent1",
    "Fp_SetUp_FinishContent2", "Fp_SetUp_NoteChangePosition", "Fp_SetUp_NoteDown",
    "Fp_SetUp_NoteLift", "Fp_SetUp_NoteSensor", "Fp_SetUp_StartNote", "Fp_SetUp_SubTitle",
    "Fp_SetUp_Title",
    // General notes and alerts.
    "Other_DisConnect_Content_pwd", "Other_DisConnect_Title", "Other_Note", "Other_Notice",
    "OtherAlert_AutoExit", "OtherAlert_FailedRemoveInUse", "OtherAlert_FpDefaultName",
    "OtherAlert_NoBridgeLibrary", "OtherAlert_NoServer", "OtherAlert_NotSupportMultDisk",
    "OtherAlert_RemoveSafely",
    // Buttons.
    "Btn_Cancel", "Btn_Confirm", "Btn_Ok", "Btn_Save",
    // Settings menu and information pages.
    "More_AboutUs", "More_DarkMode", "More_NormalMode", "More_Version", "More_Warranty",
    "About_Btn_Copy", "About_Btn_Visit", "About_Email", "About_Title", "About_WebSite",
    "Warranty_Content1", "Warranty_Content2", "Warranty_Content3", "Warranty_Register",
    "Warranty_Title", "Version_Download", "Version_Download_Err_pwd", "Version_FoundNewVersion",
    "Version_Number", "Version_ReleaseDate", "Version_UpToDate",
    // Names of the icon-only controls on the accessibility bus.
    "Acc_Back", "Acc_Close", "Acc_Delete", "Acc_Help", "Acc_Home", "Acc_Minimize", "Acc_Rename",
    "Acc_SafeRemove", "Acc_Settings", "Acc_ShowPassword"};

consteval bool IsTextKey(std::string_view key) {
  for (std::string_view known : kTextKeys) {
    if (known == key) return true;
  }
  return false;
}

// A key of kTextKeys, or none. Made from a string literal only; a literal
// that is not in the list does not compile.
class TextKey {
 public:
  constexpr TextKey() = default;
  consteval TextKey(const char* key) : key_(key) {
    // Thrown while compiling, this makes the call no constant: an error.
    if (!IsTextKey(key_)) throw "not a key of kTextKeys";
  }
  constexpr std::string_view view() const { return key_; }
  constexpr bool empty() const { return key_.empty(); }
  constexpr operator std::string_view() const { return key_; }

 private:
  std::string_view key_;
};

}  // namespace presentation
