// The digest against the published test vectors, whole and in pieces.
#include "platform/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace platform {
namespace {

// Each byte becomes two lowercase hex digits, so a 16-byte digest gives the 32-character strings
// of the cases. The 3-byte buffer leaves room for the NUL that snprintf writes.
std::string Hex(const Md5::Digest& digest) {
  std::string text;
  char byte[3];
  for (std::uint8_t b : digest) {
    std::snprintf(byte, sizeof byte, "%02x", b);
    text += byte;
  }
  return text;
}

TEST(Md5Test, MatchesTheReferenceVectorsWholeAndInPieces) {
  const struct {
    std::string data;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    Md5 whole;
    ASSERT_TRUE(whole.Update(c.data.data(), c.data.size()));
    Md5::Digest digest{};
    ASSERT_TRUE(whole.Finish(&digest));
    EXPECT_EQ(Hex(digest), c.hex) << c.data;

    Md5 pieces;
    // One Update per byte must give the same digest as a single call, so the result cannot depend
    // on how input is split. For "", no Update is made at all.
    for (char ch : c.data) ASSERT_TRUE(pieces.Update(&ch, 1));
    ASSERT_TRUE(pieces.Finish(&digest));
    EXPECT_EQ(Hex(digest), c.hex) << c.data;
    // Finished: no more data is taken.
    EXPECT_FALSE(pieces.Update("x", 1));
  }
}

}  // namespace
}  // namespace platform
