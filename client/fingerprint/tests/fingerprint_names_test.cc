#include "client/fingerprint/fingerprint_names.h"

#include <gtest/gtest.h>

#include "client/fingerprint/enrol_progress.h"

namespace fingerprint {
namespace {

TEST(FingerprintNamesTest, DefaultNameTakesTheFirstNumberNoStoredNameHolds) {
  struct Case {
    const char* base;
    std::vector<std::string> taken;
    const char* expected;
  } const cases[] = {
      {"Fingerprint", {}, "Fingerprint1"},
      {"Fingerprint", {"Fingerprint1", "Fingerprint2"}, "Fingerprint3"},
      {"Fingerprint", {"Fingerprint2"}, "Fingerprint1"},
      {"指纹", {"指纹1", "Thumb"}, "指纹2"},
      // A taken name counts as the drive keeps it (15 units).
      {"Fingerabdruck", {"Fingerabdruck1", "Fingerabdruck10"}, "Fingerabdruck2"},
      // A base too long for its number is shortened, so the number (and the
      // difference between two default names) survives the cut.
      {"ABCDEFGHIJKLMNOP", {}, "ABCDEFGHIJKLMN1"},
      {"ABCDEFGHIJKLMNOP",
       {"ABCDEFGHIJKLMN1", "ABCDEFGHIJKLMN2", "ABCDEFGHIJKLMN3", "ABCDEFGHIJKLMN4",
        "ABCDEFGHIJKLMN5", "ABCDEFGHIJKLMN6", "ABCDEFGHIJKLMN7", "ABCDEFGHIJKLMN8",
        "ABCDEFGHIJKLMN9"},
       "ABCDEFGHIJKLM10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultFingerprintName(c.base, c.taken), c.expected) << c.base;
  }
}

TEST(FingerprintNamesTest, ProgressThrottleLetsEverySixthRequestThrough) {
  ProgressThrottle throttle;
  std::string through;
  for (int i = 0; i < 13; ++i) through += throttle.Request() ? '1' : '0';
  EXPECT_EQ(through, "0000010000010");
  EXPECT_EQ(ProgressPicture(3), u"file='fp3.png'");
  EXPECT_EQ(ProgressPercent(4), u"84%");
  EXPECT_EQ(ProgressPercent(-7), u"0%");
  EXPECT_EQ(ProgressPicture(200), u"file='fp4.png'");
}

}  // namespace
}  // namespace fingerprint
