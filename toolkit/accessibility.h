// The controls on the desktop's accessibility bus (AT-SPI, through the ATK
// bridge), so that screen readers, magnifiers and test tools see the tree a
// sighted user sees. Inactive unless an accessibility bus can be reached:
// every call below is then one check of a flag.
//
// Threads: everything runs on the thread that created the first window (the
// UI thread); calls from other threads are ignored. Finding the bus happens on
// a helper thread, and the bus is served from the UI thread's loop without
// ever blocking it (toolkit/glib_pump.h).
#pragma once

#include <functional>

#include "toolkit/dui_string.h"

namespace ui {
class CControlUI;
class CWindowWnd;
}  // namespace ui

namespace toolkit::accessibility {

// Looks for the bus once per process, from the first window created; the
// bridge starts when one answers. ORLUSSD_ACCESSIBILITY=0 (or NO_AT_BRIDGE=1)
// keeps it off.
void Start();
// Whether the bridge runs (on the UI thread).
bool Active();

// The name of a control that shows no text (an icon-only button): the
// program's texts in the user's language. Returns an empty text when it has
// none. Set from the UI thread before the bridge starts, or at any time there.
using NameSource = std::function<ui::CDuiString(const ui::CControlUI&)>;
void SetNameSource(NameSource source);

// What changed, as the toolkit sees it.
void WindowShown(ui::CWindowWnd* window, bool shown);
void WindowGone(ui::CWindowWnd* window);
void ControlGone(ui::CControlUI* control);
void FocusChanged(ui::CControlUI* from, ui::CControlUI* to);
void TextChanged(ui::CControlUI* control);
// An edit's caret moved.
void CaretMoved(ui::CControlUI* control);
// A progress bar's value or range changed.
void ValueChanged(ui::CControlUI* control);
// A tab layout shows another page: it is announced by its title, and the
// keyboard focus, when it went with the old page, moves to the new one.
void PageChanged(ui::CControlUI* tabs);
// Shown, hidden, enabled, checked or selected.
void StateChanged(ui::CControlUI* control);
// The visible children of a container changed (a page was selected, a row
// added or removed).
void ChildrenChanged(ui::CControlUI* container);

}  // namespace toolkit::accessibility
