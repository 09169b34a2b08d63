// Entries of the window that the security, fingerprint, update and service
// flows fill in. Until a flow exists its entry changes nothing (no page, no
// drive call, no message that could read as a success) and notes in the
// trace that it was reached.
#include <string>

#include "client/shell/main_window.h"
#include "client/shell/trace.h"

namespace {

void NotYetAvailable(const char* entry) { shell::TraceLine(std::string("unavailable ") + entry); }

}  // namespace

void CMainWnd::StartFingerprintEnrolment() { NotYetAvailable("StartFingerprintEnrolment"); }
void CMainWnd::CancelFingerprintEnrolment() { NotYetAvailable("CancelFingerprintEnrolment"); }
void CMainWnd::RebuildFingerprintRows() {}
void CMainWnd::OnFingerprintRowClick(ui::TNotifyUI&) { NotYetAvailable("OnFingerprintRowClick"); }
void CMainWnd::RenameSelectedFingerprints() {}
void CMainWnd::OnFingerprintVerifyEvent(ui::WPARAM, ui::LPARAM) {}
void CMainWnd::OnFingerprintEnrolEvent(ui::WPARAM, ui::LPARAM) {}
