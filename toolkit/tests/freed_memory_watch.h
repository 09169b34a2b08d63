// Finds a secret left behind in freed heap memory: while a watch lives, every
// block given back through operator delete is searched for the secret's
// UTF-16 and UTF-8 forms before it is freed.
#pragma once

#include <string_view>

namespace toolkit::testing {

class FreedMemoryWatch {
 public:
  explicit FreedMemoryWatch(std::u16string_view secret);
  ~FreedMemoryWatch();
  FreedMemoryWatch(const FreedMemoryWatch&) = delete;
  FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

  // Freed blocks that held the secret since the watch began.
  int Hits() const;
};

}  // namespace toolkit::testing
