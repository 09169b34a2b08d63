// Files through their descriptors: a unique name, a write read back from the
// start, and whether a name still leads to the open file.
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/test_dir.h"

namespace platform {
namespace {

using platform::testing::ReadFile;
using platform::testing::TempDir;
namespace fs = std::filesystem;

std::string ReadAll(std::FILE* file) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
  std::string text;
  char buffer[256];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    text.append(buffer, got);
  return text;
}

TEST(FileIoTest, UniqueFileWrittenAndReadBackThroughItsDescriptor) {
  TempDir dir;
  std::string first;
  std::string second;
  const int fd = CreateUniqueFile(dir / ".setup.", ".part", &first);
  const int other = CreateUniqueFile(dir / ".setup.", ".part", &second);
  ASSERT_GE(fd, 0);
  ASSERT_GE(other, 0);
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    EXPECT_TRUE(name.starts_with(dir / ".setup.")) << name;
    EXPECT_TRUE(name.ends_with(".part")) << name;
    EXPECT_EQ(name.size(), (dir / ".setup.").size() + 6 + 5) << name;
  }

  const std::string text(100000, 'x');
  ASSERT_TRUE(WriteAll(fd, text.data(), text.size()));
  EXPECT_EQ(ReadAll(ReadFromStart(fd)), text);
  // The descriptor is still open, and still at its end.
  ASSERT_TRUE(WriteAll(fd, "!", 1));
  EXPECT_EQ(ReadFile(first), text + "!");
  EXPECT_TRUE(CloseFile(fd));
  EXPECT_TRUE(CloseFile(other));
  EXPECT_EQ(CreateUniqueFile(dir / "no-such-folder/x.", "", nullptr), -1);
  EXPECT_EQ(ReadFromStart(-1), nullptr);
}

TEST(FileIoTest, CreateForWritingEmptiesAnExistingFile) {
  TempDir dir;
  platform::testing::WriteFile(dir / "out", "old contents");
  const int fd = CreateFileForWriting(dir / "out");
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WriteAll(fd, "new", 3));
  ASSERT_TRUE(CloseFile(fd));
  EXPECT_EQ(ReadFile(dir / "out"), "new");
  EXPECT_EQ(CreateFileForWriting(dir / "no-such-folder/out"), -1);
}

TEST(FileIoTest, ReplaceKeepsTheModeAndLeavesOnlyTheFile) {
  TempDir dir;
  platform::testing::WriteFile(dir / "kept", "old contents");
  fs::permissions(dir / "kept", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(ReplaceFile(dir / "kept", "new"));
  EXPECT_EQ(ReadFile(dir / "kept"), "new");
  EXPECT_EQ(fs::status(dir / "kept").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(ReplaceFile(dir / "made", "made"));
  EXPECT_EQ(ReadFile(dir / "made"), "made");
  EXPECT_FALSE(ReplaceFile(dir / "no-such-folder/x", "x"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "made"}));  // nothing half-written beside
}

TEST(FileIoTest, WhetherANameStillLeadsToTheOpenFile) {
  TempDir dir;
  std::string path;
  const int fd = CreateUniqueFile(dir / "f.", "", &path);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(PathNamesOpenFile(path, fd));

  fs::rename(path, dir / "moved");
  EXPECT_FALSE(PathNamesOpenFile(path, fd));  // gone
  // A link to the file is not the file.
  fs::create_symlink(dir / "moved", path);
  EXPECT_FALSE(PathNamesOpenFile(path, fd));
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_TRUE(fs::exists(dir / "moved"));  // the link went, not its target
  // Another file under the name.
  platform::testing::WriteFile(path, "other");
  EXPECT_FALSE(PathNamesOpenFile(path, fd));
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(RemoveFile(path));
  CloseFile(fd);
}

}  // namespace
}  // namespace platform
