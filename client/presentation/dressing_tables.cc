/*
 * Holds the fixed data behind page dressing: a definition for each Style, one table of control
 * rows per page, and the window chrome's control names and rows. Each table is built on first use
 * in a function-local static and then handed out by const reference, so every caller shares one
 * unchanging copy. A row names one or more controls and gives them a language key, styles whose
 * definitions add looks and actions, looks and actions of its own, and an optional drive
 * condition. DefinitionOf and PageTableOf are the lookups that turn a Style or a page number into
 * this data.
 */
#include "client/presentation/dressing_tables.h"

#include <array>
#include <cstdlib>
#include <map>

namespace presentation {
namespace {

using P = Property;
using A = Action;
using S = Style;

// The variant alternative follows the argument type: Color stores the uint32_t ARGB word and Image
// stores the string_view. Image only ever receives string literals here, so each view points at
// static storage and stays valid for the whole run.
LookValue Color(std::uint32_t argb) { return LookValue(argb); }
LookValue Image(std::string_view description) { return LookValue(description); }

// Both sets a value for each mode. DarkOnly leaves the normal side empty and NormalOnly the dark
// side, so in the empty mode the layout's own value stays; for example, DarkOnly(kPushedImage, …)
// changes a button's pushed image in the dark mode only.
Look Both(Property property, LookValue normal, LookValue dark) { return {property, normal, dark}; }
Look DarkOnly(Property property, LookValue dark) { return {property, std::nullopt, dark}; }
Look NormalOnly(Property property, LookValue normal) { return {property, normal, std::nullopt}; }

// Titles are drawn in opaque white in the dark mode: the palette's value for
// them (#26FFFFFF) only works on renderers that ignore a text colour's alpha
// and would leave them at 15 % opacity here.
constexpr std::uint32_t kTitleDark = 0xFFFFFFFF;

// Built on the first call and shared afterwards. The map has an entry for each of the 15 Style
// enumerators, which is what lets DefinitionOf use at() without a missing key. kShowPwd is the
// only style that carries an action (kUnselect), so every show-password button is reset to
// unselected whenever it is dressed. kPrimary to kPrimary4 differ only in how their image
// descriptions are written; kPrimary2's normal image is a bare file name with no corner.
const std::map<Style, StyleDefinition>& Styles() {
  static const std::map<Style, StyleDefinition> styles = {
      {S::kTitle, {{Both(P::kTextColor, Color(0xFF002F2F), Color(kTitleDark))}, {}}},
      {S::kBody, {{Both(P::kTextColor, Color(0xFF002F2F), Color(0xFFBABABA))}, {}}},
      {S::kPrimary,
       {{Both(P::kNormalImage, Image("file = 'btn_unlock.png' corner = '20,20,20,20'"),
              Image("file = 'btnSave_black.png' corner = '20,20,20,20'")),
         DarkOnly(P::kPushedImage,
                  Image("file = 'btnSave_black_push.png' corner = '20,20,20,20'"))},
        {}}},
      {S::kPrimary2,
       {{Both(P::kNormalImage, Image("btn_unlock.png"),
              Image("file='btnSave_black.png' corner='20,20,20,20'")),
         DarkOnly(P::kPushedImage,
                  Image("file = 'btnSave_black_push.png' corner = '20,20,20,20'"))},
        {}}},
      {S::kPrimary3,
       {{Both(P::kNormalImage, Image("file = 'btn_unlock.png' corner = '20,20,20,20'"),
              Image("file='btnSave_black.png' corner='20,20,20,20'")),
         DarkOnly(P::kPushedImage,
                  Image("file = 'btnSave_black_push.png' corner = '20,20,20,20'"))},
        {}}},
      {S::kPrimary4,
       {{Both(P::kNormalImage, Image("file='btn_unlock.png' corner='20,20,20,20'"),
              Image("file='btnSave_black.png' corner='20,20,20,20'")),
         DarkOnly(P::kPushedImage,
                  Image("file = 'btnSave_black_push.png' corner = '20,20,20,20'"))},
        {}}},
      {S::kBtnText, {{Both(P::kTextColor, Color(0xFFFFFFFF), Color(0xFFBEBEBE))}, {}}},
      {S::kDisabled,
       {{Both(P::kDisabledImage, Image("file='btn_Enable.png' corner='20,20,20,20'"),
              Image("file='btnSaveDisable_black.png' corner='20,20,20,20'")),
         Both(P::kDisabledTextColor, Color(0xFFFFFFFF), Color(0xFFBEBEBE))},
        {}}},
      {S::kSecondary,
       {{Both(P::kNormalImage, Image("btn_warning.png"),
              Image("file='btncancel_black.png' corner='20,20,20,20'")),
         Both(P::kTextColor, Color(0xFF000000), Color(0xFFBEBEBE))},
        {}}},
      {S::kBack, {{Both(P::kNormalImage, Image("back.png"), Image("back_black.png"))}, {}}},
      {S::kDot, {{Both(P::kBkImage, Image("managedot.png"), Image("managedot_black.png"))}, {}}},
      {S::kPwdEdit,
       {{Both(P::kTextColor, Color(0xFF000000), Color(0xFFFFFFFF)),
         Both(P::kBkColor, Color(0xFFFFFFFF), Color(0xFF2A2A2A)),
         Both(P::kNativeBkColor, Color(0xFFFFFFFF), Color(0xFF2A2A2A))},
        {}}},
      {S::kShowPwd,
       {{Both(P::kNormalImage, Image("btn_showpasswd.png"), Image("btn_showpasswd_black.png")),
         Both(P::kSelectedImage, Image("btn_hidepasswd.png"), Image("btn_hidepasswd_black.png"))},
        {A::kUnselect}}},
      {S::kLine, {{Both(P::kBkColor, Color(0xFFDBDEE2), Color(0xFF7B7B7B))}, {}}},
      {S::kPanel, {{Both(P::kBkColor, Color(0xFFFFFFFF), Color(0xFF2A2A2A))}, {}}},
  };
  // A reference to the static map, valid for the rest of the program.
  return styles;
}

// Shorthand for the common case of a background image that differs only by mode.
Look BkImage(std::string_view normal, std::string_view dark) {
  return Both(P::kBkImage, Image(normal), Image(dark));
}

// Shorthand for a text colour set in both modes, given as two ARGB words.
Look TextColor(std::uint32_t normal, std::uint32_t dark) {
  return Both(P::kTextColor, Color(normal), Color(dark));
}

// Shared by the edit buttons of the security-on page; their corner is '15,15,15,15', where the
// primary button styles use '20,20,20,20'.
const Look kEditNormal =
    Both(P::kNormalImage, Image("file = 'btnEdit_white.png' corner = '15,15,15,15'"),
         Image("file = 'btnEdit_black.png' corner = '15,15,15,15'"));

// Dark-only, so in the normal mode the edit buttons keep the layout's pushed image.
const Look kEditPushedDark =
    DarkOnly(P::kPushedImage, Image("file = 'btnEdit_black_push.png' corner = '15,15,15,15'"));

// The vector is sized kPageCount so that a page constant can index it directly. Each PageTable
// starts with no rows and selectBeforeDressing false, and any index not assigned below keeps that
// state. The brace form of a row fills controls, textKey, styles, looks and actions in that order.
// For example, {{"login_tip", "login_tip1"}, {}, {}, {}, {A::kHide}} only hides the two controls
// and sets no text.
std::vector<PageTable> BuildPages() {
  std::vector<PageTable> pages(kPageCount);

  // A row with a key and a style sets both the text and the style's looks; the logo row has no
  // key, so it only switches its image by mode.
  pages[PAGE_DISCONNECTED].rows = {
      {{"disconnected_text"}, "Other_DisConnect_Content_pwd", {S::kBody}},
      {{"disconnected_title"}, "Other_DisConnect_Title", {S::kTitle}},
      {{"disconnected_logo"}, {}, {}, {BkImage("disconnected.png", "disconnected_black.png")}},
  };

  // "UsedSize" gets a text but no style, so its colour stays the layout's in both modes. The
  // progress bar gets a background and a fore image for each mode.
  pages[PAGE_HOME].rows = {
      {{"DeviceName"}, "Home_ProductName_pwd", {S::kTitle}},
      {{"Btn_Encrypt"}, "Home_Btn_Setting", {S::kPrimary, S::kBtnText}},
      {{"TotalSize"}, "Home_CapacityUsed", {S::kBody}},
      {{"UsedSize"}, "Home_CapacityFree"},
      {{"slider_operator_size"},
       {},
       {},
       {BkImage("file='progress_bk.png' corner='10,0,10,0'",
                "file='progress_bk_black.png' corner='10,0,10,0'"),
        Both(P::kForeImage, Image("file='progress_fk1.png' corner='10,0,0,0'"),
             Image("file='progress_fk1_black.png' corner='10,0,0,0'"))}},
  };

  // The two conditional pairs below work as follows. On a drive with a sensor and finger unlock
  // off, manage_shownFp is hidden, manage_showFp is shown and Btn_SafeFP_mode gets option_close or
  // option_close_black. On a drive without a sensor, manage_showFp is hidden and manage_shownFp
  // shown, and neither Btn_SafeFP_mode row applies, so that switch keeps its earlier image. A row
  // listing two controls, such as the edit buttons, gives both the same text and looks.
  pages[PAGE_SECURITY_ON].rows = {
      {{"Manager_Locked_Title"}, "Setting_Title_Enable", {S::kTitle}},
      {{"Manager_Locked_note"}, "Other_Notice", {S::kTitle}},
      {{"Manager_Locked_TipText"}, "Setting_Note_Content_Enable_pwd", {S::kBody}},
      {{"Manager_safe_mode_n"}, "Setting_Btn_SecurityMode", {S::kBody}},
      {{"Manage_change_pwd_n"}, "Setting_Btn_ChangePwd", {S::kBody}},
      {{"btn_manager_changePwd_n"}, "Setting_Btn_Edit", {S::kBtnText}, {kEditPushedDark}},
      {{"Manager_safe_mode"}, "Setting_Btn_SecurityMode", {S::kBody}},
      {{"Manage_change_pwd"}, "Setting_Btn_ChangePwd", {S::kBody}},
      {{"btn_manager_changePwd", "btn_manage_fp"},
       "Setting_Btn_Edit",
       {S::kBtnText},
       {kEditNormal, kEditPushedDark}},
      {{"Manage_fp"}, "Setting_Btn_ManageFp", {S::kBody}},
      {{"Manager_Fp_mode"}, "Setting_Btn_FpUnlock", {S::kBody}},
      // Both switches of the fingerprint group are drawn from the drive: the
      // security mode is on on this page, fingerprint unlock as the drive says.
      {{"Btn_SafePwd_mode"},
       {},
       {},
       {Both(P::kNormalImage, Image("option_open.png"), Image("option_open.png"))}},
      {.controls = {"Btn_SafeFP_mode"},
       .looks = {Both(P::kNormalImage, Image("option_open.png"), Image("option_open.png"))},
       .when = DriveCondition::kFingerUnlockOn},
      {.controls = {"Btn_SafeFP_mode"},
       .looks = {Both(P::kNormalImage, Image("option_close.png"), Image("option_close_black.png"))},
       .when = DriveCondition::kFingerUnlockOff},
      {{"manageback_Setting_btn"}, {}, {S::kBack}},
      {{"Manager_Lockeddot_note"}, {}, {S::kDot}},
      {{"Manager_Locked_logo"}, {}, {}, {BkImage("manager.png", "manager_black.png")}},
      // The fingerprint group takes the place of the plain one on a drive
      // with a sensor.
      {.controls = {"manage_showFp"},
       .actions = {A::kHide},
       .when = DriveCondition::kWithoutSensor},
      {.controls = {"manage_shownFp"},
       .actions = {A::kShow},
       .when = DriveCondition::kWithoutSensor},
      {.controls = {"manage_shownFp"}, .actions = {A::kHide}, .when = DriveCondition::kWithSensor},
      {.controls = {"manage_showFp"}, .actions = {A::kShow}, .when = DriveCondition::kWithSensor},
  };

  // The list's selected and hot row colours equal the kPanel background (white, or 0xFF2A2A2A in
  // dark), so a selected or hovered row shows the panel's colour. manageFP_lable takes both the
  // kPanel colour and its own background image.
  pages[PAGE_FP_MANAGE].rows = {
      {{"btn_AddFP"}, "Fp_List_BtnAddFp", {S::kPrimary, S::kBtnText}},
      {{"manageFP_Tip1"}, "Fp_List_Title", {S::kTitle}},
      {{"manageFP_Tip2"}, "Fp_List_SubTitle", {S::kBody}},
      {{"list_zhiwen"},
       {},
       {},
       {Both(P::kItemSelectedBkColor, Color(0xFFFFFFFF), Color(0xFF2A2A2A)),
        Both(P::kItemHotBkColor, Color(0xFFFFFFFF), Color(0xFF2A2A2A))}},
      {{"btn_manageFP_back"}, {}, {S::kBack}},
      {{"manageFP_lable"}, {}, {S::kPanel}, {BkImage("bk_manageFP.png", "bk_manageFP_black1.png")}},
  };

  // The cancel button uses kSecondary, which sets its own text colour. The confirm button takes
  // kPrimary2 without kBtnText, so its text colour stays the layout's.
  pages[PAGE_WARNING].rows = {
      {{"warning_title"}, "Format_Title", {S::kTitle}},
      {{"warning_tip"}, "Format_Content1", {S::kBody}},
      {{"warning_text"}, "Format_Content2", {S::kTitle}},
      {{"warning_back_btn"}, "Btn_Cancel", {S::kSecondary}},
      {{"warning_btn"}, "Btn_Confirm", {S::kPrimary2}},
      {{"Warning_logo"}, {}, {}, {BkImage("warnning.png", "warnning_black.png")}},
  };

  // The unlock page keeps the layout's texts when the language file lacks
  // the unlock button's text, and is selected before it is dressed.
  pages[PAGE_UNLOCK_PWD].selectBeforeDressing = true;
  // Every text and hint on this page is gated: the forgot button on its own key, and the other
  // four rows on Unlock_Btn_Unlock. If the language file gives an empty text for
  // Unlock_Btn_Unlock, login_btn, both tips and the edit's placeholder keep the layout's texts.
  // login_btn starts disabled; kDisabled supplies its disabled image and text colour.
  pages[PAGE_UNLOCK_PWD].rows = {
      {.controls = {"lost_passwd_btn"},
       .textKey = "Unlock_Btn_ForgetPwd",
       .actions = {A::kEnable},
       .onlyIfKeyHasText = "Unlock_Btn_ForgetPwd"},
      {.controls = {"login_btn"},
       .textKey = "Unlock_Btn_Unlock",
       .styles = {S::kPrimary4, S::kBtnText, S::kDisabled},
       .actions = {A::kDisable},
       .onlyIfKeyHasText = "Unlock_Btn_Unlock"},
      {.controls = {"Unlock_Tip1"},
       .textKey = "Unlock_Title",
       .styles = {S::kTitle},
       .onlyIfKeyHasText = "Unlock_Btn_Unlock"},
      {.controls = {"Unlock_Tip2"},
       .textKey = "Unlock_PwdTitle",
       .styles = {S::kBody},
       .onlyIfKeyHasText = "Unlock_Btn_Unlock"},
      {.controls = {"login_edit"},
       .styles = {S::kPwdEdit},
       .actions = {A::kEmpty},
       .hintKey = "Pwd_Placeholder_Pwd",
       .onlyIfKeyHasText = "Unlock_Btn_Unlock"},
      {{"btn_showpasswd"}, {}, {S::kShowPwd}},
      {{"Locked_lable"}, {}, {S::kPanel}, {BkImage("unlock_bk.png", "unlock_bk_black1.png")}},
      {{"login_line"}, {}, {S::kLine}},
      {{"login_tip", "login_tip1"}, {}, {}, {}, {A::kHide}},
  };

  // The format button takes kPrimary3 without kBtnText. The three dots share one row, and
  // forgetpwd_1 is only hidden.
  pages[PAGE_FORGOT].rows = {
      {{"forget_Title"}, "Forget_Title", {S::kTitle}},
      {{"forgetpwd_tip1"}, "Forget_Note1", {S::kBody}},
      {{"forgetpwd_tip2"}, "Forget_Note2", {S::kBody}},
      {{"forgetpwd_tip3"}, "Forget_Note3", {S::kBody}},
      {{"Lock_text_DOWN"}, "Forget_Content", {S::kTitle}},
      {{"formatting_btn"}, "Btn_Confirm", {S::kPrimary3}},
      {{"back_Main_btn"}, {}, {S::kBack}},
      {{"Forget_logo"}, {}, {}, {BkImage("forget.png", "forget_black.png")}},
      {{"forgetpwd_dot_note1", "forgetpwd_dot_note2", "forgetpwd_dot_note3"}, {}, {S::kDot}},
      {{"forgetpwd_1"}, {}, {}, {}, {A::kHide}},
  };

  // The edit has no textKey, so only its hint is set and kEmpty clears whatever was typed. The
  // confirm button starts disabled and the error tip hidden.
  pages[PAGE_CHECK_PWD].rows = {
      {{"Check_Tip1"}, "Pwd_Check_Title", {S::kTitle}},
      {.controls = {"Check_edit"},
       .styles = {S::kPwdEdit},
       .actions = {A::kEmpty},
       .hintKey = "Pwd_Placeholder_Pwd"},
      {{"btn_Checkcancel"}, "Btn_Cancel", {S::kSecondary}},
      {{"btn_Checkconfirm"},
       "Btn_Confirm",
       {S::kPrimary2, S::kBtnText, S::kDisabled},
       {},
       {A::kDisable}},
      {{"btn_showCheckpasswd"}, {}, {S::kShowPwd}},
      {{"Check_lable"}, {}, {S::kPanel}, {BkImage("bk_check.png", "bk_check_black1.png")}},
      {{"Check_line"}, {}, {S::kLine}},
      {{"Check_Errortip"}, {}, {}, {}, {A::kHide}},
  };

  // Several plain text controls get a direct TextColor and no key, so their layout text stays
  // while their colour follows the mode.
  pages[PAGE_ABOUT].rows = {
      {{"About_tilte"}, "About_Title", {S::kTitle}},
      {{"Websit"}, "About_WebSite", {S::kTitle}},
      {{"Email"}, "About_Email", {S::kTitle}},
      {{"Websit_btn"}, "About_Btn_Visit", {S::kPrimary, S::kBtnText}},
      {{"Message_btn_US", "Message_btn_CA"}, "About_Btn_Copy", {S::kPrimary, S::kBtnText}},
      {{"Websit_text", "Message_US"}, {}, {}, {TextColor(0xFF999999, 0xFFBABABA)}},
      {{"Other", "OtherQues", "Message_CA"}, {}, {}, {TextColor(0xFF002F2F, 0xFFFFFFFF)}},
      {{"aboutback_Setting_btn"}, {}, {S::kBack}},
  };

  // Dots 2 and 3 also get a normal-only text colour, so in the dark mode their text colour stays
  // the layout's.
  pages[PAGE_WARRANTY].rows = {
      {{"Warranty"}, "Warranty_Title", {S::kTitle}},
      {{"Warranty_text1"}, "Warranty_Content1", {S::kBody}},
      {{"Warranty_text2"}, "Warranty_Content2", {S::kBody}},
      {{"Warranty_text3"}, "Warranty_Content3", {S::kBody}},
      {{"Register_btn"}, "Warranty_Register", {S::kPrimary, S::kBtnText}},
      {{"warranty_logo"}, {}, {}, {BkImage("warranty.png", "warranty_black.png")}},
      {{"warrantyback_Setting_btn"}, {}, {S::kBack}},
      {{"warranty_dot_note1"}, {}, {S::kDot}},
      {{"warranty_dot_note2", "warranty_dot_note3"},
       {},
       {S::kDot},
       {NormalOnly(P::kTextColor, Color(0xFF002F2F))}},
  };

  // The three text rules build their texts from the key and PageContext. For example, if
  // Version_Number read "Version", kVersionNumber would give "Version 1.1.0". kReleaseDate appends
  // ": " and the release date. Btn_Download takes kPrimary but sets its text colour directly
  // instead of through kBtnText.
  pages[PAGE_VERSION].rows = {
      {.controls = {"Version"},
       .textKey = "Version_Number",
       .styles = {S::kTitle},
       .textRule = TextRule::kVersionNumber},
      {.controls = {"Version_text"},
       .textKey = "Version_UpToDate",
       .styles = {S::kBody},
       .textRule = TextRule::kVersionStatus},
      {.controls = {"Release_Date"},
       .textKey = "Version_ReleaseDate",
       .looks = {TextColor(0xFF999999, 0xFF777777)},
       .textRule = TextRule::kReleaseDate},
      {{"Btn_Download"}, "Version_Download", {S::kPrimary}, {TextColor(0xFFFFFFFF, 0xFFBABABA)}},
      {{"Date_text"}, {}, {S::kBody}},
      {{"Version_logo"}, {}, {}, {BkImage("load.png", "load_black.png")}},
      {{"back_Setting_btn"}, {}, {S::kBack}},
      {{"version_dot_note1"}, {}, {S::kDot}},
  };

  // This row names the same control as kBackgroundControl. That background is set before a page's
  // rows, so on the wait page 0xFFFBFBFB (0xFF33332B dark) replaces 0xFFFAFAFA (0xFF121212).
  pages[PAGE_WAIT].rows = {
      {{"backgrund"}, {}, {}, {Both(P::kBkColor, Color(0xFFFBFBFB), Color(0xFF33332B))}},
  };

  // Only colours are set here; no text is set on this page.
  pages[PAGE_MORE_INFO].rows = {
      {{"main_back"}, {}, {}, {Both(P::kBkColor, Color(0xFFFFFFFF), Color(0xFF404041))}},
      {{"moreInfo_edit"}, {}, {}, {TextColor(0xFF002F2F, 0xFFFFFFFF)}},
  };

  // The security-mode switch always gets the closed image on this page.
  pages[PAGE_SECURITY_OFF].rows = {
      {{"Manager_Title"}, "Setting_Title_Disable", {S::kTitle}},
      {{"Manager_TipText"}, "Setting_ClickToEnable", {S::kBody}},
      {{"Manager_note"}, "Other_Note", {S::kTitle}},
      {{"Manager_Text"}, "Setting_Note_Content_Disable", {S::kBody}},
      {{"Manager_mode"}, "Setting_Btn_SecurityMode", {S::kTitle}},
      {{"manageback_btn"}, {}, {S::kBack}},
      {{"Btn_manage_setPwd"},
       {},
       {},
       {Both(P::kNormalImage, Image("option_close.png"), Image("option_close_black.png"))}},
      {{"Manager_dot_note"}, {}, {S::kDot}},
      {{"Manager_logo"}, {}, {}, {BkImage("manager.png", "manager_black.png")}},
  };

  // Each text row pairs a key with kTitle or kBody, and the start button takes the primary style
  // with button text colours.
  pages[PAGE_FP_SETUP].rows = {
      {{"AddFp_Title"}, "Fp_SetUp_Title", {S::kTitle}},
      {{"AddFp_TipText"}, "Fp_SetUp_SubTitle", {S::kBody}},
      {{"AddFp_note"}, "Other_Note", {S::kTitle}},
      {{"AddFp_Text"}, "Fp_SetUp_StartNote", {S::kBody}},
      {{"btn_startAddFP"}, "Fp_SetUp_BtnStart", {S::kPrimary, S::kBtnText}},
      {{"AddFp_logo"}, {}, {}, {BkImage("addFp.png", "addFp_black.png")}},
      {{"AddFp_dot_note"}, {}, {S::kDot}},
      {{"btn_AddFpback"}, {}, {S::kBack}},
  };

  // FPfail_process gets a direct text colour and no key.
  pages[PAGE_FP_ENROL].rows = {
      {{"AddFpi_Title"}, "Fp_SetUp_Title", {S::kTitle}},
      {{"AddFpi_TipText"}, "Fp_SetUp_NoteSensor", {S::kBody}},
      {{"btn_cancel_AddFP"}, "Btn_Cancel", {S::kPrimary, S::kBtnText}},
      {{"btn_Fpback"}, {}, {S::kBack}},
      {{"FPfail_process"}, {}, {}, {TextColor(0xFF000000, 0xFFBABABA)}},
  };

  // FPfail_Title gets a text but no style, so its colour stays the layout's.
  pages[PAGE_FP_FAILED].rows = {
      {{"FPfail_Title"}, "Fp_SetUp_Failed"},
      {{"FPfail_tip"}, "Fp_SetUp_Title", {S::kBody}},
      {{"FPfail_text"}, "Fp_SetUp_SubTitle", {S::kBody}},
      {{"Btn_FPFail_cencel"}, "Btn_Cancel", {S::kPrimary, S::kBtnText}},
      {{"btn_FpFail_FAQ"}, {}, {}, {BkImage("FQA.png", "FQA_black.png")}},
      {{"FPfailback_Setting_btn"}, {}, {S::kBack}},
  };

  // The three dots share one row and one kDot style.
  pages[PAGE_FP_FAQ].rows = {
      {{"FQA_Title"}, "Fp_SetUp_FailedTitle", {S::kTitle}},
      {{"FQA_text1"}, "Fp_SetUp_FailedNote1", {S::kBody}},
      {{"FQA_text2"}, "Fp_SetUp_FailedNote2", {S::kBody}},
      {{"FQA_text3"}, "Fp_SetUp_FailedNote3", {S::kBody}},
      {{"btn_FAQ_Cancel"}, "Btn_Cancel", {S::kPrimary, S::kBtnText}},
      {{"FQA_Manager_dot_note1", "FQA_Manager_dot_note2", "FQA_Manager_dot_note3"}, {}, {S::kDot}},
      {{"FQAback_Setting_btn"}, {}, {S::kBack}},
  };

  // FP_login_btn spells out disabled looks instead of taking kDisabled; its dark disabled text
  // colour is 0xFFBABABA, where kDisabled uses 0xFFBEBEBE. FP_Unlock_log uses the same image in
  // both modes.
  pages[PAGE_UNLOCK_FP].rows = {
      {{"FP_Unlock_Title"}, "Unlock_Title", {S::kTitle}},
      {{"FP_Unlock_Tip"}, "Unlock_FpTitle", {S::kBody}},
      {{"pwd_Unlock_Tip"}, "Unlock_PwdTitle", {S::kBody}},
      {{"FP_lost_passwd_btn"}, "Unlock_Btn_ForgetPwd", {}, {}, {A::kEnable}},
      {.controls = {"FP_login_edit"},
       .styles = {S::kPwdEdit},
       .actions = {A::kEmpty},
       .hintKey = "Pwd_Placeholder_Pwd"},
      {{"FP_login_btn"},
       "Unlock_Btn_Unlock",
       {S::kPrimary2, S::kBtnText},
       {Both(P::kDisabledImage, Image("file='btn_Enable.png' corner='20,20,20,20'"),
             Image("file='btnSaveDisable_black.png' corner='20,20,20,20'")),
        Both(P::kDisabledTextColor, Color(0xFFFFFFFF), Color(0xFFBABABA))},
       {A::kDisable}},
      {{"btn_FP_showpasswd"}, {}, {S::kShowPwd}},
      {{"FP_Unlock_log"},
       {},
       {},
       {Both(P::kBkImage, Image("FP_login.png"), Image("FP_login.png"))}},
      {{"FP_Locked_lable"}, {}, {S::kPanel}, {BkImage("unlock_bk.png", "unlock_bk_black1.png")}},
      {{"FpLogin_line"}, {}, {S::kLine}},
      {{"login_FP_tip", "login_FP_tip1"}, {}, {}, {}, {A::kHide}},
  };

  // Both buttons carry explicit looks and no styles. The add-more button sets its own text colour,
  // while the done button's text colour stays the layout's.
  pages[PAGE_FP_ADDED].rows = {
      {{"AddFpPass_title"}, "Fp_SetUp_Title", {S::kTitle}},
      {{"AddFpPass_tip"}, "Fp_SetUp_FinishContent1", {S::kBody}},
      {{"AddFpPass_text"}, "Fp_SetUp_FinishContent2", {S::kBody}},
      {{"btn_AddFpPass_more"},
       "Fp_SetUp_BtnAddMore",
       {},
       {Both(P::kNormalImage, Image("addmore.png"),
             Image("file = 'btncancel_black.png' corner = '20,20,20,20'")),
        TextColor(0xFF000000, 0xFFBEBEBE)}},
      {{"btn_AddFpPass_done"},
       "Fp_SetUp_BtnDone",
       {},
       {Both(P::kNormalImage, Image("btn_unlock.png"),
             Image("file = 'btnSave_black.png' corner = '20,20,20,20'")),
        DarkOnly(P::kPushedImage,
                 Image("file = 'btnSave_black_push.png' corner = '20,20,20,20'"))}},
  };

  // The shared shape of a password edit: kPwdEdit colours, kEmpty to clear it, and a placeholder
  // key. The row has no textKey, so only the hint is set.
  auto passwordEdit = [](std::string_view name, TextKey hint) {
    return ControlRow{
        .controls = {name}, .styles = {S::kPwdEdit}, .actions = {A::kEmpty}, .hintKey = hint};
  };

  // The save button starts disabled and both error tips hidden; the three lines share one kLine
  // row.
  pages[PAGE_SET_PWD].rows = {
      {{"add_Title"}, "Pwd_Add_Title", {S::kTitle}},
      passwordEdit("add_first_edit", "Pwd_Modify_Placeholder_NewPwd"),
      passwordEdit("add_sec_edit", "Pwd_Add_Placeholder_RePwd"),
      passwordEdit("add_Tip_edit", "Pwd_Placeholder_Hint"),
      {{"add_confirm_btn"},
       "Btn_Save",
       {S::kPrimary2, S::kBtnText, S::kDisabled},
       {},
       {A::kDisable}},
      {{"add_cancel_btn"}, "Btn_Cancel", {S::kSecondary}},
      {{"btn_addshowpasswd1", "btn_addshowpasswd2"}, {}, {S::kShowPwd}},
      {{"add_noEqual_tip", "add_erro_tip"}, {}, {}, {}, {A::kHide}},
      {{"btn_addPwd_back"}, {}, {S::kBack}},
      {{"main_add"}, {}, {S::kPanel}, {BkImage("bk_add.png", "bk_add_black1.png")}},
      {{"add_line1", "add_line2", "add_line3"}, {}, {S::kLine}},
  };

  // The same layout as PAGE_SET_PWD with an extra old-password edit, a fourth line and a fourth
  // error tip.
  pages[PAGE_CHANGE_PWD].rows = {
      {{"modify_Title"}, "Pwd_Modify_Title", {S::kTitle}},
      passwordEdit("modify_Old_edit", "Pwd_Modify_Placeholder_OldPwd"),
      passwordEdit("modify_first_edit", "Pwd_Modify_Placeholder_NewPwd"),
      passwordEdit("modify_sec_edit", "Pwd_Modify_Placeholder_ReNewPwd"),
      passwordEdit("modify_Tip_edit", "Pwd_Placeholder_Hint"),
      {{"confirm_btn"}, "Btn_Save", {S::kPrimary2, S::kBtnText, S::kDisabled}, {}, {A::kDisable}},
      {{"cancel_btn"}, "Btn_Cancel", {S::kSecondary}},
      {{"btn_showpasswd1", "btn_showpasswd2", "btn_showpasswd3"}, {}, {S::kShowPwd}},
      {{"oldPwdErro_tip", "noEqual_tip", "erro_tip"}, {}, {}, {}, {A::kHide}},
      {{"btn_modify_back"}, {}, {S::kBack}},
      {{"main_modify"}, {}, {S::kPanel}, {BkImage("bk_modify.png", "bk_modify_black1.png")}},
      {{"modify_line1", "modify_line2", "modify_line3", "modify_line4"}, {}, {S::kLine}},
  };

  // The confirm button uses kPrimary3 with kBtnText and kDisabled, and starts disabled.
  pages[PAGE_REMOVE_PWD].rows = {
      {{"delete_Title"}, "Pwd_Close_Title", {S::kTitle}},
      {{"text_info"}, "Pwd_Close_Content", {S::kBody}},
      passwordEdit("delete_edit", "Pwd_Placeholder_Pwd"),
      {{"delete_confirm_btn"},
       "Btn_Confirm",
       {S::kPrimary3, S::kBtnText, S::kDisabled},
       {},
       {A::kDisable}},
      {{"delete_cancel_btn"}, "Btn_Cancel", {S::kSecondary}},
      {{"btn_showpasswd_Del"}, {}, {S::kShowPwd}},
      {{"delete_erro_tip"}, {}, {}, {}, {A::kHide}},
      {{"btn_delete_back"}, {}, {S::kBack}},
      {{"main_delete"}, {}, {S::kPanel}, {BkImage("bk_delete.png", "bk_delete_black1.png")}},
      {{"delete_line"}, {}, {S::kLine}},
  };
  // Returned by value into the static in PageTableOf, so this runs once per process.
  return pages;
}

// The same eight names that ChromeRows dresses, listed in a different order.
constexpr std::array<std::string_view, 8> kChromeControls = {
    "backgrund", "backgrund_title", "aboutbtn", "safeRemove",
    "wait",      "title_logo",      "closebtn", "minbtn",
};

}  // namespace

// True for the six properties whose values are ARGB words; every image and animation property
// returns false.
bool IsColorProperty(Property property) {
  switch (property) {
    case P::kTextColor:
    case P::kDisabledTextColor:
    case P::kBkColor:
    case P::kNativeBkColor:
    case P::kItemSelectedBkColor:
    case P::kItemHotBkColor:
      return true;
    default:
      return false;
  }
}

// at() throws for a missing key, but each Style enumerator has an entry in Styles().
const StyleDefinition& DefinitionOf(Style style) { return Styles().at(style); }

// The tables are built on the first call. A page outside 0..kPageCount-1 aborts the process
// instead of returning a table.
const PageTable& PageTableOf(int page) {
  static const std::vector<PageTable> pages = BuildPages();
  if (page < 0 || page >= kPageCount) std::abort();
  return pages[static_cast<std::size_t>(page)];
}

// A span over the constexpr array, valid for the whole run.
std::span<const std::string_view> ChromeControls() { return kChromeControls; }

// "backgrund" uses kBackgroundNormal and kBackgroundDark, the same colours set on each page
// change; the other seven rows change only an image, an animation or the title bar colour.
const std::vector<ControlRow>& ChromeRows() {
  static const std::vector<ControlRow> rows = {
      {{"backgrund_title"}, {}, {}, {Both(P::kBkColor, Color(0xFFFFFFFF), Color(0xFF1E1E1E))}},
      {{"backgrund"},
       {},
       {},
       {Both(P::kBkColor, Color(kBackgroundNormal), Color(kBackgroundDark))}},
      {{"aboutbtn"}, {}, {}, {Both(P::kNormalImage, Image("about.png"), Image("about_black.png"))}},
      {{"safeRemove"},
       {},
       {},
       {Both(P::kNormalImage, Image("saferemove.png"), Image("saferemove_black.png"))}},
      {{"wait"}, {}, {}, {Both(P::kAnimation, Image("wait_white.gif"), Image("wait_black.gif"))}},
      {{"title_logo"}, {}, {}, {Both(P::kNormalImage, Image("orlu.png"), Image("orlu_black.png"))}},
      {{"closebtn"},
       {},
       {},
       {Both(P::kNormalImage, Image("close_focuse.png"), Image("close_black.png"))}},
      {{"minbtn"},
       {},
       {},
       {Both(P::kNormalImage, Image("min_focuse.png"), Image("min_black.png"))}},
  };
  // A reference to the static rows, built on the first call.
  return rows;
}

}  // namespace presentation
