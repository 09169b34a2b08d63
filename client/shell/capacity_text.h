// What the home page shows of the drive's volume: byte counts as text, the
// three capacity texts of each language, and how the usage bar looks. Pure
// functions; main_window_capacity.cc puts the results on the controls.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

// Below this total the volume's size counts as not known yet: the bar shows 0
// and the labels keep what they show.
inline constexpr std::uint64_t kSmallestShownVolume = 50ull << 20;

// "%.2lf%s" with 1024-based units above each threshold (strictly greater):
// 500107862016 -> "465.76GB", 1073741824 -> "1024.00MB", 1024 or less -> "0.00".
std::string FormatSize(std::int64_t bytes);

// The home page's texts (UTF-8) for a language code (presentation::LanguageCode).
struct CapacityTexts {
  std::string summary;  // "TotalSize"
  std::string used;     // the used size alone (shown only by layouts with "UsedSize_Manager")
  std::string free;     // "UsedSize"
};
CapacityTexts CapacityTextsFor(int languageCode, std::uint64_t totalBytes, std::uint64_t freeBytes);

// Colours of the free-space text.
inline constexpr std::uint32_t kFreeTextColor = 0xFF00BFB2;
inline constexpr std::uint32_t kFullTextColorDark = 0xFFCF6679;
inline constexpr std::uint32_t kFullTextColorNormal = 0xFFF46B82;

// Bar images of a nearly full volume (the page dressing sets the usual ones).
inline constexpr char kFullBarForeImage[] = "file='progress_full.png' corner='10,0,10,0'";
inline constexpr char kFullBarBkImage[] = "file='progress_bk_full.png' corner='10,0,0,0'";

// How the usage bar and the free-space text look for the volume's figures.
struct CapacityLook {
  // False for a volume below kSmallestShownVolume: only `barValue` (0) applies.
  bool showSizes = false;
  int barValue = 0;                 // 5 to 98 when the sizes are shown
  std::uint32_t freeTextColor = 0;  // colour of "UsedSize"
  std::string barBkImage;           // empty: keep the bar's background image
  std::string barForeImage;         // empty: keep the bar's fore image
};
// `darkMode`: 1 is the dark display mode, anything else the normal one.
CapacityLook CapacityLookFor(std::uint64_t totalBytes, std::uint64_t freeBytes,
                             std::uint8_t darkMode);

}  // namespace shell
