/*
 * Builds gallery windows from skin layouts, dresses them with texts from the chosen language file
 * through PreviewTexts, and saves each one as a PNG. Each Write function creates its window and
 * fills it in. Save runs Settle before WritePng, so work queued on the current message loop is
 * done before the capture. The window is then closed and Settle runs again, so the close is
 * handled before the next preview. Build and save failures go to standard error and return false,
 * while most missing named controls are simply skipped.
 */
#include "tools/skin_gallery/previews.h"

#include <iostream>

#include "client/popups/pop_message.h"
#include "client/presentation/language_text.h"
#include "client/presentation/layout_files.h"
#include "platform/message_loop.h"
#include "toolkit/ui.h"

namespace gallery {
namespace {

template <class T = ui::CControlUI>
T* Find(ui::CPaintManagerUI& manager, const char16_t* name) {
  // Null both when no control has that name and when the control is not a T.
  return dynamic_cast<T*>(manager.FindControl(name));
}

// Does nothing when the current thread has no message loop.
void Settle() {
  if (auto* loop = platform::MessageLoop::ForCurrentThread()) loop->RunPending();
}

bool Save(ui::CWindowWnd& window, const std::string& path) {
  Settle();
  if (toolkit::WritePng(window, path)) return true;
  std::cerr << "skin-gallery: cannot write " << path << "\n";
  return false;
}

// The pop-up's window-initialisation: texts (from the gallery's language file), rows, buttons
// and mode colours.
void DressPopup(ui::CPaintManagerUI& pm, const PreviewTexts& texts, bool dark, int mode,
                const std::u16string& message, const std::u16string& title, int& height) {
  auto* msg = Find<ui::CLabelUI>(pm, u"popdlg_msg");
  auto* titleText = Find<ui::CLabelUI>(pm, u"popdlg_tilte");
  auto* titleRow = Find(pm, u"popdlg");
  auto* textRow = Find(pm, u"hor_popdlg_text");
  auto* cancel = Find<ui::CButtonUI>(pm, u"btn_pop_canel");
  auto* ok = Find<ui::CButtonUI>(pm, u"btn_pop_ok");
  auto* ok1 = Find<ui::CButtonUI>(pm, u"btn_pop_ok1");
  if (msg != nullptr) msg->SetText(message);
  // Without a title, the title row is hidden at zero height and the text row shrinks to 100,
  // giving a window 170 high. With a title, the rows take 60 and 150 and the window is 280 high.
  if (title.empty()) {
    if (titleRow != nullptr) {
      titleRow->SetVisible(false);
      titleRow->SetFixedHeight(0);
    }
    if (textRow != nullptr) textRow->SetFixedHeight(100);
    height = 170;
  } else {
    if (titleText != nullptr) titleText->SetText(title);
    if (titleRow != nullptr) {
      titleRow->SetVisible(true);
      titleRow->SetFixedHeight(60);
    }
    if (textRow != nullptr) textRow->SetFixedHeight(150);
    height = 280;
  }
  if (cancel != nullptr) cancel->SetText(texts.Text("Btn_Cancel"));
  if (ok != nullptr) ok->SetText(texts.Text("Btn_Confirm"));
  // Mode 1 swaps the two-button row for the one-button row. For other modes the rows stay as the
  // layout sets them.
  if (mode == 1) {
    if (auto* row = Find(pm, u"okcancel")) row->SetVisible(false);
    if (auto* row = Find(pm, u"ok")) row->SetVisible(true);
    if (ok1 != nullptr) ok1->SetText(texts.Text("Btn_Ok"));
  }

  // Colours and button images exactly as the pop-up dresses itself.
  ApplyPopMessageColors(pm, mode, dark);
}

}  // namespace

std::u16string PreviewTexts::Text(std::string_view key) const {
  return presentation::GetLanguageText(key, languageFile);
}

bool WritePopup(ui::HWND owner, const PreviewTexts& texts, std::uint8_t darkMode, int mode,
                const std::u16string& message, const std::u16string& title,
                const std::string& path) {
  auto popup = std::make_unique<LayoutWindow>(std::string(presentation::PopupLayoutFile()));
  if (popup->Create(owner, u"PopDailog", 0x82000000, 0x80) == 0) {
    std::cerr << "skin-gallery: cannot build popdailog_en.xml\n";
    return false;
  }
  // Starts at the untitled height; DressPopup sets it in both branches.
  int height = 170;
  DressPopup(*popup->GetPaintManager(), texts, darkMode == 1, mode, message, title, height);
  // The client area is 420 wide and as high as DressPopup chose, for example 170 without a title.
  popup->ResizeClient(420, height);
  popup->CenterWindow();
  const bool written = Save(*popup, path);
  popup->Close(0);
  Settle();
  return written;
}

bool WriteMenu(ui::CPaintManagerUI& owner, const PreviewTexts& texts, std::uint8_t darkMode,
               const std::string& path) {
  const bool dark = darkMode == 1;
  ui::MenuCheckInfo checks;
  ui::CMenuWnd* menu =
      ui::CMenuWnd::CreateMenu(nullptr, std::string(presentation::MenuLayoutFile(darkMode)),
                               ui::POINT{760, 72}, &owner, &checks, 8);
  if (menu == nullptr) {
    std::cerr << "skin-gallery: cannot build the menu\n";
    return false;
  }
  auto* about = dynamic_cast<ui::CMenuElementUI*>(menu->FindControl(u"Menu_Test1"));
  auto* warranty = dynamic_cast<ui::CMenuElementUI*>(menu->FindControl(u"Menu_Test2"));
  auto* version = dynamic_cast<ui::CMenuElementUI*>(menu->FindControl(u"Menu_Test3"));
  auto* mode = dynamic_cast<ui::CMenuElementUI*>(menu->FindControl(u"Menu_Test4"));
  // Texts are set only when all four items exist. Otherwise the menu is still saved with its
  // layout texts, and the mismatch is logged.
  if (about != nullptr && warranty != nullptr && version != nullptr && mode != nullptr) {
    about->SetText(texts.Text("More_AboutUs"));
    warranty->SetText(texts.Text("More_Warranty"));
    version->SetText(texts.Text("More_Version"));
    // The fourth item offers the other mode, so the dark menu names the normal mode.
    mode->SetText(texts.Text(dark ? "More_NormalMode" : "More_DarkMode"));
    // Shown as it looks with a newer version found: both dots on.
    version->SetChecked(true);
  } else {
    std::cerr << "skin-gallery: the menu lacks one of Menu_Test1..4\n";
  }
  const bool written = Save(*menu, path);
  // Close is skipped once IsOpen no longer reports this menu.
  if (ui::CMenuWnd::IsOpen(menu)) menu->Close(0);
  Settle();
  return written;
}

ui::CControlUI* BuildFingerprintRow(ui::CPaintManagerUI& manager, std::uint8_t darkMode,
                                    const std::u16string& name) {
  ui::CDialogBuilder builder;
  ui::CControlUI* row =
      builder.Create(std::string(presentation::FingerprintRowLayoutFile(darkMode)), &manager);
  // On failure the builder's last error is logged and null is returned, so callers must check
  // before adding the row.
  if (row == nullptr) {
    std::cerr << "skin-gallery: cannot build the fingerprint row: " << builder.GetLastError()
              << "\n";
    return nullptr;
  }
  if (auto* label = row->FindSubControl(u"fp_name")) label->SetText(name);
  for (const char16_t* button : {u"modify", u"delete"}) {
    // The modify and delete buttons carry the row's name as user data, next to the label that
    // shows it.
    if (auto* control = row->FindSubControl(button)) control->SetUserData(name);
  }
  return row;
}

bool WriteFingerprintRow(ui::CPaintManagerUI& main, const PreviewTexts& texts,
                         std::uint8_t darkMode, bool editing, const std::string& path) {
  const bool dark = darkMode == 1;
  // A list as wide as the fingerprint page's, on the page's panel colour.
  const std::string xml = std::string(R"(<Window size="560,70"><VerticalLayout bkcolor=")") +
                          (dark ? "#FF2A2A2A" : "#FFFFFFFF") +
                          R"(" inset="10,10,10,10"><List name="rows" itemselectedbkcolor=")" +
                          (dark ? "#FF2A2A2A" : "#FFFFFFFF") + R"("/></VerticalLayout></Window>)";
  auto host = std::make_unique<LayoutWindow>(ui::CDuiString(xml));
  if (host->Create(main.GetPaintWindow(), u"FingerprintRow", 0x82000000, 0x80) == 0) {
    std::cerr << "skin-gallery: cannot build the row host\n";
    return false;
  }
  ui::CPaintManagerUI& pm = *host->GetPaintManager();
  // Copies the main window's fonts so the row's font ids resolve as they do in the main window,
  // passing true only for id 0.
  for (const auto& [id, font] : main.GetFonts()) pm.AddFont(id, font, id == 0);
  auto* list = Find<ui::CListUI>(pm, u"rows");
  ui::CControlUI* row =
      BuildFingerprintRow(pm, darkMode, texts.Text("OtherAlert_FpDefaultName") + u"1");
  if (list == nullptr || row == nullptr) return false;
  list->Add(row);
  if (editing) {
    // As the rename button leaves it: the edit and "save" in place of the name.
    list->SelectItem(0);
    for (const char16_t* name : {u"fp_name", u"normal"}) {
      if (auto* c = row->FindSubControl(name)) c->SetVisible(false);
    }
    for (const char16_t* name : {u"fp_name_edit1", u"btn_editcencel", u"save"}) {
      if (auto* c = row->FindSubControl(name)) c->SetVisible(true);
    }
    if (auto* save = row->FindSubControl(u"save")) save->SetText(texts.Text("Btn_Save"));
    if (auto* edit = row->FindSubControl(u"fp_name_edit1")) edit->SetText(u"Thumb");
  }
  const bool written = Save(*host, path);
  host->Close(0);
  Settle();
  return written;
}

}  // namespace gallery
