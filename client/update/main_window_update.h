// The main window's side of the update client: the check's findings copied
// into the window's fields, the folder choice, the download thread and its
// end. Everything here but the thread body runs on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/shell/main_window.h"
#include "client/update/update_check.h"

// The download thread reports its end (wParam 1: the verified installer was
// saved; lParam 1: the thread held off the no-drive count).
inline constexpr platform::UINT WM_DOWNLOAD_FINISHED = platform::WM_USER + 0x310;

namespace update {

// The start-up thread runs CheckUpdateForWindow(window handle) (from
// update_check.h); the fields follow on the UI thread (SyncUpdateFields).
// The check from the UI thread, fields updated: 1 or 0.
int CheckUpdate(CMainWnd& window);
// Copies what the window's checks found into m_wstrDownloadUrl,
// m_strDownloadMd5, m_nNewVersion and m_strNewVersion.
void SyncUpdateFields(CMainWnd& window);

// Asks for the destination folder into m_strDownloadDir: 1 when one was chosen.
int ChooseDownloadFolder(CMainWnd& window);
// The folder picker in use; tests replace it. It returns the chosen folder or
// "" when the user chose none.
using FolderPicker = std::function<std::string(CMainWnd&)>;
void SetFolderPicker(FolderPicker picker);

// The progress of a download, sent to the window as WM_DOWNLOAD_PROGRESS
// (`user` is the window's handle); waits until the window has handled it.
void DownloadProgressToWindow(int code, int percent, std::intptr_t user);
// WM_DOWNLOAD_FINISHED on the UI thread.
void OnInstallerDownloadFinished(CMainWnd& window, ui::WPARAM saved, ui::LPARAM heldOff);

}  // namespace update
