// The home page's capacity texts and usage bar for a volume's figures.
#include "client/shell/capacity_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace shell {
namespace {

// The free-space text's colour in every case below the warning look, whatever darkMode is.
constexpr std::uint32_t kNormalColor = kFreeTextColor;
// Expected for the bar images below the warning look, and for the background image when darkMode
// is 1 at or above it.
constexpr const char* kKeep = "";
// Expected as the bar's images once the truncated usage reaches 96; 95 still has the normal look.
const std::string kFore = kFullBarForeImage;
const std::string kBk = kFullBarBkImage;

// One row per volume: the look is checked for every row, the texts only where showSizes is true.
struct CapacityCase {
  const char* what;
  // 1 is English and an unknown code such as 3 reads as English; the other codes pick the
  // languages named in the rows.
  int code;
  std::uint64_t total;
  std::uint64_t free;
  // Only 1 gives the dark warning look: 0 and 2 both expect kFullTextColorNormal with both images
  // once full.
  std::uint8_t darkMode;
  // Texts; unused when the sizes are not shown.
  const char* summary;
  const char* used;
  const char* freeText;
  // The bar and the free-space text's colour.
  bool showSizes;
  int bar;
  // 0 where the sizes are hidden, together with bar 0.
  std::uint32_t color;
  std::string bkImage;
  std::string foreImage;
};

// Worked row: 500107862016 total and 400000000000 free leave 100107862016 used; divided by 2^30
// these give 465.76GB, 93.23GB and 372.53GB, and 100107862016 / 500107862016 is 20.02 %, truncated
// to a bar of 20. Two decimals can round up across a unit: with 1073741825 free of 2^31, the
// 1073741823 used stays below 2^30 yet prints 1024.00MB, and its 49.99 % gives 49. With 1048577
// free of 2^31 the usage is 99.95 %, capped at 98.
TEST(CapacityTextTest, TextsAndBarForEachLanguageAndFill) {
  const CapacityCase cases[] = {
      // The order of the sizes differs by language.
      {"English: used first", 1, 500107862016, 400000000000, 0, "93.23GB used of 465.76GB",
       "93.23GB used", "372.53GB available", true, 20, kNormalColor, kKeep, kKeep},
      {"an unknown code is English", 3, 500107862016, 400000000000, 0, "93.23GB used of 465.76GB",
       "93.23GB used", "372.53GB available", true, 20, kNormalColor, kKeep, kKeep},
      {"Chinese: total first", 2, 500107862016, 400000000000, 0, "总计465.76GB 已用93.23GB",
       "已用 93.23GB", "可用 372.53GB", true, 20, kNormalColor, kKeep, kKeep},
      {"Japanese: total first", 4, 500107862016, 400000000000, 0,
       "全容量 465.76GB 使用済み 93.23GB", "使用済み 93.23GB", "空容量 372.53GB", true, 20,
       kNormalColor, kKeep, kKeep},
      {"German: used first", 5, 500107862016, 400000000000, 0, "93.23GB Belegt von 465.76GB",
       "93.23GB Belegt", "372.53GB verfügbar", true, 20, kNormalColor, kKeep, kKeep},
      {"French: total only", 6, 500107862016, 400000000000, 0, "Total 465.76GB", "93.23GB occupés",
       "372.53GB disponibles", true, 20, kNormalColor, kKeep, kKeep},
      {"Spanish", 10, 500107862016, 400000000000, 0, "Total 465.76GB", "93.23GB Ocupado",
       "372.53GB disponible", true, 20, kNormalColor, kKeep, kKeep},
      {"Italian", 11, 500107862016, 400000000000, 0, "Total 465.76GB", "93.23GB occupati",
       "372.53GB disponibili", true, 20, kNormalColor, kKeep, kKeep},

      // Unit thresholds are strictly greater; 1024 bytes or less print 0.00.
      {"2^30 is still MB", 1, 2147483648, 1073741824, 0, "1024.00MB used of 2.00GB",
       "1024.00MB used", "1024.00MB available", true, 50, kNormalColor, kKeep, kKeep},
      {"one byte over 2^30 is GB", 1, 2147483648, 1073741825, 0, "1024.00MB used of 2.00GB",
       "1024.00MB used", "1.00GB available", true, 49, kNormalColor, kKeep, kKeep},
      {"one byte over 2^20 is MB", 1, 2147483648, 1048577, 1, "2.00GB used of 2.00GB",
       "2.00GB used", "1.00MB available", true, 98, kFullTextColorDark, kKeep, kFore},
      {"one byte over 1024 is KB", 1, 2147483648, 1025, 0, "2.00GB used of 2.00GB", "2.00GB used",
       "1.00KB available", true, 98, kFullTextColorNormal, kBk, kFore},
      {"1024 bytes print 0.00", 1, 2147483648, 1024, 0, "2.00GB used of 2.00GB", "2.00GB used",
       "0.00 available", true, 98, kFullTextColorNormal, kBk, kFore},

      // The bar: truncated percentage, at least 5, at most 98 with the warning look.
      {"29.99 % truncates to 29", 1, 1000000000, 700100000, 0, "286.01MB used of 953.67MB",
       "286.01MB used", "667.67MB available", true, 29, kNormalColor, kKeep, kKeep},
      {"empty volume shows 5", 1, 52428800, 52428800, 0, "0.00 used of 50.00MB", "0.00 used",
       "50.00MB available", true, 5, kNormalColor, kKeep, kKeep},
      {"4 % shows 5", 1, 1000000000, 960000000, 0, "38.15MB used of 953.67MB", "38.15MB used",
       "915.53MB available", true, 5, kNormalColor, kKeep, kKeep},
      {"95.8 % is not yet full", 1, 256060514304, 10737418240, 1, "228.47GB used of 238.47GB",
       "228.47GB used", "10.00GB available", true, 95, kNormalColor, kKeep, kKeep},
      {"96 % dark: warning colour and fore image", 1, 1000000000, 40000000, 1,
       "915.53MB used of 953.67MB", "915.53MB used", "38.15MB available", true, 96,
       kFullTextColorDark, kKeep, kFore},
      {"96 % normal: both images", 1, 1000000000, 40000000, 0, "915.53MB used of 953.67MB",
       "915.53MB used", "38.15MB available", true, 96, kFullTextColorNormal, kBk, kFore},
      {"100 % shows 98", 1, 1000000000, 0, 2, "953.67MB used of 953.67MB", "953.67MB used",
       "0.00 available", true, 98, kFullTextColorNormal, kBk, kFore},
      // A file system reporting more free than total bytes: nothing is used
      // (the difference must not wrap around into a full bar).
      {"free above total counts as empty", 1, 1000000000, 1073741824, 0, "0.00 used of 953.67MB",
       "0.00 used", "1024.00MB available", true, 5, kNormalColor, kKeep, kKeep},

      // Below 50 MiB the size counts as unknown: bar 0 and nothing else.
      {"just below 50 MiB", 1, 52428799, 0, 0, "", "", "", false, 0, 0, kKeep, kKeep},
      {"nothing read yet", 2, 0, 0, 1, "", "", "", false, 0, 0, kKeep, kKeep},
  };
  // With free above total (1073741824 of 1000000000) used must count as 0, giving bar 5 and "0.00
  // used", while the free text still shows 1024.00MB.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The look takes no language code and the texts below take no darkMode, so the two are checked
    // apart.
    const CapacityLook look = CapacityLookFor(c.total, c.free, c.darkMode);
    EXPECT_EQ(look.showSizes, c.showSizes);
    EXPECT_EQ(look.barValue, c.bar);
    EXPECT_EQ(look.freeTextColor, c.color);
    EXPECT_EQ(look.barBkImage, c.bkImage);
    EXPECT_EQ(look.barForeImage, c.foreImage);
    // Hidden sizes leave the text fields empty in the table, so comparing texts there would prove
    // nothing; 52428800 bytes (50 MiB) is the smallest total that still shows them.
    if (!c.showSizes) continue;
    const CapacityTexts texts = CapacityTextsFor(c.code, c.total, c.free);
    EXPECT_EQ(texts.summary, c.summary);
    EXPECT_EQ(texts.used, c.used);
    EXPECT_EQ(texts.free, c.freeText);
  }
}

}  // namespace
}  // namespace shell
