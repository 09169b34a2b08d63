// The main window's side of the update client that is not a member of the
// window: the folder picker and the download's progress callback. The
// members (SyncUpdateFields, ChooseDownloadFolder, StartInstallerDownload,
// OnInstallerDownloadFinished) are in main_window_download.cc.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/shell/main_window.h"

namespace update {

// The folder picker in use; tests replace it. It returns the chosen folder or
// "" when the user chose none.
using FolderPicker = std::function<std::string(CMainWnd&)>;
void SetFolderPicker(FolderPicker picker);

// The progress of a download, sent to the window as WM_DOWNLOAD_PROGRESS
// (`user` is the window's handle); waits until the window has handled it.
void DownloadProgressToWindow(int code, int percent, std::intptr_t user);

}  // namespace update
