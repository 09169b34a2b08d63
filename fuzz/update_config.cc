// The settings file of the update client (ORLUSSD.ini, which a user or an
// installer may have edited), read through the private-profile reader, and
// that reader's write and read round trip.
//
// Input: the file's bytes, optionally followed by three 0-separated fields
// (section, key, value) to write into it. A value the writer accepts must read
// back as written, and every other setting must read as before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/update/update_config.h"
#include "fuzz/fuzz_support.h"
#include "platform/profile.h"

using fuzz::Check;

namespace {

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool SameConfig(const update::UpdateConfig& a, const update::UpdateConfig& b) {
  return a.host == b.host && a.port == b.port && a.caFile == b.caFile &&
         a.timeoutSeconds == b.timeoutSeconds && a.website == b.website &&
         a.warranty == b.warranty && a.support == b.support;
}

// A value the reader gives back unchanged: no blanks around it, no quotes
// around it, whole characters, within the reader's limit.
bool ReadsBackAsIs(std::string_view value) {
  std::size_t units = 0;
  if (!fuzz::PlainUtf8(value, &units) || units > platform::kProfileMaxChars) return false;
  if (value != Trim(value)) return false;
  return !(value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string path = fuzz::ScratchDir() + "/ORLUSSD.ini";
  ::setenv("ORLUSSD_CONFIG", path.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  std::string_view text = fuzz::AsText(data, size);
  // The last three 0-separated fields, when there are that many.
  std::string_view fields[3];
  bool write = false;
  {
    std::string_view rest = text;
    int found = 0;
    for (; found < 3; ++found) {
      const auto zero = rest.rfind('\0');
      if (zero == std::string_view::npos) break;
      fields[2 - found] = rest.substr(zero + 1);
      rest = rest.substr(0, zero);
    }
    if (found == 3) {
      write = true;
      text = rest;
    }
  }
  const std::string path = update::UpdateConfigPath();
  fuzz::WriteFile(path, text);

  const update::UpdateConfig before = update::LoadUpdateConfig();
  Check(before.port >= 1 && before.port <= 65535);
  Check(before.timeoutSeconds >= 1 && before.timeoutSeconds <= 3600);
  if (!write) return 0;

  const std::string_view section = fields[0], key = fields[1], value = fields[2];
  if (!platform::WritePrivateProfileString(section, key, value, path)) return 0;
  std::size_t units = 0;
  // Names that are not text may be replaced in a UTF-16 file.
  if (ReadsBackAsIs(value) && fuzz::PlainUtf8(section, &units) && fuzz::PlainUtf8(key, &units)) {
    Check(platform::GetPrivateProfileString(Trim(section), Trim(key), "", path) == value);
  }
  static const char* const kSettings[][2] = {
      {"update", "host"},     {"update", "port"},     {"update", "cafile"},
      {"update", "timeoutseconds"}, {"links", "website"}, {"links", "warranty"},
      {"links", "support"}};
  for (const auto& setting : kSettings) {
    if (SameName(section, setting[0]) && SameName(key, setting[1])) return 0;
  }
  if (fuzz::PlainUtf8(text, &units)) Check(SameConfig(before, update::LoadUpdateConfig()));
  return 0;
}
