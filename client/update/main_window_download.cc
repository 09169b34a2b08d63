// The installer download from the version page: the folder, the thread, the
// progress bar and the end of it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "client/shell/client_messages.h"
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

std::mutex g_pickerMutex;
FolderPicker g_picker;

// The desktop's folder picker where there is one; else the user's download
// folder once the user agrees to it.
std::string DesktopFolderPicker(CMainWnd& window) {
  std::string chosen;
  if (std::string zenity = platform::FindProgram("zenity"); !zenity.empty()) {
    if (platform::RunForOutput({zenity, "--file-selection", "--directory"}, &chosen) != 0)
      return {};
  } else if (std::string kdialog = platform::FindProgram("kdialog"); !kdialog.empty()) {
    if (platform::RunForOutput({kdialog, "--getexistingdirectory", platform::DownloadsFolder()},
                               &chosen) != 0) {
      return {};
    }
  } else {
    const std::string folder = platform::DownloadsFolder();
    if (folder.empty()) return {};
    const ui::CDuiString text(platform::Utf8ToUtf16(folder));
    return window.ShowPopMessage(text, 0, CMainWnd::Text("Version_Download")) == 1 ? folder : "";
  }
  while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
  return std::filesystem::is_directory(chosen) ? chosen : "";
}

void SetDownloadControls(CMainWnd& window, bool downloading) {
  if (auto* button = window.manager().FindControl(u"Btn_Download"))
    button->SetVisible(!downloading);
  if (auto* bar = window.manager().FindControl<ui::CProgressUI>(u"progress_download")) {
    bar->SetVisible(downloading);
    if (downloading) bar->SetValue(0);
  }
}

}  // namespace

int CheckUpdate(CMainWnd& window) {
  const int result = CheckUpdateForWindow(window.GetHWND());
  SyncUpdateFields(window);
  return result;
}

void SyncUpdateFields(CMainWnd& window) {
  const UpdateFindings found = UpdateStoreFor(window.GetHWND())->Snapshot();
  window.m_wstrDownloadUrl = found.downloadUrl;
  window.m_strDownloadMd5 = found.md5;
  window.m_nNewVersion = found.newVersion;
  window.m_strNewVersion = found.newVersionText;
}

void SetFolderPicker(FolderPicker picker) {
  std::lock_guard<std::mutex> lock(g_pickerMutex);
  g_picker = std::move(picker);
}

int ChooseDownloadFolder(CMainWnd& window) {
  window.m_strDownloadDir.clear();
  FolderPicker picker;
  {
    std::lock_guard<std::mutex> lock(g_pickerMutex);
    picker = g_picker;
  }
  window.m_strDownloadDir = picker ? picker(window) : DesktopFolderPicker(window);
  return window.m_strDownloadDir.empty() ? 0 : 1;
}

void DownloadProgressToWindow(int /*code*/, int percent, std::intptr_t user) {
  platform::SendMessage(static_cast<platform::HWND>(user), WM_DOWNLOAD_PROGRESS,
                        static_cast<ui::WPARAM>(percent), 0);
}

void OnInstallerDownloadFinished(CMainWnd& window, ui::WPARAM saved, ui::LPARAM heldOff) {
  SyncUpdateFields(window);
  // The count of seconds without a drive starts afresh, and only when there
  // is still no drive.
  if (heldOff && window.records().empty()) window.shared().noDrive.store(1);
  shell::TraceLine(saved ? "download saved" : "download failed");
  if (!saved) window.ShowPopMessage(CMainWnd::Text("Version_Download_Err_pwd"), 0);
  SetDownloadControls(window, false);
}

}  // namespace update

void CMainWnd::StartInstallerDownload() {
  if (!update::ChooseDownloadFolder(*this)) return;
  update::SetDownloadControls(*this, true);
  // No auto-exit while the download runs.
  const bool heldOff = shared().noDrive.exchange(0) == 1;

  update::DownloadJob job;
  job.config = update::LoadUpdateConfig();
  job.folder = m_strDownloadDir;
  job.progress = &update::DownloadProgressToWindow;
  job.user = static_cast<std::intptr_t>(GetHWND());
  std::shared_ptr<WindowSharedState> shared = sharedPtr();
  std::shared_ptr<update::UpdateStore> store = update::UpdateStoreFor(GetHWND());
  const platform::HWND window = GetHWND();
  const bool started = platform::StartThread([job, shared, store, window, heldOff]() mutable {
    // The window going away stops the download; the shared state outlives it.
    job.cancel = &shared->closed;
    const update::DownloadOutcome outcome = update::DownloadInstaller(job, *store);
    platform::PostMessage(window, WM_DOWNLOAD_FINISHED,
                          outcome == update::DownloadOutcome::kSaved ? 1 : 0, heldOff ? 1 : 0);
  });
  if (!started) update::OnInstallerDownloadFinished(*this, 0, heldOff ? 1 : 0);
}
