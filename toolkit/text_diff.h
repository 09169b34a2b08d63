// What changed between two versions of a text, as one stretch removed and one
// inserted in its place: how an edit's typing or a line's new text is told to
// assistive technologies.
#pragma once

#include <cstddef>
#include <string_view>

namespace toolkit {

struct TextChange {
  std::size_t at = 0;            // UTF-16 units both texts start with
  std::u16string_view removed;   // the part of `before` that went (a view into it)
  std::u16string_view inserted;  // the part of `now` that came (a view into it)
};

// The stretch between the longest common start and the longest common end,
// widened so that neither side cuts a surrogate pair. Both parts are empty
// when the texts are equal.
TextChange DiffText(std::u16string_view before, std::u16string_view now);

}  // namespace toolkit
