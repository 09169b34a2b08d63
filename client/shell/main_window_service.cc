// The window's care for the service: started, with the user's consent, when
// no process of it runs.
#include "client/shell/main_window.h"
#include "client/shell/service_supervision.h"
#include "client/shell/trace.h"

void CMainWnd::CheckService() {
  const shell::ServiceSupervision& supervision = shell::CurrentServiceSupervision();
  if (!supervision.active) return;
  if (shell::IsServiceRunning(supervision.processName)) return;
  shell::EnsureServiceFiles(supervision);
  if (ShowPopMessage(Text("OtherAlert_NoServer"), kPopModeOkCancel) != kPopConfirmed) return;
  const bool started = supervision.launch && supervision.launch(supervision.ServiceProgram());
  shell::TraceLine(started ? "service program started" : "service program not started");
}
