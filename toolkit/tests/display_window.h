// The window the display tests show: the same layout in the SDL backend (the
// test) and the headless one (the probe program), so that their images can be
// compared pixel for pixel.
#pragma once

#include "test_window.h"
#include "toolkit/geometry.h"

namespace toolkit::testing {

inline constexpr char16_t kDisplayWindowTitle[] = u"orlu display test";
// On screen, clear of the pointer's starting place (the middle of a 1024 x 768 screen), so
// that nothing is hot before a test moves the mouse.
inline constexpr ui::RECT kDisplayWindowBounds{20, 20, 340, 280};

// Installs the skin with "display.xml": a title, an edit "name", a button "ok", a list "rows"
// of six 30-pixel rows in 60 pixels, a half transparent band and a band with rounded corners
// (both leave the window partly see-through). Also "frame.xml", a window of one colour
// (kFrameColor) with corners rounded to a 12-pixel radius, a caption band of 40 pixels holding
// "minbtn" and "closebtn" (away from the corners), an edit "name", a button "ok" and a shadow
// kFrameShadowSize wide of black at half opacity.
void InstallDisplaySkin();

inline constexpr char16_t kFrameWindowTitle[] = u"orlu frame test";
inline constexpr ui::RECT kFrameWindowBounds{200, 160, 500, 360};
inline constexpr unsigned kFrameColor = 0xFF3050A0;
inline constexpr int kFrameCornerRadius = 12;
inline constexpr int kFrameShadowSize = 8;
inline constexpr unsigned kFrameShadowColor = 0x80000000;  // premultiplied

// Creates and shows the window; false when it could not be built.
bool ShowDisplayWindow(TestWindow& window);
// The same for a frame.xml window, owned by `owner` when given.
bool ShowFrameWindow(TestWindow& window, ui::HWND owner = 0);

}  // namespace toolkit::testing
