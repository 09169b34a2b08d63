/*
 * Runs PageDresser over a real paint manager built from a small layout, then reads the controls
 * back to check what ShowPage and DressChrome did to them. Each test gets its own language folder
 * holding Test.ini, whose few keys fill some texts while others are left out on purpose. Build
 * makes a fresh paint manager from the layout and a dresser over it. It can be called again to
 * swap in a layout without the close button.
 */
#include "client/presentation/page_dresser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/presentation/tests/language_folder.h"
#include "toolkit/ui.h"

namespace presentation {
namespace {

// A main window in miniature: the title bar, and a tab of 23 pages of which
// the unlock, check and home pages hold a few controls each. Some controls
// the dressing names are left out on purpose.
std::string FixtureLayout(bool withCloseButton) {
  // Page i becomes child i of TabMain, so the three filled pages sit at PAGE_HOME, PAGE_UNLOCK_PWD
  // and PAGE_CHECK_PWD. Every other page is a bare control.
  std::string pages;
  for (int i = 0; i < kPageCount; ++i) {
    if (i == 1) {
      pages += R"(<VerticalLayout><Button name="Btn_Encrypt" text="Open" textcolor="#FF123456"
                    normalimage="layout.png" pushedimage="layout_push.png"/></VerticalLayout>)";
    } else if (i == 5) {
      pages += R"(<VerticalLayout>
          <Label name="Unlock_Tip1" text="Layout title"/>
          <Edit name="login_edit" prompttext="Layout hint" text="typed"/>
          <Button name="login_btn" text="Layout unlock"/>
          <Label name="login_tip" text="wrong"/></VerticalLayout>)";
    } else if (i == 7) {
      pages += R"(<VerticalLayout>
          <Label name="Check_Tip1" text="placeholder"/>
          <Edit name="Check_edit" password="true" text="secret"/>
          <Button name="btn_Checkconfirm" text="placeholder"/>
          <Option name="btn_showCheckpasswd" selected="true"/>
          <Label name="Check_Errortip" text="Wrong password"/></VerticalLayout>)";
    } else {
      pages += "<Control/>";
    }
  }
  return std::string(R"(<Window size="800,600"><VerticalLayout name="backgrund">
      <HorizontalLayout name="backgrund_title" height="80">
        <Button name="title_logo"/><Button name="aboutbtn"/><Button name="safeRemove"/>
        <Button name="minbtn"/>)") +
         (withCloseButton ? R"(<Button name="closebtn"/>)" : "") +
         R"(<GifAnim name="wait" autoplay="false"/></HorizontalLayout>
      <TabLayout name="TabMain">)" +
         pages + "</TabLayout></VerticalLayout></Window>";
}

class PageDresserTest : public testing::LanguageFolderTest {
 protected:
  void SetUp() override {
    LanguageFolderTest::SetUp();
    // An ASSERT in the base SetUp only leaves that function, so this stops the test when the
    // folder could not be made.
    ASSERT_FALSE(HasFatalFailure());
    // There is no Unlock_Btn_Unlock key, so the unlock page keeps its layout texts until a test
    // adds one.
    Write("Test.ini",
          "[Fields]\n"
          "Pwd_Check_Title=Enter your password\n"
          "Btn_Confirm=Confirm\n"
          "Pwd_Placeholder_Pwd=Password\n"
          "Unlock_Title=Drive locked\n"
          "Home_Btn_Setting=Security\n");
    Build(true);
  }

  void Build(bool withCloseButton) {
    // Assigning pm_ replaces any manager from an earlier Build.
    pm_ = std::make_unique<ui::CPaintManagerUI>();
    ui::CDialogBuilder builder;
    ui::CControlUI* root = builder.CreateFromXml(FixtureLayout(withCloseButton), pm_.get());
    ASSERT_NE(root, nullptr) << builder.GetLastError();
    pm_->AttachDialog(root);
    dresser_ = std::make_unique<PageDresser>(*pm_);
  }

  template <class T>
  T& Get(const char16_t* name) {
    T* control = pm_->FindControl<T>(name);
    EXPECT_NE(control, nullptr);
    return *control;
  }

  PageContext Mode(std::uint8_t dark) {
    PageContext context;
    context.darkMode = dark;
    return context;
  }

  std::unique_ptr<ui::CPaintManagerUI> pm_;
  std::unique_ptr<PageDresser> dresser_;
};

TEST_F(PageDresserTest, CheckPageIsFilledResetAndSelected) {
  // Check_Tip1 takes the Pwd_Check_Title text and the edit's hint takes Pwd_Placeholder_Pwd. The
  // typed "secret" and the layout's selected option are both reset.
  dresser_->ShowPage(PAGE_CHECK_PWD, Mode(1), "Test.ini");

  EXPECT_EQ(dresser_->CurrentPage(), PAGE_CHECK_PWD);
  EXPECT_EQ(Get<ui::CLabelUI>(u"Check_Tip1").GetText(), u"Enter your password");
  EXPECT_EQ(Get<ui::CLabelUI>(u"Check_Tip1").GetTextColor(), 0xFFFFFFFFu);
  auto& edit = Get<ui::CEditUI>(u"Check_edit");
  EXPECT_EQ(edit.GetText(), u"");
  EXPECT_EQ(edit.GetPromptText(), u"Password");
  EXPECT_EQ(edit.GetTextColor(), 0xFFFFFFFFu);
  EXPECT_EQ(edit.GetBkColor(), 0xFF2A2A2Au);
  auto& confirm = Get<ui::CButtonUI>(u"btn_Checkconfirm");
  EXPECT_EQ(confirm.GetText(), u"Confirm");
  EXPECT_FALSE(confirm.IsEnabled());
  EXPECT_EQ(confirm.GetNormalImage(), u"file='btnSave_black.png' corner='20,20,20,20'");
  EXPECT_EQ(confirm.GetDisabledTextColor(), 0xFFBEBEBEu);
  auto& show = Get<ui::COptionUI>(u"btn_showCheckpasswd");
  EXPECT_FALSE(show.IsSelected());
  EXPECT_EQ(show.GetSelectedImage(), u"btn_hidepasswd_black.png");
  EXPECT_FALSE(Get<ui::CLabelUI>(u"Check_Errortip").IsVisible());
  EXPECT_EQ(Get<ui::CControlUI>(u"backgrund").GetBkColor(), 0xFF121212u);
}

TEST_F(PageDresserTest, NormalModeGivesBackTheLayoutsPushedImage) {
  // The same control is read after each of the two ShowPage calls.
  auto& button = Get<ui::CButtonUI>(u"Btn_Encrypt");
  dresser_->ShowPage(PAGE_HOME, Mode(1), "Test.ini");
  EXPECT_EQ(button.GetPushedImage(), u"file = 'btnSave_black_push.png' corner = '20,20,20,20'");
  EXPECT_EQ(button.GetTextColor(), 0xFFBEBEBEu);

  dresser_->ShowPage(PAGE_HOME, Mode(0), "Test.ini");
  // Normal mode brings back the pushed image from the layout and sets its own normal image, white
  // text and the Home_Btn_Setting text.
  EXPECT_EQ(button.GetPushedImage(), u"layout_push.png");
  EXPECT_EQ(button.GetNormalImage(), u"file = 'btn_unlock.png' corner = '20,20,20,20'");
  EXPECT_EQ(button.GetTextColor(), 0xFFFFFFFFu);
  EXPECT_EQ(button.GetText(), u"Security");
}

TEST_F(PageDresserTest, UnlockPageKeepsLayoutTextsWhenTheUnlockKeyIsMissing) {
  dresser_->ShowPage(PAGE_UNLOCK_PWD, Mode(0), "Test.ini");
  EXPECT_EQ(dresser_->CurrentPage(), PAGE_UNLOCK_PWD);
  EXPECT_EQ(Get<ui::CLabelUI>(u"Unlock_Tip1").GetText(), u"Layout title");
  EXPECT_EQ(Get<ui::CButtonUI>(u"login_btn").GetText(), u"Layout unlock");
  EXPECT_EQ(Get<ui::CEditUI>(u"login_edit").GetPromptText(), u"Layout hint");
  EXPECT_EQ(Get<ui::CEditUI>(u"login_edit").GetText(), u"");
  EXPECT_FALSE(Get<ui::CButtonUI>(u"login_btn").IsEnabled());
  EXPECT_FALSE(Get<ui::CLabelUI>(u"login_tip").IsVisible());

  // Appending only Unlock_Btn_Unlock makes the next ShowPage fill every text, so the file is read
  // again on this call rather than kept from the first. Unlock_Btn_ForgetPwd is still absent.
  std::ofstream(dir_ / "Test.ini", std::ios::app) << "Unlock_Btn_Unlock=Unlock\n";
  dresser_->ShowPage(PAGE_UNLOCK_PWD, Mode(0), "Test.ini");
  EXPECT_EQ(Get<ui::CLabelUI>(u"Unlock_Tip1").GetText(), u"Drive locked");
  EXPECT_EQ(Get<ui::CButtonUI>(u"login_btn").GetText(), u"Unlock");
  EXPECT_EQ(Get<ui::CEditUI>(u"login_edit").GetPromptText(), u"Password");
}

TEST_F(PageDresserTest, IndexAboveTheTabOnlyRepaintsTheBackground) {
  dresser_->ShowPage(PAGE_CHECK_PWD, Mode(0), "Test.ini");
  // An index equal to kPageCount is past the last tab child. The current page stays the check page
  // and only the background follows dark mode.
  dresser_->ShowPage(kPageCount, Mode(1), "Test.ini");
  EXPECT_EQ(dresser_->CurrentPage(), PAGE_CHECK_PWD);
  EXPECT_EQ(Get<ui::CControlUI>(u"backgrund").GetBkColor(), 0xFF121212u);
}

TEST_F(PageDresserTest, ChromeFollowsTheModeOnlyWhenComplete) {
  ASSERT_TRUE(dresser_->DressChrome(1));
  EXPECT_EQ(Get<ui::CButtonUI>(u"closebtn").GetNormalImage(), u"close_black.png");
  EXPECT_EQ(Get<ui::CButtonUI>(u"title_logo").GetNormalImage(), u"orlu_black.png");
  EXPECT_EQ(Get<ui::CGifAnimUI>(u"wait").GetBkImage(), u"wait_black.gif");
  EXPECT_EQ(Get<ui::CControlUI>(u"backgrund_title").GetBkColor(), 0xFF1E1E1Eu);
  ASSERT_TRUE(dresser_->DressChrome(0));
  EXPECT_EQ(Get<ui::CButtonUI>(u"closebtn").GetNormalImage(), u"close_focuse.png");

  Build(false);  // no close button: the chrome is left as the layout has it
  // Without closebtn the call returns false. Nothing changes, not even minbtn or the title bar,
  // which are present, so no chrome control is changed unless all are found.
  EXPECT_FALSE(dresser_->DressChrome(1));
  EXPECT_EQ(Get<ui::CButtonUI>(u"minbtn").GetNormalImage(), u"");
  EXPECT_EQ(Get<ui::CControlUI>(u"backgrund_title").GetBkColor(), 0u);
}

}  // namespace
}  // namespace presentation
