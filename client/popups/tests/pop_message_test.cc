/*
 * Drives the message pop-up end to end through a UI driver. Each test builds an owner window from
 * a skin layout, scripts what happens inside the next modal, then calls PopMessage or
 * PopMessageOverOverlay and checks the answer it returns. The suite points the language folder and
 * the skin archive at source data once. Each test starts in English, and TearDown closes the owner
 * and chooses the language again from a cleared environment. The cases cover layout per title and
 * button mode, which inputs confirm, a quit posted while the pop-up is up, button texts per
 * language file, dark colours with unchanged geometry, rendered pixels around dark buttons and the
 * owner's dimming overlay.
 */
#include "client/popups/pop_message.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/presentation/language_choice.h"
#include "client/resources/skin/skin_archive.h"
#include "platform/message_loop.h"
#include "toolkit/testing/ui_driver.h"
#include "toolkit/ui.h"

namespace {

using toolkit::testing::UiDriver;

// A window built from a layout of the skin, owning the pop-ups of a test.
class OwnerWindow : public ui::WindowImplBase {
 public:
  // Keeps the pointer, not a copy, so the layout text must outlive the window; every caller here
  // passes a literal.
  explicit OwnerWindow(const char16_t* layout) : layout_(layout) {}
  ui::CDuiString GetWindowClassName() const override { return u"PopupOwner"; }
  ui::CDuiString GetSkinFile() override { return layout_; }
  void OnFinalMessage(ui::HWND hwnd) override {
    WindowImplBase::OnFinalMessage(hwnd);
    // The window frees itself once the base class is done, so the fixture's owner_ must not be
    // used after a close.
    delete this;
  }

 private:
  const char16_t* layout_;
};

// Reads one 4-byte pixel at offset y * stride + x * 4; for example x = 3, y = 2 and a stride of
// 1680 read bytes 3372 to 3375. The flush comes first so that pending drawing has reached the
// memory being read.
std::uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
}

// The brightest channel among the pixels within `band` pixels of the edges of
// `rect`: where a light image under a dark button would show as a rim.
int BrightestEdgeChannel(cairo_surface_t* surface, const ui::RECT& rect, int band) {
  int brightest = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      // With a band of 4 and a rect spanning x 0 to 100, only columns 0 to 3 and 96 to 99 count as
      // edge on each row, plus the top and bottom four rows.
      const bool edge = x < rect.left + band || x >= rect.right - band || y < rect.top + band ||
                        y >= rect.bottom - band;
      if (!edge) continue;
      const std::uint32_t p = PixelAt(surface, x, y);
      // Shifts 0, 8 and 16 take the low three bytes of the word and leave the top byte out of the
      // comparison.
      for (int shift : {0, 8, 16}) brightest = std::max(brightest, int((p >> shift) & 0xFF));
    }
  }
  return brightest;
}

class PopMessageTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite; if the skin archive cannot be installed, the ASSERT fails the
  // setup and no test sees a skin.
  static void SetUpTestSuite() {
    setenv("ORLUSSD_LANGUAGE_DIR", ORLU_LANGUAGE_SOURCE_DIR, 1);
    ASSERT_TRUE(ui::CPaintManagerUI::SetResourceZip(SkinZipData(), SkinZipSize()));
  }

  void SetUp() override { UseLanguage("English.ini"); }
  void TearDown() override {
    // At once: a quit left in the queue would hold a posted close back.
    if (owner_) owner_->SendMessage(platform::WM_CLOSE, 0, 0);
    // Clearing the variable and choosing again stops the next test from inheriting a language that
    // this test set.
    unsetenv("ORLUSSD_LANG");
    presentation::ChooseLanguageFile();
  }

  // The variable must be set before ChooseLanguageFile, which is what takes the new file into use.
  static void UseLanguage(const char* file) {
    setenv("ORLUSSD_LANG", file, 1);
    presentation::ChooseLanguageFile();
  }

  OwnerWindow& Owner(const char16_t* layout = u"main_device.xml") {
    owner_ = new OwnerWindow(layout);
    // The owner is 800 by 600 at the origin, so its centre is (400, 300), which the layout test
    // checks the pop-up against.
    EXPECT_NE(owner_->Create(0, u"owner", 0, 0, 0, 0, 800, 600), 0u);
    owner_->ShowWindow();
    return *owner_;
  }

  // Shows the pop-up over the owner and runs `inside` while it is up; a
  // pop-up that never opens fails the test, as `inside` checked nothing.
  PopResult Show(int mode, bool dark, const ui::CDuiString& title,
                 std::function<void(UiDriver&)> inside) {
    if (owner_ == nullptr) Owner();
    // The log size is taken first so that exactly one new modal can be asserted after the call
    // returns.
    const std::size_t opened = driver_.ModalLog().size();
    driver_.OnNextModal(std::move(inside));
    const PopResult result = PopMessage(owner_->GetHWND(), mode, u"The message", dark, title);
    EXPECT_EQ(driver_.ModalLog().size(), opened + 1) << "the pop-up never opened";
    // Zero scripts left means `inside` was handed to the pop-up and not to some later modal.
    EXPECT_EQ(driver_.ScriptedModalsLeft(), 0u);
    return result;
  }

  UiDriver driver_;
  OwnerWindow* owner_ = nullptr;  // deletes itself when closed
};

ui::CWindowWnd& Top(UiDriver& d) { return *d.TopWindow(); }

TEST_F(PopMessageTest, LaysItselfOutForTheTitleAndTheButtonMode) {
  struct Case {
    int mode;
    const char16_t* title;
    int height;
    bool titleRow;
    int messageRowHeight;
    const char16_t* focused;
  };
  // Without a title the window is 170 tall and the message row 100; with one it is 280, with a
  // 60-high title row over a 150 message row. Either way 70 pixels are left for the button row.
  const Case cases[] = {
      {0, u"", 170, false, 100, u"btn_pop_ok"},
      {1, u"", 170, false, 100, u"btn_pop_ok1"},
      {0, u"A title", 280, true, 150, u"btn_pop_ok"},
      {1, u"A title", 280, true, 150, u"btn_pop_ok1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " title '" + ui::CDuiString(c.title).ToUtf8() +
                 "'");
    Show(c.mode, false, c.title, [&](UiDriver& d) {
      ui::CWindowWnd& pop = Top(d);
      EXPECT_EQ(pop.GetWindowClassName(), u"PopMsgDailog");
      EXPECT_EQ(pop.GetClassStyle(), 0x080Bu);
      EXPECT_EQ(pop.GetOwner(), owner_->GetHWND());
      const ui::RECT at = pop.GetWindowRect();
      EXPECT_EQ(at.Width(), 420);
      EXPECT_EQ(at.Height(), c.height);
      // Centred on the owner.
      EXPECT_EQ(at.left + at.Width() / 2, 400);
      EXPECT_EQ(at.top + at.Height() / 2, 300);

      // Positions and visibility are read after a render so that the layout has been computed.
      d.Manager()->Render();
      EXPECT_EQ(d.IsVisible(u"popdlg"), c.titleRow);
      if (c.titleRow) {
        EXPECT_EQ(d.Find(u"popdlg")->GetPos().Height(), 60);
        EXPECT_EQ(d.Text(u"popdlg_tilte"), c.title);
      }
      const ui::RECT message = d.Find(u"hor_popdlg_text")->GetPos();
      EXPECT_EQ(message.Height(), c.messageRowHeight);
      EXPECT_EQ(message.top, c.titleRow ? 60 : 0);
      EXPECT_EQ(d.Text(u"popdlg_msg"), u"The message");

      EXPECT_EQ(d.IsVisible(u"okcancel"), c.mode == 0);
      EXPECT_EQ(d.IsVisible(u"btn_pop_canel"), c.mode == 0);
      EXPECT_EQ(d.IsVisible(u"btn_pop_ok"), c.mode == 0);
      EXPECT_EQ(d.IsVisible(u"btn_pop_ok1"), c.mode == 1);
      if (c.mode == 0) {
        EXPECT_EQ(d.Text(u"btn_pop_canel"), u"Cancel");
        EXPECT_EQ(d.Text(u"btn_pop_ok"), u"Confirm");
      } else {
        EXPECT_EQ(d.Text(u"btn_pop_ok1"), u"OK");
      }
      ASSERT_NE(d.Focus(), nullptr);
      EXPECT_EQ(d.Focus()->GetName(), c.focused);
      // Every row lies inside the window.
      EXPECT_LE(d.Find(c.mode == 0 ? u"okcancel" : u"ok")->GetPos().bottom, c.height);
      // Escape ends the pop-up so that PopMessage returns and the next case can open a new one.
      d.Key(platform::VK_ESCAPE);
    });
  }
  // No modal may have opened without a script waiting for it.
  EXPECT_EQ(driver_.UnexpectedModals(), 0);
}

TEST_F(PopMessageTest, OnlyAConfirmButtonConfirms) {
  struct Case {
    const char* what;
    int mode;
    std::function<void(UiDriver&)> act;
    PopResult expect;
  };
  // Only a click on btn_pop_ok or btn_pop_ok1 and Enter give 1; Escape, the cancel click and both
  // kinds of close give 0.
  const std::vector<Case> cases = {
      {"cancel", 0, [](UiDriver& d) { EXPECT_TRUE(d.Click(u"btn_pop_canel")); }, 0},
      {"confirm", 0, [](UiDriver& d) { EXPECT_TRUE(d.Click(u"btn_pop_ok")); }, 1},
      {"ok", 1, [](UiDriver& d) { EXPECT_TRUE(d.Click(u"btn_pop_ok1")); }, 1},
      {"Enter on the focused confirm", 0, [](UiDriver& d) { d.Key(platform::VK_RETURN); }, 1},
      {"Enter on the single button", 1, [](UiDriver& d) { d.Key(platform::VK_RETURN); }, 1},
      {"Escape", 0, [](UiDriver& d) { d.Key(platform::VK_ESCAPE); }, 0},
      {"Escape, single button", 1, [](UiDriver& d) { d.Key(platform::VK_ESCAPE); }, 0},
      {"the window's close", 0,
       [](UiDriver& d) { Top(d).HandleMessage(ui::WM_SYSCOMMAND, ui::SC_CLOSE, 0); }, 0},
      // A close asked for without a value carries IDOK; it is no confirmation.
      {"a close with the default value", 1, [](UiDriver& d) { Top(d).Close(); }, 0},
      {"a click beside the buttons", 0,
       [](UiDriver& d) {
         // The click at (5, 5) must change nothing; the cancel click afterwards only succeeds
         // because the pop-up is still up.
         d.ClickAt({5, 5});
         EXPECT_TRUE(d.Click(u"btn_pop_canel"));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Show(c.mode, false, u"", c.act), c.expect);
    // The pop-up is gone: the owner is on top again and takes input.
    EXPECT_EQ(ui::CWindowWnd::TopWindow(), owner_);
    EXPECT_TRUE(owner_->GetPaintManager()->IsInputEnabled());
  }
  EXPECT_EQ(driver_.UnexpectedModals(), 0);
}

// A quit with code 3 posted from inside must end the pop-up with 0 and destroy its window, and
// must still be pending afterwards with its code, so the outer loop can see it.
TEST_F(PopMessageTest, AQuitWhileItIsUpClosesItUnconfirmed) {
  ui::HWND pop = 0;
  EXPECT_EQ(Show(0, false, u"",
                 [&](UiDriver& d) {
                   pop = Top(d).GetHWND();
                   platform::PostQuitMessage(3);
                 }),
            0);
  EXPECT_NE(pop, 0u);
  EXPECT_FALSE(platform::IsWindow(pop));
  EXPECT_EQ(driver_.loop().PendingQuit(), 3);
}

TEST_F(PopMessageTest, ButtonTextsComeFromTheChosenLanguageFile) {
  struct Case {
    const char* file;
    int mode;
    std::map<std::u16string, std::u16string> texts;
  };
  // Each case sets its file with UseLanguage before showing the pop-up, so the texts come from
  // that file.
  const Case cases[] = {
      {"Deusce.ini", 0, {{u"btn_pop_canel", u"Abbrechen"}, {u"btn_pop_ok", u"Bestätigen"}}},
      {"Spain.ini", 1, {{u"btn_pop_ok1", u"Aceptar"}}},
      {"Chinese.ini", 0, {{u"btn_pop_canel", u"取消"}, {u"btn_pop_ok", u"确认"}}},
      // A file that is not there leaves the buttons without a text.
      {"Missing.ini", 1, {{u"btn_pop_ok1", u""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    UseLanguage(c.file);
    Show(c.mode, false, u"", [&](UiDriver& d) {
      for (const auto& [name, text] : c.texts)
        EXPECT_EQ(d.Text(name), text) << ui::CDuiString(name).ToUtf8();
      d.Key(platform::VK_ESCAPE);
    });
  }
}

// The mode changes colours and images only: every control keeps its place.
TEST_F(PopMessageTest, DarkModeColoursWithoutMovingAnything) {
  struct Look {
    std::map<std::u16string, ui::RECT> places;
    std::map<std::u16string, ui::DWORD> textColors;
    ui::DWORD background = 0;
    ui::CDuiString cancelImage, confirmImage;
  };
  // Each call opens a titled pop-up, records every control's rect and the colours and images, then
  // closes it with Escape.
  auto lookOf = [&](int mode, bool dark) {
    Look look;
    Show(mode, dark, u"A title", [&](UiDriver& d) {
      d.Manager()->Render();
      for (const char16_t* name :
           {u"main_bk", u"popdlg", u"popdlg_tilte", u"hor_popdlg_text", u"popdlg_msg", u"okcancel",
            u"ok", u"btn_pop_canel", u"btn_pop_ok", u"btn_pop_ok1"}) {
        look.places[name] = d.Find(name)->GetPos();
        if (auto* label = d.Find<ui::CLabelUI>(name)) look.textColors[name] = label->GetTextColor();
      }
      look.background = d.Find(u"main_bk")->GetBkColor();
      look.cancelImage = d.Find(u"btn_pop_canel")->GetBkImage();
      auto* confirm = d.Find<ui::CButtonUI>(mode == 1 ? u"btn_pop_ok1" : u"btn_pop_ok");
      // Takes the normal-state image when one is set and otherwise the background image, so a
      // button is compared whichever property holds its picture.
      look.confirmImage =
          confirm->GetNormalImage().IsEmpty() ? confirm->GetBkImage() : confirm->GetNormalImage();
      d.Key(platform::VK_ESCAPE);
    });
    return look;
  };
  for (int mode : {0, 1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const Look normal = lookOf(mode, false);
    const Look dark = lookOf(mode, true);
    for (const auto& [name, place] : normal.places) {
      // at() throws if a control recorded in the normal look is missing from the dark one.
      const ui::RECT other = dark.places.at(name);
      EXPECT_TRUE(place.left == other.left && place.top == other.top &&
                  place.right == other.right && place.bottom == other.bottom)
          << ui::CDuiString(name).ToUtf8();
    }
    EXPECT_EQ(normal.background, 0xFFFFFFFFu);
    EXPECT_EQ(dark.background, 0xFF484848u);
    EXPECT_EQ(normal.textColors.at(u"popdlg_msg"), 0xFF002F2Fu);
    EXPECT_EQ(dark.textColors.at(u"popdlg_msg"), 0xFFBABABAu);
    EXPECT_EQ(normal.textColors.at(u"popdlg_tilte"), 0xFF002F2Fu);
    // The dark title is opaque, as the page titles are, so it can be read.
    EXPECT_EQ(dark.textColors.at(u"popdlg_tilte"), 0xFFFFFFFFu);
    EXPECT_EQ(normal.textColors.at(u"btn_pop_canel"), 0xFF000000u);
    EXPECT_EQ(dark.textColors.at(u"btn_pop_canel"), 0xFFBEBEBEu);
    const char16_t* confirm = mode == 1 ? u"btn_pop_ok1" : u"btn_pop_ok";
    EXPECT_EQ(normal.textColors.at(confirm), 0xFFFFFFFFu);
    EXPECT_EQ(dark.textColors.at(confirm), 0xFFBEBEBEu);
    EXPECT_EQ(normal.cancelImage, u"btn_warning.png");
    EXPECT_EQ(dark.cancelImage, u"file='btncancel_black.png' corner='20,20,20,20'");
    EXPECT_EQ(normal.confirmImage, u"btn_unlock.png");
    EXPECT_EQ(dark.confirmImage, u"file = 'btnSave_black.png' corner = '20,20,20,20'");
  }
}

// Nothing light shows around the dark buttons, at rest, under the mouse or
// pressed: the edges hold only the dark background and the dark button.
TEST_F(PopMessageTest, DarkButtonsShowNoLightRim) {
  // The brightest channel of the dark background (#484848), the dark confirm
  // button (#1E6B66) and the dark cancel button (#3A3A3A, rim #4A4A4A), with
  // room for smoothing; the light button images reach #96 and above.
  constexpr int kDarkest = 0x70;
  // Only the outer 4 pixels of each button are checked, where a light image under it would show.
  constexpr int kBand = 4;
  for (int mode : {0, 1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Show(mode, true, u"", [&](UiDriver& d) {
      ui::CPaintManagerUI& pm = *d.Manager();
      // The confirm button's name depends on the mode; the cancel button exists only in mode 0.
      std::vector<const char16_t*> buttons = {mode == 1 ? u"btn_pop_ok1" : u"btn_pop_ok"};
      if (mode == 0) buttons.push_back(u"btn_pop_canel");
      pm.Render();
      for (const char16_t* name : buttons) {
        SCOPED_TRACE(ui::CDuiString(name).ToUtf8());
        const ui::RECT rect = d.Find(name)->GetPos();
        const ui::POINT centre = rect.Center();
        // Render returns the surface just drawn, so each state is checked on fresh pixels.
        EXPECT_LE(BrightestEdgeChannel(pm.Render(), rect, kBand), kDarkest) << "at rest";
        d.MouseMove(centre);
        EXPECT_LE(BrightestEdgeChannel(pm.Render(), rect, kBand), kDarkest) << "hot";
        Top(d).HandleMessage(ui::WM_LBUTTONDOWN, 0, ui::MakePointLParam(centre));
        EXPECT_LE(BrightestEdgeChannel(pm.Render(), rect, kBand), kDarkest) << "pressed";
        // Let go away from the button: no click.
        d.MouseMove({2, 2});
        Top(d).HandleMessage(ui::WM_LBUTTONUP, 0, ui::MakePointLParam({2, 2}));
      }
      d.Key(platform::VK_ESCAPE);
    });
  }
}

// The overlay pointer starts null. The call fills it with the layout's disabled_window control and
// leaves it there, shows it while the pop-up is up and hides it again after either answer.
TEST_F(PopMessageTest, TheOverlayDimsTheOwnerWhileItIsUpWhateverTheAnswer) {
  OwnerWindow& owner = Owner();
  ui::CControlUI* overlay = nullptr;
  ui::CControlUI* inLayout = owner.GetPaintManager()->FindControl(u"disabled_window");
  ASSERT_NE(inLayout, nullptr);
  ASSERT_FALSE(inLayout->IsVisible());
  for (const char16_t* button : {u"btn_pop_ok", u"btn_pop_canel"}) {
    bool shownMeanwhile = false;
    driver_.OnNextModal([&](UiDriver& d) {
      shownMeanwhile = inLayout->IsVisible();
      EXPECT_TRUE(d.Click(button));
    });
    const PopResult result = PopMessageOverOverlay(owner, overlay, 0, u"The message", false, u"");
    // btn_pop_ok gives 1 and btn_pop_canel gives 0.
    EXPECT_EQ(result, ui::CDuiString(button) == u"btn_pop_ok" ? 1 : 0);
    EXPECT_TRUE(shownMeanwhile);
    EXPECT_EQ(overlay, inLayout);  // looked up once and remembered
    EXPECT_FALSE(inLayout->IsVisible());
  }
}

TEST_F(PopMessageTest, AnOwnerWithoutAnOverlayStillGetsItsAnswer) {
  // With the toast layout the overlay stays null, yet the click still brings back 1.
  OwnerWindow& owner = Owner(u"toast.xml");
  ui::CControlUI* overlay = nullptr;
  driver_.OnNextModal([](UiDriver& d) { EXPECT_TRUE(d.Click(u"btn_pop_ok1")); });
  EXPECT_EQ(PopMessageOverOverlay(owner, overlay, 1, u"The message", true, u""), 1);
  EXPECT_EQ(overlay, nullptr);
}

}  // namespace
