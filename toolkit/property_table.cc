/*
 * Finds attribute setters along a chain of tables and parses attribute text, each parser answering
 * nothing unless the whole trimmed text is one value. Int is the building block: IntList splits on
 * commas and passes each part to Int, and Rect and Size are IntLists of a fixed length.
 * ParseAttributeList turns an attribute string into ordered name and value pairs, each of which a
 * caller can hand to the setter Find returns.
 */
#include "toolkit/property_table.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ui {

// Searches this table first, then each base in turn, so a derived class's entry hides a base entry
// of the same name.
const PropertyTable::Setter* PropertyTable::Find(std::string_view name) const {
  for (const PropertyTable* table = this; table; table = table->base_) {
    auto it = table->setters_.find(std::string(name));
    if (it != table->setters_.end()) return &it->second;
  }
  return nullptr;
}

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

namespace attr {

std::optional<int> Int(std::string_view text) {
  text = Trim(text);
  const char* end = text.data() + text.size();
  // Hex is read as unsigned 32 bits and then cast, so "0xFFFFFFFF" gives -1 and a ninth digit
  // overflows and fails; a lone "0x" skips this branch and fails below, where parsing stops at the
  // x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint32_t v = 0;
    auto [stop, ec] = std::from_chars(text.data() + 2, end, v, 16);
    if (ec != std::errc() || stop != end) return std::nullopt;
    return static_cast<int>(v);
  }
  // from_chars takes a minus but no plus.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  int value = 0;
  auto [stop, ec] = std::from_chars(text.data(), end, value);
  // Blank text fails, as does text with anything left after the number, such as "12px".
  if (text.empty() || ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<bool> Bool(std::string_view text) {
  text = Trim(text);
  if (text == "true" || text == "1" || text == "True" || text == "TRUE") return true;
  if (text == "false" || text == "0" || text == "False" || text == "FALSE") return false;
  return std::nullopt;
}

std::optional<DWORD> Color(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text[0] == '#') {
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  } else {
    return std::nullopt;
  }
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Six digits get full alpha: "#336699" becomes 0xFF336699.
  if (text.size() == 6) value |= 0xFF000000u;
  return value;
}

std::optional<std::vector<int>> IntList(std::string_view text, std::size_t max) {
  std::vector<int> out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::optional<int> v = Int(text.substr(start, comma == std::string_view::npos
                                                      ? std::string_view::npos
                                                      : comma - start));
    // The count is checked before the push, so "1,2,3" with max 2 keeps 1 and 2 and then fails; an
    // empty part, as in "1,,2", fails through Int.
    if (!v || out.size() == max) return std::nullopt;
    out.push_back(*v);
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

std::optional<RECT> Rect(std::string_view text) {
  auto v = IntList(text, 4);
  if (!v || v->size() != 4) return std::nullopt;
  return RECT{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

std::optional<SIZE> Size(std::string_view text) {
  auto v = IntList(text, 2);
  if (!v || v->size() != 2) return std::nullopt;
  return SIZE{(*v)[0], (*v)[1]};
}

}  // namespace attr

std::vector<std::pair<std::string, std::string>> ParseAttributeList(std::string_view list) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  auto skipSpace = [&] {
    while (i < list.size() &&
           (list[i] == ' ' || list[i] == '\t' || list[i] == '\n' || list[i] == '\r'))
      ++i;
  };
  while (true) {
    skipSpace();
    if (i >= list.size()) break;
    std::size_t nameStart = i;
    while (i < list.size() && list[i] != '=' && list[i] != ' ' && list[i] != '\t') ++i;
    std::string name(list.substr(nameStart, i - nameStart));
    skipSpace();
    // A name without '=' ends the parse: earlier pairs are returned and the rest is dropped.
    if (i >= list.size() || list[i] != '=') break;
    ++i;
    skipSpace();
    if (i >= list.size()) break;
    char quote = list[i];
    std::string value;
    if (quote == '\'' || quote == '"') {
      ++i;
      std::size_t end = list.find(quote, i);
      // An unclosed quote takes the rest of the text; i then lands past the end and the next round
      // stops.
      if (end == std::string_view::npos) end = list.size();
      value = std::string(list.substr(i, end - i));
      i = end + 1;
    } else {
      std::size_t start = i;
      while (i < list.size() && list[i] != ' ' && list[i] != '\t') ++i;
      value = std::string(list.substr(start, i - start));
    }
    if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

}  // namespace ui
