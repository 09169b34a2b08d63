#include "toolkit/text_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace toolkit {
namespace {

TEST(TextDiffTest, OneStretchRemovedAndInsertedOnWholeCharacters) {
  struct Case {
    const char* what;
    std::u16string before, now;
    std::size_t at;
    std::u16string removed, inserted;
  };
  const Case cases[] = {
      {"equal", u"abc", u"abc", 3, u"", u""},
      {"typed at the end", u"ab", u"abc", 2, u"", u"c"},
      {"typed in the middle", u"ac", u"abc", 1, u"", u"b"},
      {"deleted from a run", u"aaa", u"aa", 2, u"a", u""},
      {"replaced", u"a12b", u"axb", 1, u"12", u"x"},
      {"all cleared", u"abc", u"", 0, u"abc", u""},
      {"from nothing", u"", u"ab", 0, u"", u"ab"},
      // U+1F600 and U+1F601 share their high surrogate: the change starts before it.
      {"pair with the same first half", u"x\U0001F600", u"x\U0001F601", 1, u"\U0001F600",
       u"\U0001F601"},
      // U+1F600 and U+1F200 share their low surrogate: the change ends after it.
      {"pair with the same second half", u"\U0001F600y", u"\U0001F200y", 0, u"\U0001F600",
       u"\U0001F200"},
  };
  for (const Case& c : cases) {
    const TextChange change = DiffText(c.before, c.now);
    EXPECT_EQ(change.at, c.at) << c.what;
    EXPECT_EQ(std::u16string(change.removed), c.removed) << c.what;
    EXPECT_EQ(std::u16string(change.inserted), c.inserted) << c.what;
  }
}

}  // namespace
}  // namespace toolkit
