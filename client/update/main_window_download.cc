// The installer download from the version page: the folder, the thread, the
// progress bar and the end of it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "client/shell/trace.h"
#include "client/update/installer_download.h"
#include "client/update/main_window_update.h"
#include "client/update/update_check.h"
#include "platform/known_folders.h"
#include "platform/message_loop.h"
#include "platform/spawn.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace update {
namespace {

// Guards g_picker. SetFolderPicker replaces the picker under this lock and CurrentFolderPicker
// copies it under the same lock, so a reader always gets a whole picker.
std::mutex g_pickerMutex;
// Empty until SetFolderPicker is called. While it is empty, ChooseDownloadFolder falls back to
// DesktopFolderPicker.
FolderPicker g_picker;

// The desktop's folder picker where there is one; else the user's download
// folder once the user agrees to it.
std::string DesktopFolderPicker(CMainWnd& window) {
  std::string chosen;
  // zenity is tried first, then kdialog. Each prints the chosen folder on its standard output,
  // which RunForOutput collects in `chosen`. A nonzero exit status yields no folder.
  if (std::string zenity = platform::FindProgram("zenity"); !zenity.empty()) {
    if (platform::RunForOutput({zenity, "--file-selection", "--directory"}, &chosen) != 0)
      return {};
  } else if (std::string kdialog = platform::FindProgram("kdialog"); !kdialog.empty()) {
    if (platform::RunForOutput({kdialog, "--getexistingdirectory", platform::DownloadsFolder()},
                               &chosen) != 0) {
      return {};
    }
  } else {
    // With neither program found, the download folder is shown in an OK/Cancel pop-up and is
    // returned only when the user confirms it.
    const std::string folder = platform::DownloadsFolder();
    if (folder.empty()) return {};
    const ui::CDuiString text(platform::Utf8ToUtf16(folder));
    const PopResult answer =
        window.ShowPopMessage(text, kPopModeOkCancel, CMainWnd::Text("Version_Download"));
    return answer == kPopConfirmed ? folder : "";
  }
  while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
  return std::filesystem::is_directory(chosen) ? chosen : "";
}

// Swaps the download button for the progress bar while `downloading`, and resets the bar to 0 at
// each start. A control that is not found is skipped.
void SetDownloadControls(CMainWnd& window, bool downloading) {
  if (auto* button = window.manager().FindControl(u"Btn_Download"))
    button->SetVisible(!downloading);
  if (auto* bar = window.manager().FindControl<ui::CProgressUI>(u"progress_download")) {
    bar->SetVisible(downloading);
    if (downloading) bar->SetValue(0);
  }
}

// Returns a copy so the picker runs outside the lock. A picker that calls SetFolderPicker would
// otherwise block on the same non-recursive mutex.
FolderPicker CurrentFolderPicker() {
  std::lock_guard<std::mutex> lock(g_pickerMutex);
  return g_picker;
}

}  // namespace

void SetFolderPicker(FolderPicker picker) {
  std::lock_guard<std::mutex> lock(g_pickerMutex);
  g_picker = std::move(picker);
}

// Runs on the download thread, which SendMessage holds until the window has handled the report.
// The code is dropped, so the window sees only the percentage; the outcome arrives separately as
// WM_DOWNLOAD_FINISHED.
void DownloadProgressToWindow(int /*code*/, int percent, std::intptr_t user) {
  platform::SendMessage(static_cast<platform::HWND>(user), WM_DOWNLOAD_PROGRESS,
                        static_cast<ui::WPARAM>(percent), 0);
}

}  // namespace update

void CMainWnd::SyncUpdateFields() {
  const update::UpdateFindings found = update::UpdateStoreFor(GetHWND())->Snapshot();
  update_.m_wstrDownloadUrl = found.downloadUrl;
  update_.m_strDownloadMd5 = found.md5;
  update_.m_nNewVersion = found.newVersion;
  update_.m_strNewVersion = found.newVersionText;
}

// Clears the previous folder first, so a choice that fails leaves it empty. Returns 1 only for a
// non-empty folder, taken from the set picker when there is one, else from the desktop.
int CMainWnd::ChooseDownloadFolder() {
  update_.m_strDownloadDir.clear();
  const update::FolderPicker picker = update::CurrentFolderPicker();
  update_.m_strDownloadDir = picker ? picker(*this) : update::DesktopFolderPicker(*this);
  return update_.m_strDownloadDir.empty() ? 0 : 1;
}

// Handles WM_DOWNLOAD_FINISHED, or is called directly when the thread could not start. `saved` is
// 1 when the installer was saved, and `heldOff` is 1 when StartInstallerDownload had taken the
// no-drive count away from 1.
void CMainWnd::OnInstallerDownloadFinished(ui::WPARAM saved, ui::LPARAM heldOff) {
  SyncUpdateFields();
  // The count of seconds without a drive starts afresh, and only when there
  // is still no drive.
  if (heldOff && drive_.driveRecords.empty()) shared_->noDrive.store(1);
  shell::TraceLine(saved ? "download saved" : "download failed");
  // A failed download shows an error pop-up, and the download button then returns in place of the
  // progress bar.
  if (!saved) ShowPopMessage(Text("Version_Download_Err_pwd"), kPopModeOkCancel);
  update::SetDownloadControls(*this, false);
}

void CMainWnd::StartInstallerDownload() {
  if (!ChooseDownloadFolder()) return;
  update::SetDownloadControls(*this, true);
  // No auto-exit while the download runs.
  const bool heldOff = shared().noDrive.exchange(0) == 1;

  // The job is copied into the thread. Its cancel pointer is set only there, to the shared state's
  // closed flag.
  update::DownloadJob job;
  job.config = update::LoadUpdateConfig();
  job.folder = update_.m_strDownloadDir;
  job.progress = &update::DownloadProgressToWindow;
  job.user = static_cast<std::intptr_t>(GetHWND());
  // The thread keeps the shared state and the store alive through shared_ptr and knows the window
  // only by its handle, so neither pointer dangles if the window object goes first.
  std::shared_ptr<WindowSharedState> shared = sharedPtr();
  std::shared_ptr<update::UpdateStore> store = update::UpdateStoreFor(GetHWND());
  const platform::HWND window = GetHWND();
  const bool started = platform::StartThread([job, shared, store, window, heldOff]() mutable {
    // The window going away stops the download; the shared state outlives it.
    job.cancel = &shared->closed;
    const update::DownloadOutcome outcome = update::DownloadInstaller(job, *store);
    // Posted rather than called, so the outcome is handled on the window's thread. It is encoded
    // as 1/0 in both parameters.
    platform::PostMessage(window, WM_DOWNLOAD_FINISHED,
                          outcome == update::DownloadOutcome::kSaved ? 1 : 0, heldOff ? 1 : 0);
  });
  // When no thread started, the end is handled at once with saved = 0. This restores the controls
  // and the no-drive count just as a failed download would.
  if (!started) OnInstallerDownloadFinished(0, heldOff ? 1 : 0);
}
