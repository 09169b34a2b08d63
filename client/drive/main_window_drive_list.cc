// The window's drive list: which product drives are attached, the device
// items that name them, which one is current, and its volume's figures.
#include <cstdio>
#include <cstring>
#include <memory>

#include "client/presentation/layout_files.h"
#include "client/shell/main_window.h"
#include "common/bridge/bridge_api.h"
#include "platform/volume.h"

namespace {

// The drive-type test looks at no more than this many letters.
constexpr std::size_t kLetterBufferSize = 8;

}  // namespace

bool IsOpticalDriveLetters(const std::string& letters) {
  char buffer[kLetterBufferSize] = {};
  std::strncpy(buffer, letters.c_str(), kLetterBufferSize - 1);
  char root[kLetterBufferSize + 4];
  std::snprintf(root, sizeof root, "%s:\\", buffer);
  return platform::GetDriveTypeA(root) == platform::DRIVE_CDROM;
}

int CMainWnd::ListDrives() {
  drive_.driveRecords.clear();
  if (bridge()) bridge()->ListProductDrives(drive_.driveRecords);
  if (drive_.driveRecords.empty()) {
    // No drive, no volume: the figures of the one that went must not be
    // shown for the next one before its own volume can be read.
    shared_->totalBytes.store(0);
    shared_->freeBytes.store(0);
    ShowPage(PAGE_DISCONNECTED);
    shared_->noDrive.store(1);
    return 0;
  }
  if (drive_.driveRecords.size() > 2) {
    RefuseMultipleDrives(/*touchNoDrive=*/true);
    return 0;
  }
  return 1;
}

void CMainWnd::RebuildDeviceList() {
  drive_.multiDrive = 0;
  drive_.driveRecords.clear();
  drive_.currentDriveIndex = 0;
  drive_.currentRecordPos = 0;
  if (bridge()) bridge()->ListProductDrives(drive_.driveRecords);
  EmptyDeviceList();
  // Three or more: the refusal of ListDrives applies.
  if (drive_.driveRecords.size() >= 3) return;

  for (const auto& record : drive_.driveRecords) {
    if (IsOpticalDriveLetters(record->letters)) drive_.opticalDrive = 1;
    if (!record->separator) continue;

    std::unique_ptr<ui::CControlUI> item(CreateDeviceItem());
    if (!item) break;
    // Without a list to hold it the item has named the model and is done.
    if (controls_.ContactList) controls_.ContactList->Add(item.release());
    drive_.currentDriveIndex = record->index;
    ++drive_.currentRecordPos;
    if (drive_.currentRecordPos > 1) {
      drive_.multiDrive = 1;
      EmptyDeviceList();
      RefuseMultipleDrives(/*touchNoDrive=*/false);
      break;
    }
  }

  drive_.currentRecordPos = 0;
  if (!drive_.driveRecords.empty()) drive_.currentDriveIndex = drive_.driveRecords.front()->index;
}

ui::CControlUI* CMainWnd::CreateDeviceItem() {
  ui::CDialogBuilder builder;
  ui::CControlUI* item =
      builder.Create(ui::CDuiString(std::string(presentation::DeviceItemLayoutFile())), &m_pm);
  if (!item) return nullptr;
  if (auto* name = m_pm.FindSubControlByName(item, u"DeviceName")) {
    drive_.modelName = kModelName;
    name->SetText(Text("Home_ProductName_pwd"));
  }
  item->SetTag(static_cast<ui::UINT_PTR>(drive_.currentRecordPos));
  return item;
}

void CMainWnd::ReadDriveCapacity(const char* letters) {
  if (letters == nullptr || letters[0] == '\0') return;
  const char path[] = {letters[0], ':', '\0'};
  std::uint64_t available = 0;
  std::uint64_t total = 0;
  std::uint64_t free = 0;
  if (!platform::GetDiskFreeSpaceExA(path, &available, &total, &free)) return;
  shared_->totalBytes.store(total);
  shared_->freeBytes.store(free);
}
