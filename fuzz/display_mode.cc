// The display mode file in the language folder (a user may edit it): read at
// start, written when the user switches the mode.
//
// Input: the bytes of the mode file. The mode read must be what the file says;
// after switching, the mode must read back switched, and the file's other
// texts must read as before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/presentation/display_mode.h"
#include "client/presentation/language_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/profile.h"

using fuzz::Check;

namespace {

// The name before '=' of the first few lines that have one.
int KeysOf(std::string_view text, std::string* keys, int max) {
  int count = 0;
  std::size_t start = 0;
  while (start < text.size() && count < max) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (const auto eq = line.find('='); eq != std::string_view::npos) {
      keys[count++] = std::string(line.substr(0, eq));
    }
    start = end + 1;
  }
  return count;
}

bool IsModeKey(std::string_view key) {
  const auto first = key.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  key = key.substr(first, key.find_last_not_of(" \t") - first + 1);
  if (key.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if ((key[i] | 0x20) != "mode"[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("ORLUSSD_LANGUAGE_DIR", fuzz::ScratchDir().c_str(), 1);
  // No copy of the user's own: the language folder's file counts.
  const std::string home = fuzz::ScratchDir() + "/no-home";
  ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  ::setenv("HOME", home.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  const std::string_view text = fuzz::AsText(data, size);
  const std::string path = presentation::LanguageFilePath(presentation::kModeFile);
  fuzz::WriteFile(path, text);

  const std::uint8_t mode = presentation::LoadDisplayMode();
  Check(mode == (platform::GetPrivateProfileString("Fields", "mode", "", path) == "1" ? 1 : 0));

  std::string keys[8];
  std::string values[8];
  const int count = KeysOf(text, keys, 8);
  for (int i = 0; i < count; ++i) {
    values[i] = platform::GetPrivateProfileString("Fields", keys[i], "", path);
  }
  const std::uint8_t switched = presentation::ToggledDisplayMode(mode);
  Check(presentation::SaveDisplayMode(switched));
  Check(presentation::LoadDisplayMode() == switched);
  std::size_t units = 0;
  if (fuzz::PlainUtf8(text, &units)) {
    for (int i = 0; i < count; ++i) {
      if (platform::GetPrivateProfileString("Fields", keys[i], "", path) == values[i]) continue;
      // Only the mode itself may read differently.
      Check(IsModeKey(keys[i]));
    }
  }
  return 0;
}
