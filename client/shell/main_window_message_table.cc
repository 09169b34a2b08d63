// The window's message table: device events, the state recheck timer, the
// workers' replies and the window's own messages from its threads.
#include <string>

#include "client/security/security_messages.h"
#include "client/shell/client_messages.h"
#include "client/shell/main_window.h"
#include "client/shell/trace.h"
#include "client/update/main_window_update.h"
#include "common/bridge/bridge_api.h"
#include "toolkit/menu.h"

namespace {

const char* MessageName(ui::UINT msg) {
  switch (msg) {
    case platform::WM_TIMER:
      return "WM_TIMER";
    case platform::WM_DEVICECHANGE:
      return "WM_DEVICECHANGE";
    case WM_MENUCLICK:
      return "WM_MENUCLICK";
    case WM_DOWNLOAD_PROGRESS:
      return "WM_DOWNLOAD_PROGRESS";
    case WM_FORMAT_DONE:
      return "WM_FORMAT_DONE";
    case WM_LOGIN_OK:
      return "WM_LOGIN_OK";
    case WM_LOGIN_FAILED:
      return "WM_LOGIN_FAILED";
    case WM_FORMAT_FAILED:
      return "WM_FORMAT_FAILED";
    case WM_FP_VERIFY_EVENT:
      return "WM_FP_VERIFY_EVENT";
    case WM_FP_ENROL_EVENT:
      return "WM_FP_ENROL_EVENT";
    case WM_CAPACITY_REFRESH:
      return "WM_CAPACITY_REFRESH";
    case WM_AUTO_EXIT:
      return "WM_AUTO_EXIT";
    case WM_SHOW_REQUEST:
      return "WM_SHOW_REQUEST";
    case WM_DOWNLOAD_FINISHED:
      return "WM_DOWNLOAD_FINISHED";
    case WM_PASSWORD_WORKER:
      return "WM_PASSWORD_WORKER";
    case WM_ERASED_DRIVE_CHECK:
      return "WM_ERASED_DRIVE_CHECK";
    default:
      return nullptr;
  }
}

void TraceMessage(const char* name, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (!shell::TraceEnabled()) return;
  shell::TraceLine(std::string("message ") + name + " " + std::to_string(wParam) + " " +
                   std::to_string(lParam));
}

}  // namespace

ui::LRESULT CMainWnd::OnCustomMessage(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
                                      bool& handled) {
  const char* name = MessageName(msg);
  if (!name) return 0;
  // The capacity ticks come once a second from their thread, and the
  // toolkit's own timers (caret, animations) several times a second; they
  // would bury everything else in the trace.
  const bool noisy =
      msg == WM_CAPACITY_REFRESH || (msg == platform::WM_TIMER && wParam != TIMER_STATE_RECHECK);
  if (!noisy) TraceMessage(name, wParam, lParam);

  switch (msg) {
    case platform::WM_TIMER:
      if (wParam == TIMER_STATE_RECHECK) OnStateRecheckTimer();
      break;
    case platform::WM_DEVICECHANGE:
      if (wParam == platform::DBT_DEVICEARRIVAL) {
        OnDeviceArrival();
      } else if (wParam == platform::DBT_DEVICEREMOVECOMPLETE) {
        OnDeviceRemoval();
      }
      break;
    case WM_MENUCLICK:
      if (auto command = ui::CMenuWnd::TakeMenuCmd(wParam)) OnMoreMenuClick(command->szName);
      break;
    case WM_DOWNLOAD_PROGRESS:
      if (auto* bar = m_pm.FindControl<ui::CProgressUI>(u"progress_download")) {
        bar->SetValue(static_cast<int>(wParam));
      }
      break;
    case WM_FORMAT_DONE:
      OnFormatDone();
      break;
    case WM_FORMAT_FAILED:
      OnFormatFailed(wParam);
      break;
    case WM_LOGIN_OK:
      // The answer is not used; the drive is asked once all the same.
      bridgeApi->GetDriveSecurityState(currentDriveIndex);
      OnLoginReply(true, wParam);
      break;
    case WM_LOGIN_FAILED:
      OnLoginReply(false, wParam);
      break;
    case WM_FP_VERIFY_EVENT:
      OnFingerprintVerifyEvent(wParam, lParam);
      handled = true;
      break;
    case WM_FP_ENROL_EVENT:
      OnFingerprintEnrolEvent(wParam, lParam);
      handled = true;
      break;
    case WM_CAPACITY_REFRESH:
      RefreshCapacity();
      handled = true;
      break;
    case WM_AUTO_EXIT:
      OnAutoExit();
      handled = true;
      break;
    case WM_SHOW_REQUEST:
      BringToFront();
      handled = true;
      break;
    case WM_DOWNLOAD_FINISHED:
      update::OnInstallerDownloadFinished(*this, wParam, lParam);
      handled = true;
      break;
    case WM_PASSWORD_WORKER:
      OnPasswordWorkerEvent(wParam);
      handled = true;
      break;
    case WM_ERASED_DRIVE_CHECK:
      OnErasedDriveCheck();
      handled = true;
      break;
  }
  return 0;
}
