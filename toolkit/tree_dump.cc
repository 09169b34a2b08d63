/*
 * Serialises the controls of the calling thread's shown windows to JSON for the file named by
 * ORLUSSD_UI_DUMP. DumpRoot renders a manager first so its layout is current, then DumpControl
 * walks the tree using the manager's screen origin. WriteTreeDumpIfRequested writes every shown
 * window, top first, through a temporary file. NoteTreeChanged sets a per-thread flag that
 * FlushTreeDump turns into one write.
 */
#include "toolkit/tree_dump.h"

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "toolkit/containers.h"
#include "toolkit/edit.h"
#include "toolkit/paint_manager.h"
#include "toolkit/window.h"

namespace toolkit {

namespace {

// Builds one control's node and recurses into its children. The same origin is passed down, so
// every rectangle in the tree is offset to screen coordinates alike.
Json::Value DumpControl(ui::CControlUI* control, ui::POINT origin) {
  Json::Value node(Json::objectValue);
  node["name"] = control->GetName().ToUtf8();
  node["class"] = ui::CDuiString::ToUtf8(control->GetClass());
  ui::RECT rc = control->GetPos().Offset(origin.x, origin.y);
  Json::Value rect(Json::arrayValue);
  rect.append(rc.left);
  rect.append(rc.top);
  rect.append(rc.right);
  rect.append(rc.bottom);
  node["rect"] = rect;
  node["visible"] = control->IsVisibleOnScreen();
  node["enabled"] = control->IsEnabled();
  node["selected"] = control->IsSelectedState();
  node["focused"] = control->IsFocused();
  if (control->IsPasswordText()) {
    // The length only, and without a copy of the text to wipe afterwards.
    auto* edit = ui::ControlCast<ui::CEditUI>(control);
    // Zero when the control reports password text but is not an edit.
    node["textLength"] = edit ? edit->GetTextLength() : 0;
  } else {
    node["text"] = control->GetText().ToUtf8();
  }
  // Tab layouts also record the selected page index.
  if (auto* tab = ui::ControlCast<ui::CTabLayoutUI>(control))
    node["current"] = tab->GetCurSel();
  // A leaf carries no children key at all.
  if (control->GetChildCount() > 0) {
    Json::Value children(Json::arrayValue);
    for (int i = 0; i < control->GetChildCount(); ++i)
      children.append(DumpControl(control->GetChildAt(i), origin));
    node["children"] = children;
  }
  return node;
}

}  // namespace

namespace {

Json::Value DumpRoot(ui::CPaintManagerUI& manager) {
  ui::POINT origin = manager.GetScreenOrigin();
  // Without a root this returns a null value, and callers skip such windows.
  if (!manager.GetRoot()) return Json::Value();
  manager.Render();  // brings the layout up to date
  return DumpControl(manager.GetRoot(), origin);
}

// The client area on screen: for origin (10,20) and size 300 by 200 it is [10,20,310,220].
Json::Value Rect(ui::CPaintManagerUI& manager) {
  ui::POINT origin = manager.GetScreenOrigin();
  ui::SIZE size = manager.GetClientSize();
  Json::Value rect(Json::arrayValue);
  rect.append(origin.x);
  rect.append(origin.y);
  rect.append(origin.x + size.cx);
  rect.append(origin.y + size.cy);
  return rect;
}

std::string Write(const Json::Value& root) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = " ";
  return Json::writeString(writer, root);
}

// Where the dump goes, or null. Read each time: tests set and clear it
// within one process.
const char* DumpPath() {
  const char* path = std::getenv("ORLUSSD_UI_DUMP");
  // An empty variable counts as unset.
  return path && *path ? path : nullptr;
}

// Per thread, since each thread has its own window list and loop.
thread_local bool t_changed = false;

}  // namespace

std::string DumpTreeJson(ui::CPaintManagerUI& manager, const std::string& windowClass) {
  Json::Value root(Json::objectValue);
  root["window"] = windowClass;
  root["rect"] = Rect(manager);
  Json::Value controls(Json::arrayValue);
  // At most one entry, for this manager's root.
  if (Json::Value control = DumpRoot(manager); !control.isNull()) controls.append(control);
  root["controls"] = controls;
  return Write(root);
}

void WriteTreeDumpIfRequested() {
  const char* path = DumpPath();
  if (!path) return;
  // Cleared before anything is checked, so a pending flush stops even when no window can be
  // dumped.
  t_changed = false;
  const std::vector<ui::CWindowWnd*> shown = ui::CWindowWnd::ShownWindows();
  if (shown.empty() || !shown.front()->GetPaintManager()) return;
  // The top window names the dump; its controls come first, then those of
  // the windows below it (a pop-up's owner), each with its own window.
  ui::CWindowWnd* top = shown.front();
  Json::Value root(Json::objectValue);
  root["window"] = top->GetWindowClassName().ToUtf8();
  root["rect"] = Rect(*top->GetPaintManager());
  Json::Value controls(Json::arrayValue);
  Json::Value windows(Json::arrayValue);
  for (ui::CWindowWnd* window : shown) {
    ui::CPaintManagerUI* manager = window->GetPaintManager();
    if (!manager) continue;
    Json::Value control = DumpRoot(*manager);
    if (control.isNull()) continue;
    // Each root carries its window's class, which matches an entry in windows.
    control["window"] = window->GetWindowClassName().ToUtf8();
    controls.append(control);
    Json::Value entry(Json::objectValue);
    entry["window"] = window->GetWindowClassName().ToUtf8();
    entry["rect"] = Rect(*manager);
    entry["modal"] = window->IsModal();
    windows.append(entry);
  }
  root["controls"] = controls;
  root["windows"] = windows;
  const std::string json = Write(root);
  // Write beside and rename, so a reader never sees half a file.
  std::string tmp = std::string(path) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << json << "\n";
    // On a failed write the rename is skipped and the previous dump stays.
    if (!out) return;
  }
  std::rename(tmp.c_str(), path);
}

void NoteTreeChanged() {
  // Marked only while a dump is wanted, so FlushTreeDump does nothing otherwise.
  if (DumpPath()) t_changed = true;
}

void FlushTreeDump() {
  if (t_changed) WriteTreeDumpIfRequested();
}

}  // namespace toolkit
