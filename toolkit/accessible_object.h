// The ATK objects that stand for the application, its windows and their
// controls (GObject types of our own, as a toolkit without GTK makes them).
// Created when the bridge or the toolkit first asks for one and kept until
// their control or window goes, then marked defunct. UI thread only.
#pragma once

#include <atk/atk.h>

#include <functional>
#include <string>

#include "toolkit/accessibility.h"

namespace toolkit::accessibility {

// The application object (created on first use).
AtkObject* Root();
// The object of a window or a control, created when missing (null for null).
AtkObject* ForWindow(ui::CWindowWnd* window);
AtkObject* ForControl(ui::CControlUI* control);
// Whether objects were made and this is the thread that made them (only it
// may look them up or drop them). False before the first object: with no
// objects there is nothing to tell of a change.
bool ObjectsMadeOnThisThread();
// The object already made for a window or control, or null.
AtkObject* Existing(const void* target);
// The window or control went: its object turns defunct and is dropped.
void Forget(const void* target);
// Sends what changed among the object's children since they were last read.
void Republish(AtkObject* object);
// The index of `child` among the visible children of its parent's object, or -1.
int IndexInParent(AtkObject* child);

// Sends what changed in the text of an edit or a live line since it was last
// sent, as text-remove and text-insert events (a password's marks, never its
// characters; a line that is not showing has no text). `whole`: as if nothing
// had been sent yet (a line whose object was made as it came up).
void SendTextChanges(AtkObject* object, bool whole = false);

// Runs `task` on the UI thread from its loop, outside the bridge's dispatch
// (an action may open a modal pop-up). Defined with the bridge.
void RunLater(std::function<void()> task);

// The name the program's texts give a control that shows no text (an
// icon-only button), in the user's language, from the source set with
// SetNameSource; "" when it has none.
std::string NameFromProgramTexts(const ui::CControlUI& control);

// What a page is announced by: its name, else the first text it shows.
std::string TitleOf(ui::CControlUI* page);

// The name a control shows to assistive technologies (also for tests).
const char* NameOf(AtkObject* object);

}  // namespace toolkit::accessibility
