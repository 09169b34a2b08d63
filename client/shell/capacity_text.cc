/*
 * Turns a volume's total and free bytes into the home page's texts and its usage bar.
 * CapacityTextsFor picks a language row from kTexts, formats total, used and free with FormatSize
 * and fills each pattern's %s in order. CapacityLookFor turns the used share into a clamped bar
 * percent, with the nearly-full colours and images above 95. Both get used bytes from UsedBytes,
 * so a free figure above the total counts as 0 used. Byte counts pass through AsSigned because
 * FormatSize takes a signed value.
 */
#include "client/shell/capacity_text.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace shell {
namespace {

// Which size fills each %s of a summary.
enum class Size { kNone, kTotal, kUsed };

struct LanguageTexts {
  int code;
  std::string_view summary;
  // One entry per %s of `summary`, in order: German puts used before total, and the rows with a
  // single %s pair their size with kNone, which Fill never reaches.
  Size summaryArgs[2];
  std::string_view used;
  std::string_view free;
};

// Codes as in presentation::LanguageCode; the last row serves every other code.
const LanguageTexts kTexts[] = {
    {2, "总计%s 已用%s", {Size::kTotal, Size::kUsed}, "已用 %s", "可用 %s"},
    {4, "全容量 %s 使用済み %s", {Size::kTotal, Size::kUsed}, "使用済み %s", "空容量 %s"},
    {5, "%s Belegt von %s", {Size::kUsed, Size::kTotal}, "%s Belegt", "%s verfügbar"},
    {6, "Total %s", {Size::kTotal, Size::kNone}, "%s occupés", "%s disponibles"},
    {10, "Total %s", {Size::kTotal, Size::kNone}, "%s Ocupado", "%s disponible"},
    {11, "Total %s", {Size::kTotal, Size::kNone}, "%s occupati", "%s disponibili"},
    {0, "%s used of %s", {Size::kUsed, Size::kTotal}, "%s used", "%s available"},
};

// Replaces each "%s" of `pattern` in turn with the next of `args`.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  // A '%' not followed by 's', or a %s met after the arguments have run out, is copied as it
  // stands.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' &&
        next != args.end()) {
      out += *next++;
      // Skips the 's' of the pair just replaced.
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

const LanguageTexts& TextsFor(int code) {
  for (const auto& texts : kTexts) {
    if (texts.code == code) return texts;
  }
  // With no row for the code, the last row (code 0, the English texts) serves.
  return std::end(kTexts)[-1];
}

// A volume never has more free than total bytes; should a file system say so,
// nothing counts as used rather than the difference wrapping around.
std::uint64_t UsedBytes(std::uint64_t totalBytes, std::uint64_t freeBytes) {
  return freeBytes >= totalBytes ? 0 : totalBytes - freeBytes;
}

std::int64_t AsSigned(std::uint64_t bytes) {
  // Counts above INT64_MAX are clamped, so FormatSize gets a non-negative value instead of a
  // wrapped one.
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(INT64_MAX)));
}

}  // namespace

std::string FormatSize(std::int64_t bytes) {
  const double x = static_cast<double>(bytes);
  double value = 0;
  const char* unit = "";
  // Example: 52428800 bytes is not above 1073741824 but is above 1048576, so 52428800 / 1048576 =
  // 50 gives "50.00MB".
  if (x > 1073741824.0) {
    value = x / 1073741824.0;
    unit = "GB";
  } else if (x > 1048576.0) {
    value = x / 1048576.0;
    unit = "MB";
  } else if (x > 1024.0) {
    value = x / 1024.0;
    unit = "KB";
  }
  char text[64];
  // The largest possible text, INT64_MAX in GB, is about "8589934592.00GB", well within the 64
  // bytes.
  std::snprintf(text, sizeof text, "%.2lf%s", value, unit);
  return text;
}

CapacityTexts CapacityTextsFor(int languageCode, std::uint64_t totalBytes,
                               std::uint64_t freeBytes) {
  const LanguageTexts& texts = TextsFor(languageCode);
  const std::string total = FormatSize(AsSigned(totalBytes));
  const std::string used = FormatSize(AsSigned(UsedBytes(totalBytes, freeBytes)));
  const std::string free = FormatSize(AsSigned(freeBytes));

  auto sizeText = [&](Size size) -> std::string_view {
    // The views point at total and used, which live until the function returns; Fill copies them
    // into its result.
    return size == Size::kTotal ? total : size == Size::kUsed ? used : std::string_view();
  };
  CapacityTexts out;
  out.summary =
      Fill(texts.summary, {sizeText(texts.summaryArgs[0]), sizeText(texts.summaryArgs[1])});
  out.used = Fill(texts.used, {used});
  out.free = Fill(texts.free, {free});
  return out;
}

CapacityLook CapacityLookFor(std::uint64_t totalBytes, std::uint64_t freeBytes,
                             std::uint8_t darkMode) {
  CapacityLook look;
  // Below 50 MB the default look is returned: showSizes false and barValue 0.
  if (totalBytes < kSmallestShownVolume) return look;

  look.showSizes = true;
  look.freeTextColor = kFreeTextColor;
  const double share =
      static_cast<double>(UsedBytes(totalBytes, freeBytes)) / static_cast<double>(totalBytes);
  // Truncated, not rounded: 4.99% used gives 4, which is then raised to 5.
  int percent = static_cast<int>(share * 100.0);
  // Example: 100 GB total and 3 GB free give 97, above 95, so 97 with the full look; 99.5% used
  // gives 99, capped at 98.
  if (percent < 5) {
    percent = 5;
  } else if (percent > 95) {
    // Nearly full: the warning look, and the bar never quite reaches the end.
    percent = std::min(percent, 98);
    look.barForeImage = kFullBarForeImage;
    // Only darkMode 1 counts as dark; the dark variant keeps the bar's own background image.
    if (darkMode == 1) {
      look.freeTextColor = kFullTextColorDark;
    } else {
      look.freeTextColor = kFullTextColorNormal;
      look.barBkImage = kFullBarBkImage;
    }
  }
  look.barValue = percent;
  return look;
}

}  // namespace shell
