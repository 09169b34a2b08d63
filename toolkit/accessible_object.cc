/*
 * Puts each window and control of the toolkit behind an ATK object of its own GObject type, so the
 * ATK bridge can walk a tree: the application root lists the shown windows, a window lists its
 * root control, and a control lists its shown children. ForWindow and ForControl make an object
 * the first time something asks for it, and a map keyed by the window or control pointer hands it
 * back later; Forget takes it out of the map and marks it defunct. Subtypes add action, text,
 * editable-text or value interfaces, chosen by the kind of control. Each object caches the
 * children and the text it last reported, so Republish and SendTextChanges can send only the
 * differences. All of this is checked to run on the thread that made the first object.
 */
#include "toolkit/accessible_object.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/secure_zero.h"
#include "platform/text.h"
#include "platform/thread_checker.h"
#include "toolkit/accessibility.h"
#include "toolkit/button.h"
#include "toolkit/containers.h"
#include "toolkit/edit.h"
#include "toolkit/gif_anim.h"
#include "toolkit/list.h"
#include "toolkit/menu.h"
#include "toolkit/progress.h"
#include "toolkit/text_diff.h"
#include "toolkit/window.h"

namespace toolkit::accessibility {

namespace {

// The application root is the one object with no target; windows and controls point at what they
// stand for.
enum class Kind { kApplication, kWindow, kControl };

// The instance: an AtkObject and what it stands for.
struct Accessible {
  // Must stay the first member: Self reinterprets an AtkObject pointer as an Accessible pointer.
  AtkObject parent;
  Kind kind;
  void* target;  // ui::CWindowWnd* or ui::CControlUI*; null once it went
  // What get_name and get_description last returned (ATK lends the strings).
  std::string* name;
  std::string* description;
  // The children last reported to the bus (null before anyone asked): a
  // change is sent as the difference to them.
  std::vector<void*>* published;
  // The text of an edit or a live line as last sent (a password's marks):
  // changes go out as what was removed and what was inserted. Null for others.
  std::u16string* sent;
  // Whether sent was taken while the edit was in password mode. A change of this flag is reported
  // as a role change, not as text.
  bool sentMasked;
};

struct AccessibleClass {
  AtkObjectClass parent;
};

// The parent class, whose finalize Finalize chains to after freeing the instance's strings.
gpointer g_parentClass = nullptr;
// One object per window or control pointer. The map holds the reference that Forget drops; the
// root is never in it.
std::unordered_map<const void*, AtkObject*> g_objects;
// The thread that made the objects (the UI thread); set with the first one.
std::atomic<bool> g_made{false};
// Read only after g_made is seen with acquire, which pairs with the release store in Make.
std::thread::id g_thread;
// Asserts that the objects are made, looked up and dropped on that thread only.
struct ObjectThreadChecker : platform::ThreadChecker {
  ObjectThreadChecker() { DetachFromThread(); }  // bound by the first object made
};
ObjectThreadChecker g_objectThread;
AtkObject* g_root = nullptr;

Accessible* Self(gpointer object) { return reinterpret_cast<Accessible*>(object); }

// Null for windows and the root, and for any object whose control was forgotten.
ui::CControlUI* ControlOf(gpointer object) {
  ORLU_CHECK_OWNER_THREAD(g_objectThread);
  Accessible* self = Self(object);
  return self->kind == Kind::kControl ? static_cast<ui::CControlUI*>(self->target) : nullptr;
}

ui::CWindowWnd* WindowOf(gpointer object) {
  ORLU_CHECK_OWNER_THREAD(g_objectThread);
  Accessible* self = Self(object);
  return self->kind == Kind::kWindow ? static_cast<ui::CWindowWnd*>(self->target) : nullptr;
}

template <class T>
bool Is(ui::CControlUI* control) {
  return ui::ControlCast<T>(control) != nullptr;
}

ui::LiveMode LiveOf(ui::CControlUI* control) {
  // Buttons and edits say what they are when focused; only lines speak up.
  if (!control || Is<ui::CButtonUI>(control) || Is<ui::CEditUI>(control) ||
      Is<ui::CProgressUI>(control))
    return ui::LiveMode::kOff;
  auto* label = ui::ControlCast<ui::CLabelUI>(control);
  return label ? label->GetLive() : ui::LiveMode::kOff;
}

ui::CWindowWnd* WindowOfControl(ui::CControlUI* control) {
  ui::CPaintManagerUI* pm = control ? control->GetManager() : nullptr;
  return pm ? ui::CWindowWnd::FromHandle(pm->GetPaintWindow()) : nullptr;
}

// A control counts as showing only when it is visible on screen and its window is visible too.
bool Showing(ui::CControlUI* control) {
  ui::CWindowWnd* window = WindowOfControl(control);
  return control->IsVisibleOnScreen() && window && window->IsWindowVisible();
}

// The children a user sees: shown ones only (the selected page of a tab layout).
std::vector<ui::CControlUI*> ShownChildren(ui::CControlUI* control) {
  std::vector<ui::CControlUI*> shown;
  auto* container = ui::ControlCast<ui::CContainerUI>(control);
  for (int i = 0; control && i < control->GetChildCount(); ++i) {
    ui::CControlUI* child = control->GetChildAt(i);
    if (!child->IsVisible() || (container && !container->IsChildShown(i))) continue;
    shown.push_back(child);
  }
  return shown;
}

std::vector<ui::CWindowWnd*> ShownWindows() {
  std::vector<ui::CWindowWnd*> windows = ui::CWindowWnd::ShownWindows();
  std::reverse(windows.begin(), windows.end());  // the oldest first: the main window
  return windows;
}

// Trims blanks at both ends: "  Open \n" gives "Open", and a text of blanks only gives "".
std::string Utf8(const ui::CDuiString& text) {
  std::string utf8 = text.ToUtf8();
  const auto first = utf8.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return utf8.substr(first, utf8.find_last_not_of(" \t\r\n") - first + 1);
}

// The shown texts below `control` (a row, a pop-up), in reading order.
void CollectTexts(ui::CControlUI* control, std::string& out, bool skipButtons) {
  for (ui::CControlUI* child : ShownChildren(control)) {
    if (skipButtons && Is<ui::CButtonUI>(child)) continue;
    if (!Is<ui::CEditUI>(child)) {
      const std::string text = Utf8(child->GetText());
      if (!text.empty()) out += (out.empty() ? "" : " ") + text;
    }
    CollectTexts(child, out, skipButtons);
  }
}

// An owned window that is not a menu: its name comes from its texts, so it is read out as an
// alert.
bool IsAlertWindow(ui::CWindowWnd* window) {
  return window && window->GetOwner() != 0 && !dynamic_cast<ui::CMenuWnd*>(window);
}

std::string NameOfControl(ui::CControlUI* control) {
  if (auto* edit = ui::ControlCast<ui::CEditUI>(control)) {
    // An edit is named by its placeholder, never by what was typed into it.
    std::string name = Utf8(edit->GetPromptText());
    if (name.empty()) name = Utf8(control->GetToolTip());
    return name;
  }
  std::string name = Utf8(control->GetText());
  if (name.empty()) name = Utf8(control->GetToolTip());
  // A list row with no text or tooltip of its own is named by the texts of its children, without
  // its buttons.
  if (name.empty() && (Is<ui::CListContainerElementUI>(control)))
    CollectTexts(control, name, /*skipButtons=*/true);
  return name;
}

// ---- AtkObject ----

const gchar* GetName(AtkObject* object) {
  Accessible* self = Self(object);
  std::string name;
  if (self->kind == Kind::kApplication) {
    name = g_get_prgname() ? g_get_prgname() : "";
  } else if (ui::CWindowWnd* window = WindowOf(object)) {
    if (IsAlertWindow(window) && window->GetPaintManager()) {
      CollectTexts(window->GetPaintManager()->GetRoot(), name, /*skipButtons=*/true);
    }
    if (name.empty()) name = Utf8(window->GetTitle());
  } else if (ui::CControlUI* control = ControlOf(object)) {
    name = NameOfControl(control);
    if (name.empty()) name = NameFromProgramTexts(*control);
  }
  *self->name = name;
  return self->name->c_str();
}

const gchar* GetDescription(AtkObject* object) {
  ui::CControlUI* control = ControlOf(object);
  *Self(object)->description = control ? Utf8(control->GetToolTip()) : "";
  return Self(object)->description->c_str();
}

// A window's parent is the root. A control's parent is its parent control or, for the root
// control, its window; a forgotten control has none.
AtkObject* GetParent(AtkObject* object) {
  Accessible* self = Self(object);
  if (self->kind == Kind::kWindow) return Root();
  ui::CControlUI* control = ControlOf(object);
  if (!control) return nullptr;
  if (control->GetParent()) return ForControl(control->GetParent());
  return ForWindow(WindowOfControl(control));
}

// The windows or controls below an object now.
std::vector<void*> CurrentChildren(AtkObject* object) {
  std::vector<void*> children;
  Accessible* self = Self(object);
  if (self->kind == Kind::kApplication) {
    for (ui::CWindowWnd* window : ShownWindows()) children.push_back(window);
  } else if (ui::CWindowWnd* window = WindowOf(object)) {
    ui::CPaintManagerUI* pm = window->GetPaintManager();
    if (pm && pm->GetRoot() && pm->GetRoot()->IsVisible()) children.push_back(pm->GetRoot());
  } else {
    for (ui::CControlUI* child : ShownChildren(ControlOf(object))) children.push_back(child);
  }
  return children;
}

// Every count or child request refreshes this cache, so the index RefChild gets matches the count
// just reported, and Republish later diffs against it.
const std::vector<void*>& Publish(AtkObject* object) {
  Accessible* self = Self(object);
  if (!self->published) self->published = new std::vector<void*>;
  *self->published = CurrentChildren(object);
  return *self->published;
}

AtkObject* ObjectFor(AtkObject* parent, void* target) {
  if (Self(parent)->kind == Kind::kApplication)
    return ForWindow(static_cast<ui::CWindowWnd*>(target));
  return ForControl(static_cast<ui::CControlUI*>(target));
}

gint GetChildCount(AtkObject* object) { return static_cast<gint>(Publish(object).size()); }

// Returns a new reference for the caller; the map keeps its own. An index outside the refreshed
// list gives null.
AtkObject* RefChild(AtkObject* object, gint index) {
  const std::vector<void*>& children = Publish(object);
  if (index < 0 || index >= static_cast<gint>(children.size())) return nullptr;
  AtkObject* child = ObjectFor(object, children[static_cast<std::size_t>(index)]);
  return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint GetIndexInParent(AtkObject* object) { return IndexInParent(object); }

// The first matching row wins, so a type listed higher takes precedence over a later row it also
// matches. Edits are handled first because their role depends on password mode.
AtkRole RoleOfControl(ui::CControlUI* control) {
  if (auto* edit = ui::ControlCast<ui::CEditUI>(control))
    return edit->IsPasswordMode() ? ATK_ROLE_PASSWORD_TEXT : ATK_ROLE_TEXT;
  const struct {
    bool (*is)(ui::CControlUI*);
    AtkRole role;
  } kRoles[] = {
      {Is<ui::CMenuElementUI>, ATK_ROLE_MENU_ITEM},
      {Is<ui::CListContainerElementUI>, ATK_ROLE_LIST_ITEM},
      {Is<ui::CMenuUI>, ATK_ROLE_MENU},
      {Is<ui::CListUI>, ATK_ROLE_LIST},
      {Is<ui::CCheckBoxUI>, ATK_ROLE_CHECK_BOX},
      {Is<ui::COptionUI>, ATK_ROLE_TOGGLE_BUTTON},
      {Is<ui::CButtonUI>, ATK_ROLE_PUSH_BUTTON},
      {Is<ui::CProgressUI>, ATK_ROLE_PROGRESS_BAR},
      {Is<ui::CGifAnimUI>, ATK_ROLE_ANIMATION},
      {Is<ui::CLabelUI>, ATK_ROLE_LABEL},
      {Is<ui::CContainerUI>, ATK_ROLE_PANEL},
  };
  for (const auto& row : kRoles)
    if (row.is(control)) return row.role;
  return ATK_ROLE_FILLER;
}

AtkRole GetRole(AtkObject* object) {
  Accessible* self = Self(object);
  if (self->kind == Kind::kApplication) return ATK_ROLE_APPLICATION;
  if (self->kind == Kind::kWindow) {
    ui::CWindowWnd* window = WindowOf(object);
    // A window without an owner is a frame, and so is a forgotten window.
    if (!window || window->GetOwner() == 0) return ATK_ROLE_FRAME;
    return IsAlertWindow(window) ? ATK_ROLE_ALERT : ATK_ROLE_WINDOW;
  }
  ui::CControlUI* control = ControlOf(object);
  return control ? RoleOfControl(control) : ATK_ROLE_INVALID;
}

// The caller owns the returned set. A forgotten target reports only DEFUNCT.
AtkStateSet* RefStateSet(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  Accessible* self = Self(object);
  if (self->kind == Kind::kApplication) return set;
  if (self->kind == Kind::kWindow) {
    ui::CWindowWnd* window = WindowOf(object);
    if (!window) {
      atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
      return set;
    }
    for (AtkStateType s : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE})
      atk_state_set_add_state(set, s);
    if (window->IsWindowVisible()) atk_state_set_add_state(set, ATK_STATE_SHOWING);
    if (window == ui::CWindowWnd::TopWindow()) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
    if (window->IsModal()) atk_state_set_add_state(set, ATK_STATE_MODAL);
    return set;
  }
  ui::CControlUI* control = ControlOf(object);
  if (!control) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  if (control->IsVisible()) atk_state_set_add_state(set, ATK_STATE_VISIBLE);
  if (Showing(control)) atk_state_set_add_state(set, ATK_STATE_SHOWING);
  bool enabled = true;
  // Enabled only if the control and every ancestor are enabled; a single disabled container
  // disables everything below it.
  for (ui::CControlUI* c = control; c; c = c->GetParent()) enabled = enabled && c->IsEnabled();
  if (enabled) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (control->WantsFocus()) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  if (control->IsFocused()) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (auto* option = ui::ControlCast<ui::COptionUI>(control)) {
    atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
    if (option->IsSelected()) atk_state_set_add_state(set, ATK_STATE_CHECKED);
  }
  if (auto* row = ui::ControlCast<ui::CListContainerElementUI>(control)) {
    atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
    if (row->IsSelected()) atk_state_set_add_state(set, ATK_STATE_SELECTED);
  }
  if (auto* edit = ui::ControlCast<ui::CEditUI>(control)) {
    atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
    if (!edit->IsReadOnly()) atk_state_set_add_state(set, ATK_STATE_EDITABLE);
  }
  return set;
}

// Name and value are copied with g_strdup, so the list and its entries belong to the caller.
AtkAttributeSet* AddAttribute(AtkAttributeSet* set, const char* name, const std::string& value) {
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup(name);
  attribute->value = g_strdup(value.c_str());
  return g_slist_append(set, attribute);
}

AtkAttributeSet* GetAttributes(AtkObject* object) {
  ui::CControlUI* control = ControlOf(object);
  if (!control) return nullptr;
  AtkAttributeSet* set = nullptr;
  // The layout's name of the control: what tests and scripts find it by.
  if (!control->GetName().IsEmpty()) set = AddAttribute(set, "id", control->GetName().ToUtf8());
  // Both the control's own and the container variants are set, with atomic true, so a reader reads
  // the whole line, not the changed part.
  if (const ui::LiveMode live = LiveOf(control); live != ui::LiveMode::kOff) {
    // A live region of its own: its whole text is read whenever it changes.
    const std::string mode = live == ui::LiveMode::kAssertive ? "assertive" : "polite";
    for (const char* name : {"live", "container-live"}) set = AddAttribute(set, name, mode);
    for (const char* name : {"atomic", "container-atomic"}) set = AddAttribute(set, name, "true");
    set = AddAttribute(set, "container-relevant", "additions text");
  }
  return set;
}

// published and sent stay null until something reads the children or until ForControl sets up text
// tracking.
void InstanceInit(GTypeInstance* instance, gpointer) {
  Accessible* self = Self(instance);
  self->name = new std::string;
  self->description = new std::string;
  self->published = nullptr;
  self->sent = nullptr;
  self->sentMasked = false;
}

// The last sent text is wiped before it is freed, since it may be typed text or a password's
// marks.
void Finalize(GObject* object) {
  Accessible* self = Self(object);
  delete self->name;
  delete self->description;
  delete self->published;
  if (self->sent) platform::SecureZero(*self->sent);
  delete self->sent;
  G_OBJECT_CLASS(g_parentClass)->finalize(object);
}

// Registered only on the base type. The subtypes set no class_init and inherit these functions
// through the parent class copy.
void ClassInit(gpointer klass, gpointer) {
  g_parentClass = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = GetName;
  atk->get_description = GetDescription;
  atk->get_parent = GetParent;
  atk->get_n_children = GetChildCount;
  atk->ref_child = RefChild;
  atk->get_index_in_parent = GetIndexInParent;
  atk->get_role = GetRole;
  atk->ref_state_set = RefStateSet;
  atk->get_attributes = GetAttributes;
}

// ---- AtkComponent: where it is ----

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coords) {
  ui::RECT rc{0, 0, 0, 0};
  ui::POINT origin{0, 0};
  if (ui::CWindowWnd* window = WindowOf(component)) {
    rc = window->GetWindowRect();
    if (coords != ATK_XY_SCREEN) rc = rc.Offset(-rc.left, -rc.top);
  } else if (ui::CControlUI* control = ControlOf(component)) {
    rc = control->GetPos();
    if (coords == ATK_XY_SCREEN && control->GetManager())
      origin = control->GetManager()->GetScreenOrigin();
    rc = rc.Offset(origin.x, origin.y);
  }
  *x = rc.left;
  *y = rc.top;
  *width = rc.Width();
  *height = rc.Height();
}

// Refused for a forgotten control, or for one that takes no focus.
gboolean GrabFocus(AtkComponent* component) {
  ui::CControlUI* control = ControlOf(component);
  if (!control || !control->WantsFocus()) return FALSE;
  control->SetFocus();
  return TRUE;
}

void ComponentInit(gpointer iface, gpointer) {
  auto* component = static_cast<AtkComponentIface*>(iface);
  component->get_extents = GetExtents;
  component->grab_focus = GrabFocus;
}

// ---- AtkAction: press, toggle ----

const char* ActionName(ui::CControlUI* control) {
  if (!control) return "";
  if (Is<ui::COptionUI>(control)) return "toggle";
  if (Is<ui::CButtonUI>(control)) return "click";
  return "activate";
}

// The object's reference is held until the task runs, so a Forget in between only makes ControlOf
// return null and nothing is pressed. TRUE means the action was accepted, not performed.
gboolean DoAction(AtkAction* action, gint index) {
  if (index != 0 || !ControlOf(action)) return FALSE;
  // Later, from the loop: a click may open a modal pop-up, whose nested loop
  // must not run inside the bridge's dispatch.
  AtkObject* object = ATK_OBJECT(g_object_ref(action));
  RunLater([object] {
    ui::CControlUI* control = ControlOf(object);
    ui::CPaintManagerUI* pm = control ? control->GetManager() : nullptr;
    // What a user could not press now (under a pop-up, disabled) is not pressed.
    if (pm && pm->IsInputEnabled() && control->IsEnabled() && control->IsVisibleOnScreen())
      pm->ActivateControl(control);
    g_object_unref(object);
  });
  return TRUE;
}

// One action while the control exists, none once it was forgotten.
gint GetActionCount(AtkAction* action) { return ControlOf(action) ? 1 : 0; }

const gchar* GetActionName(AtkAction* action, gint index) {
  return index == 0 ? ActionName(ControlOf(action)) : nullptr;
}

void ActionInit(gpointer iface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(iface);
  action->do_action = DoAction;
  action->get_n_actions = GetActionCount;
  action->get_name = GetActionName;
  action->get_localized_name = GetActionName;
}

// ---- AtkText and AtkEditableText: edits (a password shows its marks only), lines ----

ui::CEditUI* EditOf(gpointer object) { return ui::ControlCast<ui::CEditUI>(ControlOf(object)); }

// What a reader may read: an edit's shown text (a password's marks), a line's text.
std::u16string ReadableText(ui::CControlUI* control) {
  if (auto* edit = ui::ControlCast<ui::CEditUI>(control)) return edit->ShownText();
  if (auto* label = ui::ControlCast<ui::CLabelUI>(control)) return label->ShownText();
  return control ? control->GetText().str() : std::u16string();
}

glong CharacterCount(std::u16string_view text) {
  return static_cast<glong>(platform::CodePointCount(text));
}

// Offsets count characters. A negative end, or one past the length, means the end; start is
// clamped into [0, end]. With "Hello", (3,-1) gives "lo" and (7,9) gives "". Temporary copies are
// wiped, and the caller frees the result.
gchar* GetText(AtkText* text, gint start, gint end) {
  ui::CControlUI* control = ControlOf(text);
  if (!control) return g_strdup("");
  std::u16string shown = ReadableText(control);
  std::string all = ui::CDuiString::ToUtf8(shown);
  platform::SecureZero(shown);
  const gchar* utf8 = all.c_str();
  const glong length = g_utf8_strlen(utf8, -1);
  if (end < 0 || end > length) end = static_cast<gint>(length);
  start = std::clamp<gint>(start, 0, end);
  const gchar* from = g_utf8_offset_to_pointer(utf8, start);
  const gchar* to = g_utf8_offset_to_pointer(utf8, end);
  gchar* part = g_strndup(from, static_cast<gsize>(to - from));
  platform::SecureZero(all);
  return part;
}

gint GetCharacterCount(AtkText* text) {
  ui::CControlUI* control = ControlOf(text);
  if (!control) return 0;
  std::u16string shown = ReadableText(control);
  const glong count = CharacterCount(shown);
  platform::SecureZero(shown);
  return static_cast<gint>(count);
}

gint GetCaretOffset(AtkText* text) {
  ui::CEditUI* edit = EditOf(text);
  if (!edit) return 0;  // a line has no caret
  // Characters before the caret (a password shows one mark for each),
  // counted in place: every keystroke asks, and a copy would be a password.
  return static_cast<gint>(edit->CharactersBefore(edit->GetCaret()));
}

// Refused in password mode. The character offset is turned into UTF-16 units before the edit's
// selection is collapsed there.
gboolean SetCaretOffset(AtkText* text, gint offset) {
  ui::CEditUI* edit = EditOf(text);
  if (!edit || edit->IsPasswordMode()) return FALSE;
  const int units = edit->UnitsBefore(offset);
  edit->SetSel(units, units);
  return TRUE;
}

// An offset past the end reads "" and yields 0.
gunichar GetCharacterAtOffset(AtkText* text, gint offset) {
  gchar* one = GetText(text, offset, offset + 1);
  const gunichar ch = one[0] ? g_utf8_get_char(one) : 0;
  g_free(one);
  return ch;
}

// Only character steps are honoured; every other granularity returns the whole text, from 0 to the
// character count.
gchar* GetStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                         gint* end) {
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    *start = offset;
    *end = offset + 1;
    return GetText(text, offset, offset + 1);
  }
  // One line: words and sentences are the whole line too.
  *start = 0;
  *end = GetCharacterCount(text);
  return GetText(text, 0, -1);
}

void TextInit(gpointer iface, gpointer) {
  auto* text = static_cast<AtkTextIface*>(iface);
  text->get_text = GetText;
  text->get_character_count = GetCharacterCount;
  text->get_caret_offset = GetCaretOffset;
  text->set_caret_offset = SetCaretOffset;
  text->get_character_at_offset = GetCharacterAtOffset;
  text->get_string_at_offset = GetStringAtOffset;
}

// Typing through the bus goes the way typing does: "textchanged", the edit's
// maximum and its character rules. The typed text (maybe a password) is read
// where the caller keeps it and its one converted copy is wiped.
void ReplaceRange(ui::CEditUI* edit, int startUnits, int endUnits, const gchar* utf8, gint bytes) {
  if (!edit || edit->IsReadOnly() || !edit->IsEnabled()) return;
  std::string_view given;
  if (utf8)
    given = bytes < 0 ? std::string_view(utf8)
                      : std::string_view(utf8, static_cast<std::size_t>(bytes));
  std::u16string typed = ui::CDuiString::FromUtf8(given);
  edit->SetSel(startUnits, endUnits);
  edit->ReplaceSel(typed);
  platform::SecureZero(typed);
}

void SetTextContents(AtkEditableText* text, const gchar* contents) {
  ui::CEditUI* edit = EditOf(text);
  if (edit) ReplaceRange(edit, 0, -1, contents, -1);
}

// On return, position is moved past the inserted characters: inserting "ab" at 3 gives 5.
void InsertText(AtkEditableText* text, const gchar* contents, gint length, gint* position) {
  ui::CEditUI* edit = EditOf(text);
  if (!edit) return;
  // Positions count characters; a password's are its marks, one per code point.
  const int at = edit->UnitsBefore(position ? *position : 0);
  ReplaceRange(edit, at, at, contents, length);
  if (position) *position += static_cast<gint>(g_utf8_strlen(contents, length));
}

void DeleteText(AtkEditableText* text, gint start, gint end) {
  ui::CEditUI* edit = EditOf(text);
  if (!edit || edit->IsPasswordMode()) {
    // A password is cleared whole or not at all: its characters are unknown here.
    if (edit && start == 0 && (end < 0 || end >= edit->GetTextLength()))
      ReplaceRange(edit, 0, -1, "", 0);
    return;
  }
  // Character offsets become UTF-16 units. A negative end is passed on as -1, like the full-range
  // calls.
  ReplaceRange(edit, edit->UnitsBefore(start), end < 0 ? -1 : edit->UnitsBefore(end), "", 0);
}

// A part of a text as a reader gets it; wiped once sent.
struct Utf8Part {
  explicit Utf8Part(std::u16string_view text) : utf8(ui::CDuiString::ToUtf8(text)) {}
  ~Utf8Part() { platform::SecureZero(utf8); }
  std::string utf8;
};

void EditableTextInit(gpointer iface, gpointer) {
  auto* text = static_cast<AtkEditableTextIface*>(iface);
  text->set_text_contents = SetTextContents;
  text->insert_text = InsertText;
  text->delete_text = DeleteText;
}

// ---- AtkValue: progress bars ----

ui::CProgressUI* ProgressOf(gpointer object) {
  return ui::ControlCast<ui::CProgressUI>(ControlOf(object));
}

// g_value_init needs an uninitialized GValue, which is how ATK hands these values in.
void SetDouble(GValue* value, double number) {
  g_value_init(value, G_TYPE_DOUBLE);
  g_value_set_double(value, number);
}

void GetCurrentValue(AtkValue* object, GValue* value) {
  ui::CProgressUI* bar = ProgressOf(object);
  SetDouble(value, bar ? bar->GetValue() : 0);
}
void GetMinimumValue(AtkValue* object, GValue* value) {
  ui::CProgressUI* bar = ProgressOf(object);
  SetDouble(value, bar ? bar->GetMinValue() : 0);
}
void GetMaximumValue(AtkValue* object, GValue* value) {
  ui::CProgressUI* bar = ProgressOf(object);
  SetDouble(value, bar ? bar->GetMaxValue() : 0);
}

void GetValueAndText(AtkValue* object, gdouble* value, gchar** text) {
  ui::CProgressUI* bar = ProgressOf(object);
  if (value) *value = bar ? bar->GetValue() : 0;
  if (text) *text = nullptr;  // the number says it all
}

// A new range for the caller, or null when the object is no progress bar.
AtkRange* GetRange(AtkValue* object) {
  ui::CProgressUI* bar = ProgressOf(object);
  return bar ? atk_range_new(bar->GetMinValue(), bar->GetMaxValue(), nullptr) : nullptr;
}

gdouble GetIncrement(AtkValue*) { return 1; }

void ValueInit(gpointer iface, gpointer) {
  auto* value = static_cast<AtkValueIface*>(iface);
  value->get_current_value = GetCurrentValue;
  value->get_minimum_value = GetMinimumValue;
  value->get_maximum_value = GetMaximumValue;
  value->get_value_and_text = GetValueAndText;
  value->get_range = GetRange;
  value->get_increment = GetIncrement;
}

// ---- the types ----

GType BaseType() {
  static GType type = 0;
  if (type) return type;
  GTypeInfo info{};
  info.class_size = sizeof(AccessibleClass);
  info.class_init = ClassInit;
  info.instance_size = sizeof(Accessible);
  info.instance_init = InstanceInit;
  type = g_type_register_static(ATK_TYPE_OBJECT, "OrluAccessible", &info, GTypeFlags(0));
  const GInterfaceInfo component{ComponentInit, nullptr, nullptr};
  g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
  return type;
}

// Each function-local static below calls this once, so each subtype name is registered a single
// time.
GType SubType(const char* name,
              std::initializer_list<std::pair<GType, GInterfaceInitFunc>> ifaces) {
  GTypeInfo info{};
  info.class_size = sizeof(AccessibleClass);
  info.instance_size = sizeof(Accessible);
  const GType type = g_type_register_static(BaseType(), name, &info, GTypeFlags(0));
  for (const auto& [iface, init] : ifaces) {
    const GInterfaceInfo interface { init, nullptr, nullptr };
    g_type_add_interface_static(type, iface, &interface);
  }
  return type;
}

GType ActionType() {
  static const GType type = SubType("OrluActionAccessible", {{ATK_TYPE_ACTION, ActionInit}});
  return type;
}
GType TextType() {
  static const GType type =
      SubType("OrluTextAccessible",
              {{ATK_TYPE_TEXT, TextInit}, {ATK_TYPE_EDITABLE_TEXT, EditableTextInit}});
  return type;
}
GType LineType() {
  static const GType type = SubType("OrluLineAccessible", {{ATK_TYPE_TEXT, TextInit}});
  return type;
}
GType ValueType() {
  static const GType type = SubType("OrluValueAccessible", {{ATK_TYPE_VALUE, ValueInit}});
  return type;
}
// AtkWindow adds only signals, so there is nothing to initialize. Window objects can then emit
// activate, create, deactivate and destroy.
GType WindowType() {
  static const GType type = SubType("OrluWindowAccessible", {{ATK_TYPE_WINDOW, nullptr}});
  return type;
}

// The first object made binds the owning thread. Kind and target are set before
// atk_object_initialize, so anything it reads already sees them.
AtkObject* Make(GType type, Kind kind, void* target) {
  ORLU_CHECK_OWNER_THREAD(g_objectThread);
  if (!g_made.load(std::memory_order_relaxed)) {
    g_thread = std::this_thread::get_id();
    g_made.store(true, std::memory_order_release);
  }
  auto* object = ATK_OBJECT(g_object_new(type, nullptr));
  Self(object)->kind = kind;
  Self(object)->target = target;
  atk_object_initialize(object, nullptr);
  return object;
}

}  // namespace

// Made once on first use and kept for the life of the process.
AtkObject* Root() {
  ORLU_CHECK_OWNER_THREAD(g_objectThread);
  if (!g_root) g_root = Make(BaseType(), Kind::kApplication, nullptr);
  return g_root;
}

// False until the first object is made, so change notices are dropped while nobody has read the
// tree.
bool ObjectsMadeOnThisThread() {
  return g_made.load(std::memory_order_acquire) && std::this_thread::get_id() == g_thread;
}

// Only looks up and never creates, so a notice about an unread control costs nothing.
AtkObject* Existing(const void* target) {
  ORLU_CHECK_OWNER_THREAD(g_objectThread);
  auto it = g_objects.find(target);
  return it == g_objects.end() ? nullptr : it->second;
}

AtkObject* ForWindow(ui::CWindowWnd* window) {
  ORLU_CHECK_OWNER_THREAD(g_objectThread);
  if (!window) return nullptr;
  if (AtkObject* object = Existing(window)) return object;
  AtkObject* object = Make(WindowType(), Kind::kWindow, window);
  g_objects.emplace(window, object);
  return object;
}

// The type is fixed at creation, by the first of these that matches: edits get text and editable
// text, buttons and list rows get actions, progress bars get a value, labels get read-only text,
// and anything else the base type.
AtkObject* ForControl(ui::CControlUI* control) {
  ORLU_CHECK_OWNER_THREAD(g_objectThread);
  if (!control) return nullptr;
  if (AtkObject* object = Existing(control)) return object;
  GType type = BaseType();
  auto* edit = ui::ControlCast<ui::CEditUI>(control);
  if (edit) {
    type = TextType();
  } else if (Is<ui::CButtonUI>(control) || Is<ui::CListContainerElementUI>(control)) {
    type = ActionType();
  } else if (Is<ui::CProgressUI>(control)) {
    type = ValueType();
  } else if (RoleOfControl(control) == ATK_ROLE_LABEL) {
    type = LineType();
  }
  AtkObject* object = Make(type, Kind::kControl, control);
  g_objects.emplace(control, object);
  // Text tracking starts from what is shown now, so the first change sends only a difference. A
  // hidden live line starts empty, so when it shows it is read whole.
  if (edit || LiveOf(control) != ui::LiveMode::kOff) {
    // What a reader has of the text from now on: a hidden line has none.
    Accessible* self = Self(object);
    self->sent = new std::u16string(edit || Showing(control) ? ReadableText(control) : u"");
    self->sentMasked = edit && edit->IsPasswordMode();
  }
  return object;
}

namespace {
// The events a screen reader follows a text by: what went, then what came,
// at the same place (in characters).
void SendTextEvents(AtkObject* object, std::u16string_view before, const TextChange& change) {
  const auto position = static_cast<gint>(CharacterCount(before.substr(0, change.at)));
  if (!change.removed.empty()) {
    const Utf8Part text(change.removed);
    g_signal_emit_by_name(object, "text-remove", position,
                          static_cast<gint>(CharacterCount(change.removed)), text.utf8.c_str());
  }
  if (!change.inserted.empty()) {
    const Utf8Part text(change.inserted);
    g_signal_emit_by_name(object, "text-insert", position,
                          static_cast<gint>(CharacterCount(change.inserted)), text.utf8.c_str());
  }
}
}  // namespace

// With whole set, the cache is wiped and emptied first, so the current text goes out as one
// insertion: a cached "abc" is sent again whole as "abc".
void SendTextChanges(AtkObject* object, bool whole) {
  ORLU_CHECK_OWNER_THREAD(g_objectThread);
  Accessible* self = Self(object);
  ui::CControlUI* control = ControlOf(object);
  if (!control || !self->sent) return;
  if (whole) {
    platform::SecureZero(*self->sent);
    self->sent->clear();
  }
  auto* edit = ui::ControlCast<ui::CEditUI>(control);
  const bool hiddenLine = !edit && !Showing(control);
  std::u16string now = hiddenLine ? u"" : ReadableText(control);
  std::u16string& before = *self->sent;
  const bool masked = edit && edit->IsPasswordMode();
  // A change of password mode sends no text events; the cache still takes the new text below.
  if (masked != self->sentMasked) {
    // Shown in clear or masked again: nothing was typed, the role changed.
    self->sentMasked = masked;
    g_object_notify(G_OBJECT(object), "accessible-role");
  } else if (hiddenLine) {
    // A line that went says nothing; shown again it is read whole.
  } else if (now != before) {
    SendTextEvents(object, before, DiffText(before, now));
  }
  // The old text is wiped and the buffers swapped, so the cache holds the new text and the local
  // buffer that goes out of scope is already zeroed.
  platform::SecureZero(before);
  before.swap(now);
}

// The target is cleared before the map's reference is dropped, so anyone still holding the object,
// such as a queued action, sees it as defunct.
void Forget(const void* target) {
  ORLU_CHECK_OWNER_THREAD(g_objectThread);
  auto it = g_objects.find(target);
  if (it == g_objects.end()) return;
  AtkObject* object = it->second;
  g_objects.erase(it);
  Self(object)->target = nullptr;
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(object);
}

// Matches the order of CurrentChildren: a window's place among the shown windows, a root control
// at 0 under its window, -1 when not shown.
int IndexInParent(AtkObject* child) {
  ORLU_CHECK_OWNER_THREAD(g_objectThread);
  Accessible* self = Self(child);
  if (self->kind == Kind::kApplication) return -1;
  if (ui::CWindowWnd* window = WindowOf(child)) {
    const std::vector<ui::CWindowWnd*> windows = ShownWindows();
    auto it = std::find(windows.begin(), windows.end(), window);
    return it == windows.end() ? -1 : static_cast<int>(it - windows.begin());
  }
  ui::CControlUI* control = ControlOf(child);
  if (!control) return -1;
  if (!control->GetParent()) return 0;
  const std::vector<ui::CControlUI*> siblings = ShownChildren(control->GetParent());
  auto it = std::find(siblings.begin(), siblings.end(), control);
  return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

// Removals are reported at their old indexes, highest first, and additions at their new ones.
// Before [A,B,C] and now [A,C,D] give remove B at 1, then add D at 2. A removed child with no
// object is not reported.
void Republish(AtkObject* object) {
  ORLU_CHECK_OWNER_THREAD(g_objectThread);
  Accessible* self = Self(object);
  if (!self->published) return;  // nobody has seen the children yet
  const std::vector<void*> before = *self->published;
  const std::vector<void*>& now = Publish(object);
  for (std::size_t i = before.size(); i-- > 0;) {
    if (std::find(now.begin(), now.end(), before[i]) != now.end()) continue;
    if (AtkObject* gone = Existing(before[i]))
      g_signal_emit_by_name(object, "children-changed::remove", static_cast<guint>(i), gone);
  }
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (std::find(before.begin(), before.end(), now[i]) != before.end()) continue;
    g_signal_emit_by_name(object, "children-changed::add", static_cast<guint>(i),
                          ObjectFor(object, now[i]));
  }
}

// Goes through ATK, which calls GetName for these objects.
const char* NameOf(AtkObject* object) { return atk_object_get_name(object); }

namespace {
// The first text shown below `control` in reading order, past edits and buttons.
std::string FirstText(ui::CControlUI* control) {
  for (ui::CControlUI* child : ShownChildren(control)) {
    if (ui::ControlCast<ui::CEditUI>(child) || ui::ControlCast<ui::CButtonUI>(child)) continue;
    std::string text = Utf8(child->GetText());
    if (text.empty()) text = FirstText(child);
    if (!text.empty()) return text;
  }
  return "";
}
}  // namespace

// Makes the page's object if nobody has read it yet. The page's name comes first, then its first
// shown text.
std::string TitleOf(ui::CControlUI* page) {
  std::string title = NameOf(ForControl(page));
  return title.empty() ? FirstText(page) : title;
}

}  // namespace toolkit::accessibility
