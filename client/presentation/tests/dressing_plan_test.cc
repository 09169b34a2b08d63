/*
 * Checks the dressing plans that BuildPagePlan and BuildChromePlan produce as lists of DressStep
 * values, without any window. The tests cover which steps a page gets, the order they come in, and
 * the looks each mode ends with. Small helpers stand in for the language file and pick steps out
 * of a plan by control, kind, action or property. FormatVersionText, which fills the version
 * page's new-version message, is tested on its own.
 */
#include "client/presentation/dressing_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace presentation {
namespace {

// Every key answers "<key>" except those left out on purpose.
TextLookup KeyEcho(std::set<std::string_view> missing = {}) {
  // A key left out answers an empty text, as GetLanguageText does for a key the file lacks. Every
  // other key comes back as its own name, widened char by char, so a test can see which key filled
  // a control.
  return [missing](std::string_view key) -> std::u16string {
    if (missing.count(key) != 0) return u"";
    return std::u16string(key.begin(), key.end());
  };
}

PageContext Mode(std::uint8_t dark) {
  PageContext context;
  context.darkMode = dark;
  return context;
}

std::vector<DressStep> StepsFor(const DressPlan& plan, std::string_view control) {
  std::vector<DressStep> steps;
  std::copy_if(plan.begin(), plan.end(), std::back_inserter(steps),
               [&](const DressStep& s) { return s.control == control; });
  return steps;
}

// Returns the first match as a pointer into plan, so it is only valid while plan lives; null when
// nothing matches.
const DressStep* Find(const DressPlan& plan, std::string_view control, StepKind kind,
                      Property property = {}) {
  for (const DressStep& s : plan) {
    if (s.control != control || s.kind != kind) continue;
    // Property is only compared for look steps. For text, hint, action and selection steps it is
    // ignored, so callers may leave it at its default.
    if ((kind == StepKind::kSetLook || kind == StepKind::kRestoreLook) && s.property != property)
      continue;
    return &s;
  }
  return nullptr;
}

bool Has(const DressPlan& plan, std::string_view control, Action action) {
  return std::any_of(plan.begin(), plan.end(), [&](const DressStep& s) {
    return s.control == control && s.kind == StepKind::kAction && s.action == action;
  });
}

// The value a property ends with after all the plan's steps.
std::optional<LookValue> FinalLook(const DressPlan& plan, std::string_view control,
                                   Property property) {
  // Only kSetLook steps count, and the last one wins. A kRestoreLook step leaves the value as it
  // was, and no set step at all gives nullopt.
  std::optional<LookValue> value;
  for (const DressStep& s : plan) {
    if (s.control == control && s.kind == StepKind::kSetLook && s.property == property)
      value = s.value;
  }
  return value;
}

// The keys a page reads are checked against the list of keys when it is compiled.
TEST(DressingPlanTest, EveryPageIsSelectedOnce) {
  // The lookup answers "x" for every key, so no page skips a text step for lack of a key.
  for (int page = 0; page < kPageCount; ++page) {
    const DressPlan plan =
        BuildPagePlan(page, Mode(0), [](std::string_view) { return std::u16string(u"x"); });

    int selections = 0;
    for (const DressStep& s : plan) {
      if (s.kind != StepKind::kSelectPage) continue;
      ++selections;
      EXPECT_EQ(s.page, page);
      EXPECT_EQ(s.control, "TabMain");
    }
    EXPECT_EQ(selections, 1) << page;
    // Step 0 of every plan is the window background, whether the index is in range or not.
    EXPECT_EQ(plan.front().control, "backgrund") << page;
    EXPECT_TRUE(BuildPageDressing(page, Mode(1), KeyEcho()).back().kind != StepKind::kSelectPage);
  }
}

TEST(DressingPlanTest, TextsThenLooksThenResetsAndSelectionPlace) {
  // Ranks step kinds by phase: texts and hints first, then looks, then actions, then the page
  // selection.
  auto phase = [](StepKind kind) {
    switch (kind) {
      case StepKind::kSetText:
      case StepKind::kSetHint:
        return 0;
      case StepKind::kSetLook:
      case StepKind::kRestoreLook:
        return 1;
      case StepKind::kAction:
        return 2;
      case StepKind::kSelectPage:
        return 3;
    }
    return -1;
  };
  // After the window background, which always comes first.
  const DressPlan plan = BuildPagePlan(PAGE_CHECK_PWD, Mode(0), KeyEcho());
  // The comparator ranks only by phase, so steps within one phase may come in any order.
  EXPECT_TRUE(std::is_sorted(plan.begin() + 1, plan.end(),
                             [&](auto& a, auto& b) { return phase(a.kind) < phase(b.kind); }));
  EXPECT_EQ(plan.back().kind, StepKind::kSelectPage);

  // The unlock page is selected before it is dressed.
  const DressPlan unlock = BuildPagePlan(PAGE_UNLOCK_PWD, Mode(0), KeyEcho());
  // Index 0 is the background, so here the selection comes straight after it, ahead of every text
  // and action.
  EXPECT_EQ(unlock[1].kind, StepKind::kSelectPage);
  EXPECT_EQ(unlock[1].page, PAGE_UNLOCK_PWD);
}

TEST(DressingPlanTest, IndexOutsideTheTabOnlySetsBackground) {
  for (int page : {-1, kPageCount, 100}) {
    const DressPlan plan = BuildPagePlan(page, Mode(1), KeyEcho());
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].control, "backgrund");
    // The value is a variant; colours are held as std::uint32_t, here the dark window background.
    EXPECT_EQ(std::get<std::uint32_t>(plan[0].value), 0xFF121212u);
  }
}

TEST(DressingPlanTest, CheckPageInDarkModeIsResetAndRecoloured) {
  const DressPlan plan = BuildPagePlan(PAGE_CHECK_PWD, Mode(1), KeyEcho());
  // Dark mode still gets the reset: the edit is emptied, confirm is disabled, the show-password
  // option is unselected and the error tip is hidden.
  EXPECT_TRUE(Has(plan, "Check_edit", Action::kEmpty));
  EXPECT_TRUE(Has(plan, "btn_Checkconfirm", Action::kDisable));
  EXPECT_TRUE(Has(plan, "btn_showCheckpasswd", Action::kUnselect));
  EXPECT_TRUE(Has(plan, "Check_Errortip", Action::kHide));
  EXPECT_EQ(Find(plan, "Check_edit", StepKind::kSetHint)->text, u"Pwd_Placeholder_Pwd");
  EXPECT_EQ(Find(plan, "btn_Checkconfirm", StepKind::kSetText)->text, u"Btn_Confirm");
  // FinalLook means only the value the control ends with matters, not any earlier step on the same
  // property.
  EXPECT_EQ(FinalLook(plan, "Check_edit", Property::kNativeBkColor), LookValue(0xFF2A2A2Au));
  EXPECT_EQ(FinalLook(plan, "btn_Checkconfirm", Property::kNormalImage),
            LookValue("file='btnSave_black.png' corner='20,20,20,20'"));
  EXPECT_EQ(FinalLook(plan, "btn_Checkconfirm", Property::kDisabledImage),
            LookValue("file='btnSaveDisable_black.png' corner='20,20,20,20'"));
  EXPECT_EQ(FinalLook(plan, "btn_showCheckpasswd", Property::kSelectedImage),
            LookValue("btn_hidepasswd_black.png"));
}

TEST(DressingPlanTest, DarkOnlyValuesGoBackToTheLayoutInNormalMode) {
  const DressPlan dark = BuildPagePlan(PAGE_HOME, Mode(1), KeyEcho());
  const DressPlan normal = BuildPagePlan(PAGE_HOME, Mode(0), KeyEcho());
  // Dark mode sets its own pushed image. Normal mode sets none and instead restores the one the
  // layout gave.
  EXPECT_EQ(FinalLook(dark, "Btn_Encrypt", Property::kPushedImage),
            LookValue("file = 'btnSave_black_push.png' corner = '20,20,20,20'"));
  EXPECT_EQ(Find(normal, "Btn_Encrypt", StepKind::kSetLook, Property::kPushedImage), nullptr);
  EXPECT_NE(Find(normal, "Btn_Encrypt", StepKind::kRestoreLook, Property::kPushedImage), nullptr);
}

TEST(DressingPlanTest, UnlockPageKeepsLayoutTextsWithoutUnlockKey) {
  const TextLookup lacking = KeyEcho({"Unlock_Btn_Unlock", "Unlock_Btn_ForgetPwd"});
  const DressPlan unlock = BuildPagePlan(PAGE_UNLOCK_PWD, Mode(0), lacking);
  for (std::string_view control :
       {"login_btn", "Unlock_Tip1", "Unlock_Tip2", "login_edit", "lost_passwd_btn"}) {
    // With the key missing, no text or hint is set on any of the five controls, so the layout's
    // own texts stay. The reset actions below still run.
    EXPECT_EQ(Find(unlock, control, StepKind::kSetText), nullptr) << control;
    EXPECT_EQ(Find(unlock, control, StepKind::kSetHint), nullptr) << control;
  }
  EXPECT_TRUE(Has(unlock, "login_edit", Action::kEmpty));
  EXPECT_TRUE(Has(unlock, "login_btn", Action::kDisable));
  EXPECT_TRUE(Has(unlock, "lost_passwd_btn", Action::kEnable));
  EXPECT_TRUE(Has(unlock, "login_tip", Action::kHide));
  EXPECT_TRUE(Has(unlock, "login_tip1", Action::kHide));

  // The fingerprint unlock page shows the empty texts instead.
  const DressPlan fp = BuildPagePlan(PAGE_UNLOCK_FP, Mode(0), lacking);
  // Unlike the password page, the fingerprint unlock page sets its texts even when they come back
  // empty.
  EXPECT_EQ(Find(fp, "FP_login_btn", StepKind::kSetText)->text, u"");
  EXPECT_EQ(Find(fp, "FP_lost_passwd_btn", StepKind::kSetText)->text, u"");

  // With the key present every text is set.
  const DressPlan full = BuildPagePlan(PAGE_UNLOCK_PWD, Mode(0), KeyEcho());
  EXPECT_EQ(Find(full, "Unlock_Tip1", StepKind::kSetText)->text, u"Unlock_Title");
  EXPECT_EQ(Find(full, "login_edit", StepKind::kSetHint)->text, u"Pwd_Placeholder_Pwd");
}

TEST(DressingPlanTest, SharedRowsDressEveryControl) {
  const DressPlan plan = BuildPagePlan(PAGE_CHANGE_PWD, Mode(1), KeyEcho());
  // Every separator line, tip and edit gets the step, not only the first of its group.
  for (std::string_view line : {"modify_line1", "modify_line2", "modify_line3", "modify_line4"})
    EXPECT_EQ(FinalLook(plan, line, Property::kBkColor), LookValue(0xFF7B7B7Bu)) << line;
  for (std::string_view tip : {"oldPwdErro_tip", "noEqual_tip", "erro_tip"})
    EXPECT_TRUE(Has(plan, tip, Action::kHide)) << tip;
  for (std::string_view edit :
       {"modify_Old_edit", "modify_first_edit", "modify_sec_edit", "modify_Tip_edit"})
    EXPECT_TRUE(Has(plan, edit, Action::kEmpty)) << edit;
}

TEST(DressingPlanTest, WaitPageBackgroundReplacesTheWindowBackground) {
  const DressPlan plan = BuildPagePlan(PAGE_WAIT, Mode(1), KeyEcho());
  // The wait page's own colour is the last one set on backgrund: 0xFF33332B in dark mode and
  // 0xFFFBFBFB in normal mode. The warning page keeps the dark window background 0xFF121212.
  EXPECT_EQ(FinalLook(plan, "backgrund", Property::kBkColor), LookValue(0xFF33332Bu));
  EXPECT_EQ(
      FinalLook(BuildPagePlan(PAGE_WAIT, Mode(0), KeyEcho()), "backgrund", Property::kBkColor),
      LookValue(0xFFFBFBFBu));
  EXPECT_EQ(
      FinalLook(BuildPagePlan(PAGE_WARNING, Mode(1), KeyEcho()), "backgrund", Property::kBkColor),
      LookValue(0xFF121212u));
}

TEST(DressingPlanTest, VersionPageComposesItsTexts) {
  PageContext context = Mode(0);
  const TextLookup texts = [](std::string_view key) -> std::u16string {
    if (key == "Version_Number") return u"Version";
    if (key == "Version_ReleaseDate") return u"Released";
    if (key == "Version_UpToDate") return u"Up to date";
    if (key == "Version_FoundNewVersion") return u"Version %s is available";
    return u"?";
  };
  DressPlan plan = BuildPagePlan(PAGE_VERSION, context, texts);
  // The number follows its label after one space, and the date follows its label after a colon and
  // a space.
  EXPECT_EQ(Find(plan, "Version", StepKind::kSetText)->text, u"Version 1.1.0");
  EXPECT_EQ(Find(plan, "Release_Date", StepKind::kSetText)->text, u"Released: 2020-10-27");
  EXPECT_EQ(Find(plan, "Version_text", StepKind::kSetText)->text, u"Up to date");

  context.newVersionFound = true;
  context.newVersion = "1.2.0";
  plan = BuildPagePlan(PAGE_VERSION, context, texts);
  // With newVersionFound set, the found-version text becomes a format and newVersion replaces its
  // %s.
  EXPECT_EQ(Find(plan, "Version_text", StepKind::kSetText)->text, u"Version 1.2.0 is available");
}

TEST(DressingPlanTest, VersionFormatHonoursOnlyOneString) {
  // Only the first %s is replaced and %% becomes %. Any other directive and a trailing lone % stay
  // as written, and an empty format gives an empty result.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"New: %s", u"New: 2.0"},
      {u"%s and %s", u"2.0 and %s"},
      {u"100%% sure, %s", u"100% sure, 2.0"},
      {u"%d %n %x %s", u"%d %n %x 2.0"},
      {u"no directive", u"no directive"},
      {u"ends with %", u"ends with %"},
      {u"", u""},
  };
  for (const auto& [format, expected] : cases) {
    EXPECT_EQ(FormatVersionText(format, u"2.0"), expected);
  }
  const std::u16string longFormat(300, u'a');
  // Output is cut to 255 code units. The 300 letters already pass the cap, so the version after
  // them never appears.
  EXPECT_EQ(FormatVersionText(longFormat + u"%s", u"2.0").size(), 255u);
  // A cut never splits a surrogate pair.
  const std::u16string pairs = std::u16string(254, u'a') + u"\U0001F600";
  // 254 letters plus a two-unit surrogate pair make 256 units. Cutting at 255 would leave half the
  // pair, so the whole pair goes and 254 units remain.
  EXPECT_EQ(FormatVersionText(pairs, u""), std::u16string(254, u'a'));
}

TEST(DressingPlanTest, ChromeLooksFollowTheMode) {
  const DressPlan dark = BuildChromePlan(1);
  const DressPlan normal = BuildChromePlan(0);
  // For each chrome control, the normal-mode value comes first and the dark-mode value second.
  const std::map<std::string_view, std::pair<LookValue, LookValue>> expected = {
      {"backgrund_title", {LookValue(0xFFFFFFFFu), LookValue(0xFF1E1E1Eu)}},
      {"backgrund", {LookValue(0xFFFAFAFAu), LookValue(0xFF121212u)}},
      {"aboutbtn", {LookValue("about.png"), LookValue("about_black.png")}},
      {"safeRemove", {LookValue("saferemove.png"), LookValue("saferemove_black.png")}},
      {"wait", {LookValue("wait_white.gif"), LookValue("wait_black.gif")}},
      {"title_logo", {LookValue("orlu.png"), LookValue("orlu_black.png")}},
      {"closebtn", {LookValue("close_focuse.png"), LookValue("close_black.png")}},
      {"minbtn", {LookValue("min_focuse.png"), LookValue("min_black.png")}},
  };
  EXPECT_EQ(ChromeControls().size(), expected.size());
  for (std::string_view control : ChromeControls()) {
    auto steps = StepsFor(dark, control);
    // In dark mode each chrome control gets exactly one step; in normal mode only its first step
    // is checked.
    ASSERT_EQ(steps.size(), 1u) << control;
    EXPECT_EQ(steps[0].value, expected.at(control).second) << control;
    EXPECT_EQ(StepsFor(normal, control)[0].value, expected.at(control).first) << control;
  }
}

TEST(DressingPlanTest, SecurityPageShowsTheFingerprintGroupOnlyForADriveWithASensor) {
  struct Case {
    bool sensor;
    bool fingerUnlock;
    std::uint8_t dark;
    std::string_view fingerSwitch;  // empty: left as the layout has it
  } const cases[] = {
      {false, false, 0, {}},
      {true, false, 0, "option_close.png"},
      {true, false, 1, "option_close_black.png"},
      {true, true, 1, "option_open.png"},
  };
  const std::string_view fingerprintGroupTexts[] = {"Manager_safe_mode", "Manage_change_pwd",
                                                    "btn_manager_changePwd", "btn_manage_fp"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sensor << c.fingerUnlock << int(c.dark));
    PageContext context = Mode(c.dark);
    context.fingerprintSensor = c.sensor;
    context.fingerprintUnlockOn = c.fingerUnlock;
    const DressPlan plan = BuildPagePlan(PAGE_SECURITY_ON, context, KeyEcho());
    // manage_showFp and manage_shownFp are opposites. The first shows with a sensor and the second
    // without, and each is hidden in the other case.
    EXPECT_EQ(Has(plan, "manage_showFp", Action::kShow), c.sensor);
    EXPECT_EQ(Has(plan, "manage_showFp", Action::kHide), !c.sensor);
    EXPECT_EQ(Has(plan, "manage_shownFp", Action::kShow), !c.sensor);
    EXPECT_EQ(Has(plan, "manage_shownFp", Action::kHide), c.sensor);
    // The group is dressed either way, so it is right whenever it shows.
    for (std::string_view control : fingerprintGroupTexts) {
      EXPECT_NE(Find(plan, control, StepKind::kSetText), nullptr) << control;
    }
    // The group's looks follow the mode even when the group is hidden.
    EXPECT_EQ(FinalLook(plan, "btn_manage_fp", Property::kNormalImage),
              LookValue(c.dark == 1 ? "file = 'btnEdit_black.png' corner = '15,15,15,15'"
                                    : "file = 'btnEdit_white.png' corner = '15,15,15,15'"));
    EXPECT_EQ(FinalLook(plan, "Manage_change_pwd", Property::kTextColor),
              LookValue(c.dark == 1 ? 0xFFBABABAu : 0xFF002F2Fu));
    // Without a sensor the switch image is never set. With one, an off switch takes the mode's
    // close image, and an on switch takes option_open.png even in dark mode.
    const auto fingerSwitch = FinalLook(plan, "Btn_SafeFP_mode", Property::kNormalImage);
    if (c.fingerSwitch.empty()) {
      EXPECT_FALSE(fingerSwitch.has_value());
    } else {
      EXPECT_EQ(fingerSwitch, LookValue(c.fingerSwitch));
    }
  }
}

}  // namespace
}  // namespace presentation
