// The message pop-up: a small modal window with a message, an optional title
// and either one confirm button or a cancel and a confirm button. Every flow
// that tells the user something or asks a yes/no question goes through it.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/ui.h"

// The pop-up's buttons: a cancel and a confirm button, or one confirm button.
enum PopMode : int {
  kPopModeOkCancel = 0,
  kPopModeOk = 1,
};

// What the pop-up returns: 1 when a confirm button closed it, 0 otherwise.
using PopResult = int;
inline constexpr PopResult kPopCancelled = 0;
inline constexpr PopResult kPopConfirmed = 1;

class CPopMSGDailog : public ui::WindowImplBase {
 public:
  // `mode` 1 shows the single confirm button, any other value cancel and
  // confirm; `dark` picks the dark display mode's colours.
  CPopMSGDailog(const ui::CDuiString& message, const ui::CDuiString& title, int mode, bool dark);
  ~CPopMSGDailog() override;

  ui::CDuiString GetWindowClassName() const override { return u"PopMsgDailog"; }
  ui::UINT GetClassStyle() const override { return 0x080B; }
  void OnFinalMessage(ui::HWND hwnd) override;
  // Lays the window out for the title and the mode and colours it.
  void InitWindow() override;
  ui::CDuiString GetSkinFile() override { return m_sSkinFile; }
  ui::LRESULT HandleCustomMessage(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
                                  bool& bHandled) override;
  ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) override;
  void Notify(ui::TNotifyUI& msg) override;
  ui::CControlUI* CreateControl(const ui::CDuiString& className) override;

  // The value the window closes with, readable after the object is gone: 0
  // until the window closes after a click on a confirm button.
  std::shared_ptr<const PopResult> Result() const { return result_; }

  int m_nMode = kPopModeOkCancel;
  ui::CDuiString m_sSkinFile;
  ui::CDuiString m_sTitle;
  ui::CDuiString m_sMessage;
  std::uint8_t m_bDarkMode = 0;

 private:
  void ApplyColors();

  // Set by a click on a confirm button; any other way of closing returns 0.
  bool confirmed_ = false;
  std::shared_ptr<PopResult> result_ = std::make_shared<PopResult>(kPopCancelled);
};

// Colours a built message pop-up layout for the display mode: background,
// message and title, and the buttons of `mode`. The pop-up dresses itself
// with it; previews of the pop-up use it to look the same.
void ApplyPopMessageColors(ui::CPaintManagerUI& pm, int mode, bool dark);

// Shows the pop-up owned by and centred on `parent` and runs it modally on the
// calling thread. Returns 1 when the user confirmed, 0 for cancel, Escape, the
// window's close or anything else that ends it.
PopResult PopMessage(ui::HWND parent, int mode, const ui::CDuiString& message, bool dark,
                     const ui::CDuiString& title);

// The pop-up over a window that dims itself meanwhile: shows `overlay` (found
// by the name "disabled_window" in `owner`'s layout when null, and remembered
// there), runs PopMessage with `owner` as parent and hides the overlay again
// whatever the result.
PopResult PopMessageOverOverlay(ui::CWindowWnd& owner, ui::CControlUI*& overlay, int mode,
                                const ui::CDuiString& message, bool dark,
                                const ui::CDuiString& title);
