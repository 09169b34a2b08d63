// The fingerprint list page: its rows, built afresh from the drive after
// every change, and the rename and delete of one row. The row buttons share
// their names across rows; a handler finds its row from the sender, and a row
// acts on the finger whose sensor id it carries. A name is no identity: a
// block written by other software may hold one name twice, and a name match
// would then act on another finger.
#include <chrono>
#include <string>

#include "client/presentation/layout_files.h"
#include "client/shell/main_window.h"
#include "client/shell/window_messages.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"
#include "common/bridge/fp_channel.h"
#include "common/bridge/fp_workers.h"
#include "platform/message_loop.h"
#include "platform/text.h"

namespace {

// What the name edit takes: the record's name field in UTF-16 units, less one
// for the terminator. The edit counts UTF-16 units and never splits a pair,
// so whatever it holds is stored whole.
constexpr int kNameEditUnits = static_cast<int>(sizeof(FpUser::name) / 2) - 1;

ui::CListUI* FingerprintList(CMainWnd& window) {
  return window.manager().FindControl<ui::CListUI>(u"list_zhiwen");
}

ui::CControlUI* RowOf(ui::CControlUI* control) {
  for (ui::CControlUI* at = control; at != nullptr; at = at->GetParent()) {
    if (dynamic_cast<ui::CListContainerElementUI*>(at) != nullptr) return at;
  }
  return nullptr;
}

ui::CControlUI* Part(CMainWnd& window, ui::CControlUI* row, const char16_t* name) {
  return row == nullptr ? nullptr : window.manager().FindSubControlByName(row, name);
}

void SetVisible(ui::CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

// The rename edit with its cancel button and "save", or the name with the
// row's buttons.
void ShowNameEdit(CMainWnd& window, ui::CControlUI* row, bool editing) {
  SetVisible(Part(window, row, u"fp_name"), !editing);
  SetVisible(Part(window, row, u"normal"), !editing);
  SetVisible(Part(window, row, u"fp_name_edit1"), editing);
  SetVisible(Part(window, row, u"btn_editcencel"), editing);
  SetVisible(Part(window, row, u"save"), editing);
}

void OpenNameEdit(CMainWnd& window, ui::CControlUI* row) {
  if (auto* list = FingerprintList(window)) {
    if (auto* element = dynamic_cast<ui::CListContainerElementUI*>(row)) {
      list->SelectItem(element->GetIndex());
    }
  }
  ShowNameEdit(window, row, true);
  if (ui::CControlUI* save = Part(window, row, u"save")) save->SetText(CMainWnd::Text("Btn_Save"));
  ui::CControlUI* edit = Part(window, row, u"fp_name_edit1");
  if (auto* nameEdit = dynamic_cast<ui::CEditUI*>(edit)) nameEdit->SetMaxChar(kNameEditUnits);
  if (edit != nullptr) edit->SetFocus();
}

void CloseNameEdit(CMainWnd& window, ui::CControlUI* row) {
  ShowNameEdit(window, row, false);
  // What was typed is dropped with the edit: a later Return finds nothing
  // to store.
  if (ui::CControlUI* edit = Part(window, row, u"fp_name_edit1")) edit->SetText(u"");
}

// The sensor id a row was built for; 0 for none.
int RowFingerId(ui::CControlUI* row) {
  return row == nullptr ? 0 : static_cast<int>(row->GetTag());
}

// Position in the fingerprint list of the entry with sensor id `id`, or -1.
int FindById(const std::vector<FpListItem>& list, int id) {
  if (id <= 0) return -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// Whether a finger already carries `name` as the drive would store it. The
// list holds the stored names whole, so equal stored forms compare equal.
bool NameTaken(const std::vector<FpListItem>& list, const std::string& name) {
  const std::string stored = StoredUserName(name);
  for (const FpListItem& item : list) {
    if (stored == item.name) return true;
  }
  return false;
}

FpUser RecordFor(const FpListItem& item, const std::string& name) {
  FpUser user{};
  user.id = item.id;
  SetUserName(&user, name);
  return user;
}

void PostListEvent(CMainWnd& window, int code, int position) {
  platform::PostMessage(window.GetHWND(), WM_FP_VERIFY_EVENT, static_cast<platform::WPARAM>(code),
                        position);
}

}  // namespace

void CMainWnd::RebuildFingerprintRows() {
  // Lets the drive settle after the write that led here.
  uiClock().SleepFor(std::chrono::milliseconds(100));
  fingerprint_.fingerList = GetFingerList(*bridge(), drive_.currentDriveIndex);
  ui::CListUI* list = FingerprintList(*this);
  if (list == nullptr) return;
  list->RemoveAll();
  const ui::CDuiString layout(
      std::string(presentation::FingerprintRowLayoutFile(presentation_.m_bDarkMode)));
  for (const FpListItem& item : fingerprint_.fingerList) {
    ui::CDialogBuilder builder;
    ui::CControlUI* row = builder.Create(layout, &m_pm);
    if (row == nullptr) return;
    list->Add(row);
    row->SetTag(static_cast<ui::UINT_PTR>(item.id));
    const ui::CDuiString name(platform::AnsiToWide(item.name));
    if (ui::CControlUI* label = Part(*this, row, u"fp_name")) label->SetText(name);
    if (ui::CControlUI* modify = Part(*this, row, u"modify")) modify->SetUserData(name);
    if (ui::CControlUI* remove = Part(*this, row, u"delete")) remove->SetUserData(name);
  }
}

void CMainWnd::OnFingerprintRowClick(ui::TNotifyUI& msg) {
  ui::CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  ui::CControlUI* row = RowOf(sender);
  const ui::CDuiString& name = sender->GetName();
  if (name == u"modify") {
    OpenNameEdit(*this, row);
  } else if (name == u"btn_editcencel") {
    CloseNameEdit(*this, row);
  } else if (name == u"save") {
    RenameFingerprintRow(row);
  } else if (name == u"delete") {
    DeleteFingerprintRow(row);
  }
}

void CMainWnd::RenameSelectedFingerprints() {
  ui::CListUI* list = FingerprintList(*this);
  if (list == nullptr) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    auto* row = dynamic_cast<ui::CListContainerElementUI*>(list->GetItemAt(i));
    if (row == nullptr || !row->IsSelected()) continue;
    // Only a row whose edit is open has a new name to store.
    ui::CControlUI* edit = Part(*this, row, u"fp_name_edit1");
    if (edit == nullptr || !edit->IsVisible()) continue;
    RenameFingerprintRow(row);
  }
}

void CMainWnd::RenameFingerprintRow(ui::CControlUI* row) {
  ui::CControlUI* edit = Part(*this, row, u"fp_name_edit1");
  if (edit == nullptr) return;
  const std::string newName = platform::WideToAnsi(edit->GetText().GetData());

  const int position = FindById(fingerprint_.fingerList, RowFingerId(row));
  if (position < 0) return;
  // Its own name counts too: renaming a finger to its name is refused.
  if (NameTaken(fingerprint_.fingerList, newName)) {
    ShowPopMessage(Text("Fp_List_AlertSameName"), kPopModeOk);
    return;
  }
  // The list keeps its names as they are until the rows are read again.
  const FpUser user =
      RecordFor(fingerprint_.fingerList[static_cast<std::size_t>(position)], newName);
  BridgeApi::SymbolBuffer symbol;
  bridge()->CopySymbol(drive_.currentDriveIndex, symbol);
  UserConfig view;
  std::uint8_t block[kCustomDataSize];
  UserConfig* loaded = LoadUserConfig(symbol, &view, block);
  if (loaded == nullptr || UpdateUser(symbol, loaded, &user) != 0) {
    ShowPopMessage(Text("Fp_List_AlertRenameErr"), kPopModeOk);
    return;
  }
  PostListEvent(*this, FP_VERIFY_RENAMED, position);
}

void CMainWnd::DeleteFingerprintRow(ui::CControlUI* row) {
  // The row is of the drive shown now. A device that comes or goes while the
  // user answers moves the slots and may change the drive shown: the delete
  // then ends unanswered.
  const unsigned listBefore = drive_.driveListChanges;
  // Taken now: the rows may be rebuilt while a question is open.
  const int fingerId = RowFingerId(row);
  BridgeApi::SymbolBuffer symbol;
  if (!bridge()->CopySymbol(drive_.currentDriveIndex, symbol)) return;
  if (ShowPopMessage(Text("Fp_List_AlertDelete"), kPopModeOkCancel) != kPopConfirmed) return;
  if (fingerprint_.fingerList.size() == 1 &&
      ShowPopMessage(Text("Fp_List_AlertDeleteLast"), kPopModeOkCancel) == kPopCancelled) {
    return;
  }
  if (drive_.driveListChanges != listBefore) return;
  const int position = FindById(fingerprint_.fingerList, fingerId);
  if (position < 0) return;
  const auto at = fingerprint_.fingerList.begin() + position;
  if (DeleteFingerUser(symbol, RecordFor(*at, at->name)) != 0) {
    ShowPopMessage(u"delete error", kPopModeOkCancel);
    return;
  }
  fingerprint_.fingerList.erase(at);
  PostListEvent(*this, FP_VERIFY_DELETED, position);
}

void CMainWnd::OnFingerprintDeleted() {
  // The rebuild reads the list again from the drive.
  RebuildFingerprintRows();
  if (!fingerprint_.fingerList.empty()) return;
  // No finger left to unlock with: the function goes off with the last one.
  BridgeApi::SymbolBuffer symbol;
  bridge()->CopySymbol(drive_.currentDriveIndex, symbol);
  FpIsFingerPresent(symbol);
  bridge()->SetFingerprintUnlock(/*on=*/0, drive_.currentDriveIndex);
  RefreshSecuritySwitches();
  ShowPage(PAGE_SECURITY_ON);
}
