/*
 * Registers the bundled fonts one by one through a replaceable registrar, stops at the first empty
 * or refused font and hands that font once to a failure action. The default pair keeps each font
 * in a per-user cache folder under its digest, when the environment names an absolute folder, and
 * shows a message box on failure.
 */
#include "client/resources/fonts/font_registration.h"

#include <cstdlib>
#include <filesystem>

#include "toolkit/fonts.h"
#include "toolkit/message_box.h"

namespace {

// Empty where the environment names no absolute folder for it.
std::filesystem::path FontKeepingFolder() {
  std::filesystem::path cache;
  // A relative or empty XDG_CACHE_HOME is ignored, then HOME, because each must begin with '/'.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
    cache = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    cache = std::filesystem::path(home) / ".cache";
  } else {
    return {};
  }
  return cache / "ORLUSSD" / "fonts";
}

}  // namespace

std::size_t RegisterFontsOrWarn(std::span<const BundledFont> fonts,
                                const FontRegistrar& registerFont,
                                const FontFailureAction& onFailure) {
  std::size_t registered = 0;
  for (const BundledFont& font : fonts) {
    // The empty span is tested first, so registerFont is never called for a font without bytes.
    if (font.bytes.empty() || !registerFont(font)) {
      onFailure(font);
      break;
    }
    ++registered;
  }
  return registered;
}

std::size_t RegisterFontsOrWarn(std::span<const BundledFont> fonts) {
  return RegisterFontsOrWarn(fonts, RegisterBundledFont,
                             [](const BundledFont&) { ShowFontLoadError(); });
}

bool RegisterBundledFont(const BundledFont& font) {
  const std::filesystem::path folder = FontKeepingFolder();
  if (folder.empty() || !font.digest) return toolkit::RegisterPrivateFont(font.bytes);
  return toolkit::RegisterPrivateFont(font.bytes, {folder, font.digest, font.fileName});
}

void ShowFontLoadError() { ui::MessageBoxW(0, kFontLoadErrorText, u"", ui::MB_OK); }
