// The user's folders, the environment and the single-instance lock, on Linux
// and Windows alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/environment.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "platform/utf8_path.h"

namespace platform {
namespace {

// Each folder must be an absolute path.
TEST(SessionFoldersTest, KnownFoldersAreNamedWithoutATrailingSeparator) {
  for (const std::string& folder :
       {HomeFolder(), ConfigFolder(), CacheFolder(), DownloadsFolder(), TemporaryFolder()}) {
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(PathFromUtf8(folder).is_absolute()) << folder;
    // Only names of at most three characters, such as "/" or "C:\", may end in a separator, since
    // a root needs it.
    EXPECT_TRUE(folder.size() <= 3 || (folder.back() != '/' && folder.back() != '\\')) << folder;
  }
}

TEST(SessionFoldersTest, TemporaryFoldersAreNewEachTime) {
  std::set<std::string> made;
  for (int i = 0; i < 3; ++i) {
    // The three calls share a prefix, yet the set below must end with three distinct existing
    // folders, each directly inside TemporaryFolder(). Removing them afterwards works because they
    // are still empty.
    const std::string folder = MakeTemporaryFolder("orlu-folders-");
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::is_directory(PathFromUtf8(folder)));
    EXPECT_EQ(Utf8FromPath(PathFromUtf8(folder).parent_path()), TemporaryFolder());
    made.insert(folder);
  }
  EXPECT_EQ(made.size(), 3u);
  for (const std::string& folder : made) std::filesystem::remove(PathFromUtf8(folder));
}

TEST(SessionFoldersTest, EnvironmentValuesRoundTrip) {
  const std::string name = "ORLU_ENVIRONMENT_TEST";
  const std::string value =
      "\xC3\x9C"
      "ber-\xE6\x97\xA5\xE6\x9C\xAC";
  // The value outside ASCII must come back byte for byte. After unsetting, the lookup gives
  // nullopt rather than an empty string.
  ASSERT_TRUE(SetEnvironmentValue(name, value));
  EXPECT_EQ(EnvironmentValue(name), value);
  ASSERT_TRUE(UnsetEnvironmentValue(name));
  EXPECT_EQ(EnvironmentValue(name), std::nullopt);
  // An empty name and a name containing "=" are refused.
  EXPECT_FALSE(SetEnvironmentValue("", "x"));
  EXPECT_FALSE(SetEnvironmentValue("A=B", "x"));
}

TEST(SessionFoldersTest, OneHolderOfALockAtATime) {
  // The process id in the name keeps concurrent runs apart. While one lock is held, the same
  // process cannot take it again, but a different name is independent. Resetting the holder frees
  // the name.
  const std::string name = "orlu-lock-test-" + std::to_string(CurrentProcessId());
  auto held = SingleInstanceLock::TryAcquire(name);
  ASSERT_TRUE(held);
  EXPECT_FALSE(SingleInstanceLock::TryAcquire(name));
  EXPECT_TRUE(SingleInstanceLock::TryAcquire(name + "-other"));
  held.reset();
  EXPECT_TRUE(SingleInstanceLock::TryAcquire(name));
}

}  // namespace
}  // namespace platform
