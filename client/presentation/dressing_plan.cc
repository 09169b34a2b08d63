/*
 * Turns a page's table of control rows into a flat list of steps (texts, hints, looks, restores,
 * actions and page selection) that is carried out later. BuildPlan always starts with the
 * background colour for the mode. For a valid page it keeps the rows whose condition holds and
 * writes them in three passes: texts, looks, then actions. Selecting the page goes before or after
 * those passes, as the table asks. The chrome plan uses the same passes with empty texts.
 * FormatVersionText fills a translated format with the new version.
 */
#include "client/presentation/dressing_plan.h"

#include "platform/text.h"

namespace presentation {
namespace {

constexpr std::size_t kMaxVersionText = 255;

class PlanWriter {
 public:
  // Dark only for a mode of exactly 1; any other value dresses the normal look.
  PlanWriter(std::uint8_t darkMode, DressPlan& plan) : dark_(darkMode == 1), plan_(plan) {}

  void Look(const ControlRow& row, const presentation::Look& look) {
    // A look without a value for the mode becomes a restore step, so a control leaves a look set
    // by the other mode.
    const auto& value = dark_ ? look.dark : look.normal;
    // One step per control of the row; a row naming three controls adds three steps.
    for (std::string_view control : row.controls) {
      if (value) {
        plan_.push_back({.kind = StepKind::kSetLook,
                         .control = control,
                         .property = look.property,
                         .value = *value});
      } else {
        plan_.push_back(
            {.kind = StepKind::kRestoreLook, .control = control, .property = look.property});
      }
    }
  }

  void Action(const ControlRow& row, presentation::Action action) {
    for (std::string_view control : row.controls) {
      plan_.push_back({.kind = StepKind::kAction, .control = control, .action = action});
    }
  }

  void Text(const ControlRow& row, StepKind kind, const std::u16string& text) {
    for (std::string_view control : row.controls) {
      plan_.push_back({.kind = kind, .control = control, .text = text});
    }
  }

 private:
  bool dark_;
  DressPlan& plan_;
};

std::u16string RowText(const ControlRow& row, const PageContext& context, const TextLookup& texts) {
  switch (row.textRule) {
    case TextRule::kKey:
      return texts(row.textKey);
    case TextRule::kVersionNumber:
      // For example, key text "Version" and client version "2.1" give "Version 2.1".
      return texts(row.textKey) + u" " + context.clientVersion;
    case TextRule::kVersionStatus:
      // When a new version was found, the row's own key is replaced by the format from
      // Version_FoundNewVersion.
      if (context.newVersionFound) {
        return FormatVersionText(texts(TextKey("Version_FoundNewVersion")),
                                 platform::Utf8ToUtf16(context.newVersion));
      }
      return texts(row.textKey);
    case TextRule::kReleaseDate:
      return texts(row.textKey) + u": " + context.releaseDate;
  }
  return {};
}

bool Applies(const ControlRow& row, const PageContext& context) {
  switch (row.when) {
    case DriveCondition::kAny:
      return true;
    case DriveCondition::kWithSensor:
      return context.fingerprintSensor;
    case DriveCondition::kWithoutSensor:
      return !context.fingerprintSensor;
    case DriveCondition::kFingerUnlockOn:
      // Both unlock conditions need a sensor, so without one neither kFingerUnlockOn nor
      // kFingerUnlockOff applies.
      return context.fingerprintSensor && context.fingerprintUnlockOn;
    case DriveCondition::kFingerUnlockOff:
      return context.fingerprintSensor && !context.fingerprintUnlockOn;
  }
  return false;
}

void AppendRows(const std::vector<ControlRow>& all, const PageContext& context,
                const TextLookup& texts, DressPlan& plan) {
  // The rows are filtered once so that all three passes see the same rows in table order.
  std::vector<const ControlRow*> rows;
  for (const ControlRow& row : all) {
    if (Applies(row, context)) rows.push_back(&row);
  }
  PlanWriter writer(context.darkMode, plan);
  // Texts first, then the looks of the mode, then the resets.
  for (const ControlRow* entry : rows) {
    const ControlRow& row = *entry;
    // An empty gating text skips only this row's text and hint; its looks and actions are still
    // written below.
    if (!row.onlyIfKeyHasText.empty() && texts(row.onlyIfKeyHasText).empty()) continue;
    if (!row.textKey.empty()) writer.Text(row, StepKind::kSetText, RowText(row, context, texts));
    if (!row.hintKey.empty()) writer.Text(row, StepKind::kSetHint, texts(row.hintKey));
  }
  for (const ControlRow* entry : rows) {
    const ControlRow& row = *entry;
    // Style looks come before the row's own looks, so a row look on the same property lands later
    // in the plan.
    for (Style style : row.styles) {
      for (const Look& look : DefinitionOf(style).looks) writer.Look(row, look);
    }
    for (const Look& look : row.looks) writer.Look(row, look);
  }
  for (const ControlRow* entry : rows) {
    const ControlRow& row = *entry;
    for (Style style : row.styles) {
      for (Action action : DefinitionOf(style).actions) writer.Action(row, action);
    }
    for (Action action : row.actions) writer.Action(row, action);
  }
}

DressPlan BuildPlan(int page, const PageContext& context, const TextLookup& texts, bool select) {
  DressPlan plan;
  // The background step comes first even when the page number is out of range.
  plan.push_back({.kind = StepKind::kSetLook,
                  .control = kBackgroundControl,
                  .property = Property::kBkColor,
                  .value = context.darkMode == 1 ? kBackgroundDark : kBackgroundNormal});
  // An out-of-range page yields a plan holding only the background step.
  if (page < 0 || page >= kPageCount) return plan;

  const PageTable& table = PageTableOf(page);
  const DressStep selectStep{.kind = StepKind::kSelectPage, .control = kTabControl, .page = page};
  // Exactly one of these two lines can add the select step, so it appears at most once.
  if (select && table.selectBeforeDressing) plan.push_back(selectStep);
  AppendRows(table.rows, context, texts, plan);
  if (select && !table.selectBeforeDressing) plan.push_back(selectStep);
  return plan;
}

}  // namespace

DressPlan BuildPagePlan(int page, const PageContext& context, const TextLookup& texts) {
  return BuildPlan(page, context, texts, true);
}

DressPlan BuildPageDressing(int page, const PageContext& context, const TextLookup& texts) {
  return BuildPlan(page, context, texts, false);
}

DressPlan BuildChromePlan(std::uint8_t darkMode) {
  DressPlan plan;
  PageContext context;
  context.darkMode = darkMode;
  // Every lookup yields empty text, so text steps carry empty strings and rows gated on a key's
  // text write no text.
  AppendRows(
      ChromeRows(), context, [](std::string_view) { return std::u16string(); }, plan);
  return plan;
}

std::u16string FormatVersionText(std::u16string_view format, std::u16string_view version) {
  // The format comes from a language file: only "%s" and "%%" are honoured,
  // so a stray directive can never read an argument that is not there.
  std::u16string out;
  bool versionUsed = false;
  // For example, "New %s (%d%%)" with "3.0" gives "New 3.0 (%d%)": %s becomes the version, %d is
  // copied as it stands and %% becomes one %. A second %s or a trailing % is copied literally.
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size()) {
      const char16_t next = format[i + 1];
      if (next == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      if (next == u's' && !versionUsed) {
        out += version;
        versionUsed = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  // The result is cut to kMaxVersionText by TruncateUtf16, however long the format or version is.
  return std::u16string(platform::TruncateUtf16(out, kMaxVersionText));
}

}  // namespace presentation
