// The attributes a control class accepts, declared in one table per class.
// The layout loader applies any attribute through the table of the control's
// class, which falls back to the tables of its base classes.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolkit/geometry.h"

namespace ui {

class CControlUI;

// Applies one attribute's text to a control. It answers false when the text
// does not parse as the attribute's type; the control is then left as it was.
// Setters that take any text (names, image descriptions) may return nothing.
class PropertySetter {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, PropertySetter> &&
             std::is_invocable_v<F&, CControlUI&, std::string_view>)
  PropertySetter(F f) {  // NOLINT(google-explicit-constructor): tables list bare lambdas
    if constexpr (std::is_void_v<std::invoke_result_t<F&, CControlUI&, std::string_view>>) {
      fn_ = [f = std::move(f)](CControlUI& control, std::string_view value) mutable {
        f(control, value);
        return true;
      };
    } else {
      fn_ = std::move(f);
    }
  }

  bool operator()(CControlUI& control, std::string_view value) const { return fn_(control, value); }

 private:
  std::function<bool(CControlUI&, std::string_view)> fn_;
};

class PropertyTable {
 public:
  using Setter = PropertySetter;

  PropertyTable(const PropertyTable* base,
                std::initializer_list<std::pair<const std::string, Setter>> setters)
      : base_(base), setters_(setters) {}

  // The setter of `name` in this table or a base table, or null.
  const Setter* Find(std::string_view name) const;

 private:
  const PropertyTable* base_;
  std::unordered_map<std::string, Setter> setters_;
};

// Binds a member setter of control class C to an attribute parser. A value the
// parser rejects leaves the setter uncalled, so the control keeps its value.
template <class C, class Value, class Parser>
PropertyTable::Setter Bind(void (C::*setter)(Value), Parser parse) {
  return [setter, parse](CControlUI& control, std::string_view text) {
    auto value = parse(text);
    if (!value) return false;
    (static_cast<C&>(control).*setter)(*value);
    return true;
  };
}

// For attributes the layouts may carry that have no effect here: accepted so
// that loading them is not an error, then dropped.
inline PropertyTable::Setter Ignored() {
  return [](CControlUI&, std::string_view) {};
}

// Attribute value parsers: nothing when the text is not a whole value of the
// type (stray characters, missing parts, out of range). Spaces around a value
// or a part of it are allowed.
namespace attr {
// Decimal with an optional sign, or 0x followed by up to 8 hex digits (taken
// as the 32 bits of the int).
std::optional<int> Int(std::string_view text);
// true / false, 1 / 0 (also True, TRUE, False, FALSE).
std::optional<bool> Bool(std::string_view text);
// #AARRGGBB or 0xAARRGGBB; #RRGGBB and 0xRRGGBB are opaque.
std::optional<DWORD> Color(std::string_view text);
// l,t,r,b
std::optional<RECT> Rect(std::string_view text);
// w,h
std::optional<SIZE> Size(std::string_view text);
// One int or more, comma-separated (at most `max`).
std::optional<std::vector<int>> IntList(std::string_view text, std::size_t max);
}  // namespace attr

// Splits "a='x' b=\"y\"" into (name, value) pairs, in order.
std::vector<std::pair<std::string, std::string>> ParseAttributeList(std::string_view list);

}  // namespace ui
