/*
 * Reads and writes INI-style profile files held wholly in memory. The bytes are decoded into UTF-8
 * according to their BOM and split into lines at CR, LF or CRLF. Sections and keys are then
 * matched without regard to ASCII case, and the first match wins. Reads scan the decoded text and
 * stop at the first matching key; the name lists and writes parse the file into a ProfileFile
 * first. Writes rebuild the whole text in the file's original encoding and line ending and pass it
 * to ReplaceFile.
 */
#include "platform/profile.h"

#include <optional>
#include <vector>

#include "platform/file_io.h"
#include "platform/text.h"

namespace platform {
namespace {

enum class Encoding { kUtf8, kUtf8Bom, kUtf16LeBom, kUtf16BeBom };

// A profile file as lines of UTF-8 text.
struct ProfileFile {
  Encoding encoding = Encoding::kUtf8;
  std::string eol = "\n";
  // Lines without their terminators; a final line ending adds no empty last line.
  std::vector<std::string> lines;
};

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  // A trailing odd byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    // E.g. the bytes 0x41 0x00 give 'A' as little-endian and 0x4100 as big-endian.
    out += static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  }
  return out;
}

// The file's text as UTF-8, and its encoding.
std::string Decode(std::string bytes, Encoding* encoding) {
  *encoding = Encoding::kUtf8;
  // A UTF-8 BOM is checked first; a file with none of the three BOMs is taken as UTF-8 as it
  // stands.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    *encoding = Encoding::kUtf8Bom;
    return bytes.substr(3);
  }
  if (bytes.starts_with("\xFF\xFE")) {
    *encoding = Encoding::kUtf16LeBom;
    return Utf16ToUtf8(DecodeUtf16(std::string_view(bytes).substr(2), false));
  }
  if (bytes.starts_with("\xFE\xFF")) {
    *encoding = Encoding::kUtf16BeBom;
    return Utf16ToUtf8(DecodeUtf16(std::string_view(bytes).substr(2), true));
  }
  return bytes;
}

// Calls `visit` with each line (without its terminator) until it returns true.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (visit(text.substr(start, end - start))) return;
    // CRLF counts as one terminator, while a lone CR or LF ends a line on its own, so "a\n\nb"
    // gives "a", "", "b"; empty text gives no lines.
    start = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);
  }
}

ProfileFile Parse(std::string bytes) {
  ProfileFile file;
  const std::string text = Decode(std::move(bytes), &file.encoding);
  // A single CRLF anywhere makes every line be written back with CRLF.
  if (text.find("\r\n") != std::string::npos) file.eol = "\r\n";
  ForEachLine(text, [&](std::string_view line) {
    file.lines.emplace_back(line);
    return false;
  });
  return file;
}

std::string Serialise(const ProfileFile& file) {
  std::string text;
  // Every line, the last one included, gets a terminator.
  for (const auto& line : file.lines) text += line + file.eol;
  std::string out;
  switch (file.encoding) {
    case Encoding::kUtf8:
      return text;
    case Encoding::kUtf8Bom:
      return "\xEF\xBB\xBF" + text;
    case Encoding::kUtf16LeBom:
    case Encoding::kUtf16BeBom: {
      const bool big = file.encoding == Encoding::kUtf16BeBom;
      out = big ? "\xFE\xFF" : "\xFF\xFE";
      for (char16_t c : Utf8ToUtf16(text)) {
        // Each UTF-16 unit is split into high and low bytes and written in the order its BOM
        // declares.
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += big ? hi : lo;
        out += big ? lo : hi;
      }
      return out;
    }
  }
  return text;
}

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // E.g. "  a b\t" gives "a b"; a string of only blanks gives empty.
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded; other bytes, including UTF-8 sequences, must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the first ']' is ignored, so "[ a ] x" gives "a" and "[]" gives an empty name;
  // "[abc" with no ']' is not a header.
  return Trim(line.substr(1, close - 1));
}

struct KeyLine {
  std::string_view name;
  std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  // Blank lines, ';' comments and any line starting with '[' (even a malformed header) are never
  // keys, and a line without '=' is skipped too.
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  const auto eq = trimmed.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  // Split at the first '=', so "a = b=c" gives name "a" and value "b=c".
  return KeyLine{Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1))};
}

std::string_view Unquote(std::string_view value) {
  // Only one pair of matching outer quotes is removed: "\"x\"" gives x, while "'x\"" stays as it
  // is.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Index of the first line of the first section called `section` (the line
// after its header), and one past its last line.
std::optional<std::pair<std::size_t, std::size_t>> FindSection(const ProfileFile& file,
                                                               std::string_view section) {
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    auto name = SectionName(file.lines[i]);
    if (!name || !EqualsIgnoreCase(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < file.lines.size() && !SectionName(file.lines[end])) ++end;
    // E.g. "[a]" at index 2 with the next header at index 5 gives the range 3 to 5, which is empty
    // for a header followed at once by another.
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

std::string Limit(std::string_view value) {
  // UTF-8 never takes fewer bytes than UTF-16 code units, so a value of at most 511 bytes needs no
  // conversion.
  if (value.size() <= kProfileMaxChars) return std::string(value);  // bytes >= UTF-16 units
  const std::u16string wide = Utf8ToUtf16(value);
  if (wide.size() <= kProfileMaxChars) return std::string(value);
  return Utf16ToUtf8(TruncateUtf16(wide, kProfileMaxChars));
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return Limit(defaultValue);
  Encoding encoding;
  const std::string text = Decode(std::move(*bytes), &encoding);
  // Only the first section of that name is searched.
  enum { kBefore, kInside, kAfter } where = kBefore;
  std::optional<std::string> found;
  ForEachLine(text, [&](std::string_view line) {
    if (auto name = SectionName(line)) {
      // A header after the matched section ends the search; a later section of the same name is
      // never entered, because kBefore has been left.
      if (where == kInside) where = kAfter;
      if (where == kBefore && EqualsIgnoreCase(*name, section)) where = kInside;
      return where == kAfter;
    }
    if (where != kInside) return false;
    auto entry = ParseKeyLine(line);
    if (!entry || !EqualsIgnoreCase(entry->name, key)) return false;
    // The first matching key wins, and returning true stops ForEachLine.
    found = Limit(Unquote(entry->value));
    return true;
  });
  // A missing file, section or key all give the default, cut to the same limit.
  return found ? *found : Limit(defaultValue);
}

std::u16string GetPrivateProfileString(std::u16string_view section, std::u16string_view key,
                                       std::u16string_view defaultValue, std::u16string_view path) {
  // Converts to UTF-8, runs the narrow form, and converts the result back.
  return Utf8ToUtf16(GetPrivateProfileString(Utf16ToUtf8(section), Utf16ToUtf8(key),
                                             Utf16ToUtf8(defaultValue), Utf16ToUtf8(path)));
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path) {
  std::vector<std::string> names;
  auto bytes = ReadWholeFile(path);
  if (!bytes) return names;
  for (const std::string& line : Parse(std::move(*bytes)).lines) {
    // Every header in file order, repeated names included.
    if (auto name = SectionName(line)) names.emplace_back(*name);
  }
  return names;
}

std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section,
                                                   const std::string& path) {
  std::vector<std::string> names;
  auto bytes = ReadWholeFile(path);
  if (!bytes) return names;
  const ProfileFile file = Parse(std::move(*bytes));
  const auto range = FindSection(file, section);
  if (!range) return names;
  for (std::size_t i = range->first; i < range->second; ++i) {
    // Blank and comment lines inside the section yield no KeyLine and are skipped.
    if (auto entry = ParseKeyLine(file.lines[i])) names.emplace_back(entry->name);
  }
  return names;
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
  const std::string_view sectionName = Trim(section), keyName = Trim(key);
  // Rejects input that would not read back as the same section and key, e.g. the key "a=b" would
  // read as "a", and ";x" as a comment.
  if (sectionName.empty() || keyName.empty() || HasLineBreak(section) || HasLineBreak(key) ||
      HasLineBreak(value) || sectionName.find(']') != std::string_view::npos ||
      keyName.find('=') != std::string_view::npos || keyName.front() == ';' ||
      keyName.front() == '[')
    return false;

  ProfileFile file;
  bool missing = false;
  // missing tells a file that does not exist, which starts empty, from one that could not be read.
  if (auto bytes = ReadWholeFile(path, &missing)) {
    file = Parse(std::move(*bytes));
  } else if (!missing) {
    return false;  // present but unreadable: never replace it with a fresh file
  }

  const std::string newLine = std::string(keyName) + "=" + std::string(value);
  if (auto range = FindSection(file, sectionName)) {
    // With no non-blank line in the section, the new key goes right after the header.
    std::size_t insertAt = range->first;
    for (std::size_t i = range->first; i < range->second; ++i) {
      auto line = ParseKeyLine(file.lines[i]);
      if (line && EqualsIgnoreCase(line->name, keyName)) {
        // Keep the spelling of the name already in the file.
        file.lines[i] = std::string(line->name) + "=" + std::string(value);
        return ReplaceFile(path, Serialise(file));
      }
      // The new key goes after the section's last non-blank line, so blank lines before the next
      // header stay below it.
      if (!Trim(file.lines[i]).empty()) insertAt = i + 1;
    }
    file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), newLine);
  } else {
    // A new section is added at the end of the file, which may be a new, empty file.
    file.lines.push_back("[" + std::string(sectionName) + "]");
    file.lines.push_back(newLine);
  }
  return ReplaceFile(path, Serialise(file));
}

bool WritePrivateProfileString(std::u16string_view section, std::u16string_view key,
                               std::u16string_view value, std::u16string_view path) {
  return WritePrivateProfileString(Utf16ToUtf8(section), Utf16ToUtf8(key), Utf16ToUtf8(value),
                                   Utf16ToUtf8(path));
}

}  // namespace platform
