#include "toolkit/accessibility.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>
#include <errno.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/message_loop.h"
#include "toolkit/accessible_object.h"
#include "toolkit/containers.h"
#include "toolkit/control.h"
#include "toolkit/edit.h"
#include "toolkit/glib_pump.h"
#include "toolkit/window.h"

namespace toolkit::accessibility {

namespace {

std::atomic<bool> g_active{false};
std::thread::id g_uiThread;
std::atomic<bool> g_started{false};
NameSource g_nameSource;
GlibPump* g_pump = nullptr;  // lives as long as the process: the bridge does too

// Whether the bridge runs and this is the UI thread (the one that started it):
// the guard of what only a running bridge has to tell.
bool BridgeActiveOnThisThread() {
  return g_active.load(std::memory_order_acquire) && std::this_thread::get_id() == g_uiThread;
}

bool Wanted() {
  const char* setting = std::getenv("ORLUSSD_ACCESSIBILITY");
  if (setting && std::strcmp(setting, "0") == 0) return false;
  const char* noBridge = std::getenv("NO_AT_BRIDGE");
  if (noBridge && std::strcmp(noBridge, "1") == 0) return false;
  // Without a session bus there is no accessibility bus to ask for.
  return std::getenv("AT_SPI_BUS_ADDRESS") || std::getenv("DBUS_SESSION_BUS_ADDRESS");
}

// ---- AtkUtil: the toolkit's part of ATK (root, name, event listeners) ----

struct Listener {
  guint signal;
  gulong hook;
};
std::map<guint, Listener> g_listeners;
guint g_nextListener = 1;

// "Gtk:AtkObject:state-change" or "Atk:AtkWindow:activate": a hook on every
// emission of that signal of that type, as GTK does.
guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* eventType) {
  gchar** parts = g_strsplit(eventType, ":", 3);
  guint id = 0;
  if (parts[0] && parts[1] && parts[2]) {
    const GType type = g_type_from_name(parts[1]);
    if (type) {
      // Signals are known once the class or interface is.
      gpointer klass =
          G_TYPE_IS_INTERFACE(type) ? g_type_default_interface_ref(type) : g_type_class_ref(type);
      const guint signal = g_signal_lookup(parts[2], type);
      if (signal) {
        const gulong hook =
            g_signal_add_emission_hook(signal, 0, listener, g_strdup(eventType), g_free);
        id = g_nextListener++;
        g_listeners[id] = {signal, hook};
      }
      if (!G_TYPE_IS_INTERFACE(type)) g_type_class_unref(klass);
    }
  }
  g_strfreev(parts);
  return id;
}

void RemoveGlobalEventListener(guint id) {
  auto it = g_listeners.find(id);
  if (it == g_listeners.end()) return;
  g_signal_remove_emission_hook(it->second.signal, it->second.hook);
  g_listeners.erase(it);
}

AtkObject* GetRoot() { return Root(); }
const gchar* GetToolkitName() { return "ORLU skin"; }
const gchar* GetToolkitVersion() { return "1.0"; }

void InstallUtil() {
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->add_global_event_listener = AddGlobalEventListener;
  util->remove_global_event_listener = RemoveGlobalEventListener;
  util->get_root = GetRoot;
  util->get_toolkit_name = GetToolkitName;
  util->get_toolkit_version = GetToolkitVersion;
}

// On the UI thread once the helper found the bus.
void Activate() {
  InstallUtil();
  Root();
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) return;
  g_active.store(true, std::memory_order_release);
  // The window and the focus a screen reader started before us never heard of.
  if (ui::CWindowWnd* top = ui::CWindowWnd::TopWindow()) {
    g_signal_emit_by_name(ForWindow(top), "activate");
    if (ui::CPaintManagerUI* pm = top->GetPaintManager(); pm && pm->GetFocus())
      FocusChanged(nullptr, pm->GetFocus());
  }
  g_pump->Kick();
}

void Emitted() {
  if (g_pump) g_pump->Kick();
}

// After the code that caused it has run (a page is dressed after it is
// selected): from the loop while the bridge runs, else (objects read in-process)
// at once.
void Soon(std::function<void()> task) {
  if (g_pump && g_active.load(std::memory_order_acquire)) {
    RunLater(std::move(task));
  } else {
    task();
  }
}

std::set<AtkObject*> g_pagesPending;

void AnnouncePage(ui::CControlUI* tabs) {
  ui::CPaintManagerUI* pm = tabs->GetManager();
  ui::CWindowWnd* window = pm ? ui::CWindowWnd::FromHandle(pm->GetPaintWindow()) : nullptr;
  if (!window || !window->IsWindowVisible() || !tabs->IsVisibleOnScreen()) return;
  auto* container = ui::ControlCast<ui::CContainerUI>(tabs);
  ui::CControlUI* page = nullptr;
  for (int i = 0; container && !page && i < tabs->GetChildCount(); ++i)
    if (container->IsChildShown(i) && tabs->GetChildAt(i)->IsVisible()) page = tabs->GetChildAt(i);
  if (!page) return;
  // A focus that went with the old page (or never was anywhere) goes to the
  // first control of the new one, unless a pop-up above has the keyboard.
  ui::CControlUI* focus = pm->GetFocus();
  if (pm->IsInputEnabled() && (!focus || !focus->IsVisibleOnScreen())) {
    for (ui::CControlUI* control : pm->TabOrder()) {
      ui::CControlUI* c = control;
      while (c && c != page) c = c->GetParent();
      if (c) {
        pm->SetFocus(control);
        break;
      }
    }
  }
  const std::string title = TitleOf(page);
  if (!title.empty()) g_signal_emit_by_name(ForControl(page), "announcement", title.c_str());
  Emitted();
}

}  // namespace

void RunLater(std::function<void()> task) {
  if (g_pump) g_pump->Post(std::move(task));
}

std::string NameFromProgramTexts(const ui::CControlUI& control) {
  return g_nameSource ? g_nameSource(control).ToUtf8() : std::string();
}

void Start() {
  if (g_started.exchange(true)) return;
  if (!Wanted()) return;
  g_uiThread = std::this_thread::get_id();
  if (!g_get_prgname()) g_set_prgname(program_invocation_short_name);
  g_pump = new GlibPump;
  if (!g_pump->ok()) return;
  // Connecting asks the session bus where the accessibility bus is and says
  // hello to it: round trips that must not hold up the window.
  auto found = std::make_shared<std::atomic<bool>>(false);
  std::thread([found] {
    found->store(atspi_get_a11y_bus() != nullptr);
    RunLater([found] {
      if (found->load()) Activate();
    });
  }).detach();
}

bool Active() { return BridgeActiveOnThisThread(); }

void SetNameSource(NameSource source) { g_nameSource = std::move(source); }

void WindowShown(ui::CWindowWnd* window, bool shown) {
  if (!BridgeActiveOnThisThread()) return;
  AtkObject* object = ForWindow(window);
  Republish(Root());
  atk_object_notify_state_change(object, ATK_STATE_SHOWING, shown);
  if (shown) {
    // A pop-up (an alert) that comes up is read out by a screen reader.
    g_signal_emit_by_name(object, "create");
    g_signal_emit_by_name(object, "activate");
  }
  Emitted();
}

void WindowGone(ui::CWindowWnd* window) {
  if (!ObjectsMadeOnThisThread()) return;
  if (AtkObject* object = Existing(window)) {
    g_signal_emit_by_name(object, "deactivate");
    g_signal_emit_by_name(object, "destroy");
    Republish(Root());
    Forget(window);
    // The window below is the active one again.
    if (ui::CWindowWnd* top = ui::CWindowWnd::TopWindow(); top && top != window)
      g_signal_emit_by_name(ForWindow(top), "activate");
  }
  Emitted();
}

void ControlGone(ui::CControlUI* control) {
  // Objects made without the bus (by tests) go with their controls too.
  if (!ObjectsMadeOnThisThread() || !Existing(control)) return;
  Forget(control);
  Emitted();
}

void FocusChanged(ui::CControlUI* from, ui::CControlUI* to) {
  if (!BridgeActiveOnThisThread()) return;
  if (AtkObject* old = from ? Existing(from) : nullptr)
    atk_object_notify_state_change(old, ATK_STATE_FOCUSED, FALSE);
  if (to) atk_object_notify_state_change(ForControl(to), ATK_STATE_FOCUSED, TRUE);
  Emitted();
}

void TextChanged(ui::CControlUI* control) {
  // Objects exist only while someone reads them (a reader on the bus, a test).
  if (!ObjectsMadeOnThisThread()) return;
  AtkObject* object = Existing(control);
  if (!object) return;
  // Typing is echoed: a password's by its marks only.
  SendTextChanges(object);
  if (ui::ControlCast<ui::CEditUI>(control)) {
    g_signal_emit_by_name(object, "visible-data-changed");
    g_signal_emit_by_name(object, "text-caret-moved", atk_text_get_caret_offset(ATK_TEXT(object)));
  } else {
    // A line whose text changes (an error, a hint) is named by that text.
    g_object_notify(G_OBJECT(object), "accessible-name");
  }
  Emitted();
}

void CaretMoved(ui::CControlUI* control) {
  if (!ObjectsMadeOnThisThread()) return;
  AtkObject* object = Existing(control);
  if (!object || !ATK_IS_TEXT(object)) return;
  g_signal_emit_by_name(object, "text-caret-moved", atk_text_get_caret_offset(ATK_TEXT(object)));
  Emitted();
}

void ValueChanged(ui::CControlUI* control) {
  if (!ObjectsMadeOnThisThread()) return;
  AtkObject* object = Existing(control);
  if (!object || !ATK_IS_VALUE(object)) return;
  g_object_notify(G_OBJECT(object), "accessible-value");
  Emitted();
}

void PageChanged(ui::CControlUI* tabs) {
  if (!ObjectsMadeOnThisThread()) return;
  AtkObject* object = Existing(tabs);
  // Nobody has read this window, or the page is already on its way.
  if (!object || !g_pagesPending.insert(object).second) return;
  g_object_ref(object);
  Soon([tabs, object] {
    g_pagesPending.erase(object);
    // The layout may have gone meanwhile (its object is then another one or none).
    if (Existing(tabs) == object) AnnouncePage(tabs);
    g_object_unref(object);
  });
}

void StateChanged(ui::CControlUI* control) {
  if (!ObjectsMadeOnThisThread()) return;
  AtkObject* object = Existing(control);
  if (object) {
    AtkStateSet* states = atk_object_ref_state_set(object);
    for (AtkStateType state : {ATK_STATE_SHOWING, ATK_STATE_VISIBLE, ATK_STATE_ENABLED,
                               ATK_STATE_SENSITIVE, ATK_STATE_CHECKED, ATK_STATE_SELECTED}) {
      atk_object_notify_state_change(object, state, atk_state_set_contains_state(states, state));
    }
    g_object_unref(states);
  }
  // Its parent tells of a child that came or went; one that came (never read
  // while hidden) gets its object then.
  if (ui::CControlUI* parent = control->GetParent()) ChildrenChanged(parent);
  // A live line that comes up is read out; one that goes has nothing to say.
  if (AtkObject* now = Existing(control)) SendTextChanges(now, /*whole=*/now != object);
  Emitted();
}

void ChildrenChanged(ui::CControlUI* container) {
  if (!ObjectsMadeOnThisThread()) return;
  AtkObject* object = Existing(container);
  if (!object) return;
  Republish(object);
  Emitted();
}

}  // namespace toolkit::accessibility
