/*
 * Trims the common start and end of two texts, leaving one removed and one inserted stretch.
 */
#include "toolkit/text_diff.h"

#include "platform/text.h"

namespace toolkit {

TextChange DiffText(std::u16string_view before, std::u16string_view now) {
  std::size_t head = 0;
  while (head < before.size() && head < now.size() && before[head] == now[head]) ++head;
  // A start ending on a high surrogate would split its pair, so step back.
  if (head > 0 && platform::IsHighSurrogate(before[head - 1])) --head;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < now.size() - head &&
         before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
    ++tail;
  // Likewise an end starting on a low surrogate.
  if (tail > 0 && platform::IsLowSurrogate(now[now.size() - tail])) --tail;
  return {head, before.substr(head, before.size() - head - tail),
          now.substr(head, now.size() - head - tail)};
}

}  // namespace toolkit
