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
// (both leave the window partly see-through).
void InstallDisplaySkin();

// Creates and shows the window; false when it could not be built.
bool ShowDisplayWindow(TestWindow& window);

}  // namespace toolkit::testing
