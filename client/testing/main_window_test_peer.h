// Tests' narrow access to the main window's topic state: what a flow test
// sets up beside the user's actions (the current drive, a pending operation)
// and what it reads back. Only tests include this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/shell/main_window.h"

class CMainWndTestPeer {
 public:
  explicit CMainWndTestPeer(CMainWnd& window) : window_(window) {}

  // Drive selection.
  int& currentDriveIndex() { return window_.drive_.currentDriveIndex; }
  int currentRecordPos() const { return window_.drive_.currentRecordPos; }
  int multiDrive() const { return window_.drive_.multiDrive; }
  int opticalDrive() const { return window_.drive_.opticalDrive; }
  const std::string& modelName() const { return window_.drive_.modelName; }

  // Security flows.
  int& pendingOperation() { return window_.security_.pendingOperation; }
  CheckAction& checkAction() { return window_.security_.checkAction; }

  // Fingerprints.
  std::vector<FpListItem>& fingerList() { return window_.fingerprint_.fingerList; }

  // Update and download.
  int newVersion() const { return window_.update_.m_nNewVersion; }
  const std::string& newVersionText() const { return window_.update_.m_strNewVersion; }
  const std::string& downloadDir() const { return window_.update_.m_strDownloadDir; }

  // Pop-ups and menu.
  ui::CMenuWnd* menuWnd() const { return window_.popups_.menuWnd; }

  // Presentation.
  std::uint8_t darkMode() const { return window_.presentation_.m_bDarkMode; }

  // Controls looked up at set-up.
  ui::CLabelUI* usedSizeLabel() const { return window_.controls_.UsedSize; }

 private:
  CMainWnd& window_;
};
