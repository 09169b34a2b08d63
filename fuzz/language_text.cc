// The language files (a user may edit them) and the names that choose one:
// the locale of the environment and a language file named by hand.
//
// Input: the bytes of a language file. Its texts are read the way the pages
// ask for them; its first line also serves as a locale and as a file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/presentation/language_choice.h"
#include "client/presentation/language_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/profile.h"

using fuzz::Check;

namespace {

const char* const kKeys[] = {"AppName_pwd", "Home_Btn_Setting", "Home_CapacityFree",
                             "Fields", "mode", ""};

// The name before '=' of the first few lines that have one.
void KeysOf(std::string_view text, std::string* keys, int max, int* count) {
  *count = 0;
  std::size_t start = 0;
  while (start < text.size() && *count < max) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (const auto eq = line.find('='); eq != std::string_view::npos) {
      keys[(*count)++] = std::string(line.substr(0, eq));
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("ORLUSSD_LANGUAGE_DIR", fuzz::ScratchDir().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  const std::string_view text = fuzz::AsText(data, size);
  const std::string_view firstLine = text.substr(0, text.find('\n'));

  const presentation::LangId id = presentation::LangIdForLocale(firstLine);
  const presentation::LanguageCode code = presentation::LanguageCodeForLangId(id);
  Check(!presentation::LanguageFileForCode(code).empty());
  if (auto named = presentation::LanguageCodeForFile(firstLine)) {
    Check(!presentation::LanguageFileForCode(*named).empty());
  }

  fuzz::WriteFile(presentation::LanguageFilePath("English.ini"), text);
  std::string keys[8];
  int count = 0;
  KeysOf(text, keys, 8, &count);
  for (int i = 0; i < count; ++i) {
    Check(presentation::GetLanguageText(keys[i], "English.ini").size() <=
          platform::kProfileMaxChars);
  }
  for (const char* key : kKeys) {
    Check(presentation::GetLanguageText(key, "English.ini").size() <= platform::kProfileMaxChars);
  }
  return 0;
}
