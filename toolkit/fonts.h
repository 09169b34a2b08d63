// Private fonts: font files handed over by the program (from its resources)
// and made visible to the text drawing of this process only.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace toolkit {

// Copies the bytes into a private temporary folder and adds the file to the
// process's fontconfig set. False when fontconfig does not take it.
bool RegisterPrivateFont(std::span<const unsigned char> bytes);
bool RegisterPrivateFont(const std::string& path);

// Where a font's file is kept from one run to the next: `folder`/`key`/`fileName`.
// `key` names these exact bytes and must change whenever they do. Fontconfig
// keeps what it learnt from scanning the folder in its own cache, so a later
// run neither writes the file nor scans it again.
struct FontCacheSlot {
  std::filesystem::path folder;
  std::string key;
  std::string fileName;
};
// As above, with the file kept in `slot` (written there when missing or when
// what is there differs from `bytes`). A slot that is not the effective
// user's alone (a folder of someone else's or a link on the way, see
// platform::OpenOwnFolder) is not used; then, and where the slot cannot be
// written, the font goes to the temporary folder.
bool RegisterPrivateFont(std::span<const unsigned char> bytes, const FontCacheSlot& slot);
// Removes the private copies (a font kept in a cache slot stays there).
void RemovePrivateFonts();
// Whether fontconfig knows a family of that name (privately or from the system).
bool HasFontFamily(const std::string& family);

}  // namespace toolkit
