// Start-up registration of the bundled fonts: in order, stopping at the first
// font that is missing or refused, with one warning for the whole run.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "client/resources/fonts/bundled_fonts.h"

using FontRegistrar = std::function<bool(const BundledFont&)>;
using FontFailureAction = std::function<void(const BundledFont& failed)>;

// The message the user sees when a font cannot be registered.
inline constexpr char16_t kFontLoadErrorText[] = u"加载内存字体错误";

// Registers `fonts` in order with `registerFont`. The first font without bytes
// or refused by `registerFont` ends the run (the fonts after it are not tried)
// and `onFailure` runs once with it. Returns how many fonts were registered.
// Start-up goes on either way: text then falls back to the system's fonts.
std::size_t RegisterFontsOrWarn(std::span<const BundledFont> fonts,
                                const FontRegistrar& registerFont,
                                const FontFailureAction& onFailure);
// With RegisterBundledFont and ShowFontLoadError.
std::size_t RegisterFontsOrWarn(std::span<const BundledFont> fonts);

// The toolkit's private registration of one font, kept between runs in the
// user's cache folder ($XDG_CACHE_HOME/ORLUSSD/fonts, else ~/.cache/ORLUSSD/fonts)
// under its digest, so that later starts neither write nor scan it again.
// Without such a folder (or a digest) the font goes to a temporary folder.
bool RegisterBundledFont(const BundledFont& font);

// The warning of the start-up: a message box with kFontLoadErrorText, no owner
// and an empty caption, waiting for OK.
void ShowFontLoadError();
