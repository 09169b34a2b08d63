// The window's message table: device events, the state recheck timer, the
// workers' replies and the window's own messages from its threads. One row
// per message of window_messages.h: its number, its name in the trace, its
// handler.
#include <algorithm>
#include <string>

#include "client/shell/main_window.h"
#include "client/shell/trace.h"
#include "client/shell/window_messages.h"
#include "common/bridge/bridge_api.h"
#include "toolkit/menu.h"

namespace {

void TraceMessage(const char* name, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (!shell::TraceEnabled()) return;
  shell::TraceLine(std::string("message ") + name + " " + std::to_string(wParam) + " " +
                   std::to_string(lParam));
}

}  // namespace

// Defined in a member so that the handlers may call the window's private
// members.
std::span<const CMainWnd::MessageRow> CMainWnd::MessageTable() {
  using W = ui::WPARAM;
  using L = ui::LPARAM;
  static const MessageRow kRows[] = {
      {platform::WM_TIMER, "WM_TIMER",
       [](CMainWnd& w, W timer, L) {
         if (timer == TIMER_STATE_RECHECK) w.OnStateRecheckTimer();
       },
       false},
      {platform::WM_DEVICECHANGE, "WM_DEVICECHANGE",
       [](CMainWnd& w, W event, L) {
         if (event == platform::DBT_DEVICEARRIVAL) {
           w.OnDeviceArrival();
         } else if (event == platform::DBT_DEVICEREMOVECOMPLETE) {
           w.OnDeviceRemoval();
         }
       },
       false},
      {WM_MENUCLICK, "WM_MENUCLICK",
       [](CMainWnd& w, W ticket, L) {
         if (auto command = ui::CMenuWnd::TakeMenuCmd(ticket)) w.OnMoreMenuClick(command->szName);
       },
       false},
      {WM_DOWNLOAD_PROGRESS, "WM_DOWNLOAD_PROGRESS",
       [](CMainWnd& w, W percent, L) {
         if (auto* bar = w.m_pm.FindControl<ui::CProgressUI>(u"progress_download")) {
           bar->SetValue(static_cast<int>(percent));
         }
       },
       false},
      {WM_FORMAT_DONE, "WM_FORMAT_DONE", [](CMainWnd& w, W, L) { w.OnFormatDone(); }, false},
      {WM_LOGIN_OK, "WM_LOGIN_OK", [](CMainWnd& w, W tag, L) { w.OnLoginOk(tag); }, false},
      {WM_LOGIN_FAILED, "WM_LOGIN_FAILED",
       [](CMainWnd& w, W tag, L) { w.OnLoginReply(false, tag); }, false},
      {WM_FORMAT_FAILED, "WM_FORMAT_FAILED", [](CMainWnd& w, W left, L) { w.OnFormatFailed(left); },
       false},
      {WM_FP_VERIFY_EVENT, "WM_FP_VERIFY_EVENT",
       [](CMainWnd& w, W event, L value) { w.OnFingerprintVerifyEvent(event, value); }, true},
      {WM_FP_ENROL_EVENT, "WM_FP_ENROL_EVENT",
       [](CMainWnd& w, W event, L value) { w.OnFingerprintEnrolEvent(event, value); }, true},
      {WM_CAPACITY_REFRESH, "WM_CAPACITY_REFRESH", [](CMainWnd& w, W, L) { w.RefreshCapacity(); },
       true},
      {WM_AUTO_EXIT, "WM_AUTO_EXIT", [](CMainWnd& w, W, L) { w.OnAutoExit(); }, true},
      {WM_SHOW_REQUEST, "WM_SHOW_REQUEST", [](CMainWnd& w, W, L) { w.BringToFront(); }, true},
      {WM_DOWNLOAD_FINISHED, "WM_DOWNLOAD_FINISHED",
       [](CMainWnd& w, W saved, L heldOff) { w.OnInstallerDownloadFinished(saved, heldOff); },
       true},
      {WM_PASSWORD_WORKER, "WM_PASSWORD_WORKER",
       [](CMainWnd& w, W event, L) { w.OnPasswordWorkerEvent(event); }, true},
      {WM_ERASED_DRIVE_CHECK, "WM_ERASED_DRIVE_CHECK",
       [](CMainWnd& w, W, L) { w.OnErasedDriveCheck(); }, true},
  };
  return kRows;
}

ui::LRESULT CMainWnd::OnCustomMessage(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
                                      bool& handled) {
  const std::span<const MessageRow> table = MessageTable();
  const auto row = std::find_if(table.begin(), table.end(),
                                [msg](const MessageRow& r) { return r.number == msg; });
  // Not one of the window's messages: the toolkit's own handling alone.
  if (row == table.end()) return 0;
  // The capacity ticks come once a second from their thread, and the
  // toolkit's own timers (caret, animations) several times a second; they
  // would bury everything else in the trace.
  const bool noisy =
      msg == WM_CAPACITY_REFRESH || (msg == platform::WM_TIMER && wParam != TIMER_STATE_RECHECK);
  if (!noisy) TraceMessage(row->name, wParam, lParam);
  row->handle(*this, wParam, lParam);
  if (row->marksHandled) handled = true;
  return 0;
}
