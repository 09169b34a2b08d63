// The enrolment wizard: starting an enrolment (the count limit), asking to
// cancel it, and what the enrolment and save workers report (prompts, the
// throttled progress display, the save under a default name, the pages that
// follow).
#include <string>
#include <vector>

#include "client/fingerprint/enrol_progress.h"
#include "client/fingerprint/fingerprint_names.h"
#include "client/shell/main_window.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"
#include "common/bridge/fp_workers.h"
#include "platform/text.h"

namespace {

// The end of an enrolment that failed, beside FP_OUTCOME_FAILED: the page
// takes it the same way.
constexpr long kOutcomeFailedToo = 3;

void SetPrompt(CMainWnd& window, presentation::TextKey key) {
  if (ui::CControlUI* prompt = window.manager().FindControl(u"AddFpi_TipText")) {
    prompt->SetText(CMainWnd::Text(key));
  }
}

void ShowProgress(CMainWnd& window, long captures) {
  ui::CPaintManagerUI& pm = window.manager();
  if (ui::CControlUI* picture = pm.FindControl(u"AddFpi_logo")) {
    picture->SetBkImage(fingerprint::ProgressPicture(captures));
  }
  if (ui::CControlUI* percent = pm.FindControl(u"FPfail_process")) {
    percent->SetText(fingerprint::ProgressPercent(captures));
  }
}

void ResetProgress(CMainWnd& window) { ShowProgress(window, 0); }

std::vector<std::string> NamesOf(const std::vector<FpListItem>& list) {
  std::vector<std::string> names;
  names.reserve(list.size());
  for (const FpListItem& item : list) names.emplace_back(item.name);
  return names;
}

}  // namespace

void CMainWnd::StartFingerprintEnrolment() {
  fingerprint_.fingerList = GetFingerList(*bridge(), drive_.currentDriveIndex);
  if (fingerprint_.fingerList.size() >= static_cast<std::size_t>(kMaxListedFingers)) {
    ShowPopMessage(Text("Fp_List_AlertErrFpCountOverflow"), kPopModeOk);
    return;
  }
  ShowPage(PAGE_FP_ENROL);
  // The worker names the drive by the same slot at the same moment.
  bridge()->CopySymbol(drive_.currentDriveIndex, fingerprint_.enrolSymbol);
  StartEnrolWorker(*bridge(), drive_.currentDriveIndex);
}

void CMainWnd::CancelFingerprintEnrolment() {
  const PopResult answer = ShowPopMessage(Text("Fp_SetUp_CancelAlertContent"), kPopModeOkCancel,
                                          Text("Fp_SetUp_CancelAlertTitle"));
  if (answer != kPopConfirmed) return;
  ShowPage(PAGE_FP_SETUP);
  // The worker ends at its next poll and reports the stop.
  bridge()->fpRunning.store(0);
}

void CMainWnd::OnFingerprintEnrolEvent(ui::WPARAM event, ui::LPARAM value) {
  const int code = static_cast<int>(event);
  // The enrolment page may have gone meanwhile (a device came or went, and
  // the page of the drive's state replaced it): its ends then move nothing.
  const bool enrolPageShown = CurrentPage() == PAGE_FP_ENROL;
  if (code == FP_ENROL_SAVED) {
    if (!enrolPageShown) return;
    if (value == 0) {
      ResetProgress(*this);
      ShowPage(PAGE_FP_ADDED);
    } else {
      ShowPage(PAGE_FP_FAILED);
    }
    return;
  }

  if (fingerprint_.enrolProgress.Request()) ShowProgress(*this, static_cast<long>(value));
  switch (code) {
    case FP_ENROL_NO_FINGER:
      SetPrompt(*this, "Fp_SetUp_NoteDown");
      break;
    case FP_ENROL_LIFT:
      SetPrompt(*this, "Fp_SetUp_NoteLift");
      break;
    case FP_ENROL_TOO_SIMILAR:
      SetPrompt(*this, "Fp_SetUp_NoteChangePosition");
      break;
    case FP_ENROL_ENDED:
      if (value == FP_OUTCOME_ENROLLED) {
        // The page stays until the save reports. The record and its default
        // name belong to the drive enrolled on, wherever it is listed now.
        RebuildFingerprintRows();
        const std::string base = platform::WideToAnsi(Text("OtherAlert_FpDefaultName").GetData());
        StartSaveWorker(*bridge(), fingerprint::DefaultFingerprintName(
                                       base, NamesOf(GetFingerList(fingerprint_.enrolSymbol))));
      } else if (value == FP_OUTCOME_STOPPED) {
        ResetProgress(*this);
        if (enrolPageShown) ShowPage(PAGE_FP_SETUP);
      } else if (value == FP_OUTCOME_FAILED || value == kOutcomeFailedToo) {
        ResetProgress(*this);
        if (enrolPageShown) ShowPage(PAGE_FP_FAILED);
      }
      break;
    default:
      break;
  }
}
