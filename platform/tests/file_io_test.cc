// Files through their descriptors: a unique name, a write read back from the
// start, and whether a name still leads to the open file.
#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

// A folder for files only the user may change: made where missing, refused
// where a link, another user's folder or a folder others can write is on the
// way from the user's own folders down.
TEST(FileIoTest, AnOwnFolderIsMadeOrRefused) {
  TempDir dir;
  std::string problem;
  int fd = OpenOwnFolder(dir / "cache/app/fonts", &problem);
  ASSERT_GE(fd, 0) << problem;
  EXPECT_TRUE(CloseFile(fd));
  EXPECT_EQ(fs::status(dir / "cache/app").permissions(), fs::perms::owner_all);

  fs::create_directory(dir / "real");
  fs::create_symlink(dir / "real", dir / "link");
  fs::create_directory(dir / "open");
  fs::permissions(dir / "open", fs::perms::all);
  fs::create_directory(dir / "theirs");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((dir / "theirs").c_str(), 65534, 65534), 0);
  }
  const struct {
    std::string path;
    bool applies;
  } refused[] = {
      {dir / "link/fonts", true},   {dir / "open/fonts", true}, {dir / "theirs", root},
      {dir / "theirs/fonts", root}, {"relative/fonts", true},
  };
  for (const auto& c : refused) {
    if (!c.applies) continue;
    problem.clear();
    EXPECT_EQ(OpenOwnFolder(c.path, &problem), -1) << c.path;
    EXPECT_FALSE(problem.empty()) << c.path;
  }
  EXPECT_FALSE(fs::exists(dir / "real/fonts"));  // nothing made through the link
}

TEST(FileIoTest, AFileInAnOpenFolderIsComparedAndReplacedWithoutFollowingLinks) {
  TempDir dir;
  platform::testing::WriteFile(dir / "victim", "not yours");
  fs::create_directory(dir / "slot");
  fs::create_symlink(dir / "victim", dir / "slot/font");
  const int folder = OpenOwnFolder(dir / "slot");
  ASSERT_GE(folder, 0);
  EXPECT_FALSE(FileAtHolds(folder, "font", "not yours"));  // a link is not the file

  ASSERT_TRUE(ReplaceFileAt(folder, "font", "glyphs"));
  EXPECT_EQ(ReadFile(dir / "victim"), "not yours");
  EXPECT_FALSE(fs::is_symlink(dir / "slot/font"));
  EXPECT_TRUE(FileAtHolds(folder, "font", "glyphs"));
  EXPECT_FALSE(FileAtHolds(folder, "font", "glyphz"));  // same size, other bytes
  EXPECT_FALSE(FileAtHolds(folder, "font", "glyph"));
  EXPECT_FALSE(FileAtHolds(folder, "missing", ""));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "slot"))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"font"});
  EXPECT_TRUE(CloseFile(folder));
}

// A file written without a name in its folder, then named in one step: it
// replaces an older file, and a hidden name taken over meanwhile is refused.
TEST(FileIoTest, APendingFileIsNamedOnlyAsTheFileWritten) {
  TempDir dir;
  platform::testing::WriteFile(dir / "installer", "old");
  const int folder = OpenFolder(dir.path());
  ASSERT_GE(folder, 0);
  PendingFile pending = CreatePendingFile(folder, ".installer.", ".part");
  ASSERT_GE(pending.fd, 0);
  ASSERT_TRUE(WriteAll(pending.fd, "new", 3));
  if (pending.hiddenName.empty()) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"installer"});
  }
  ASSERT_TRUE(PlacePendingFile(folder, pending, "installer"));
  DiscardPendingFile(folder, pending);
  EXPECT_EQ(ReadFile(dir / "installer"), "new");

  // Where a hidden name is used, one swapped for another file is not placed.
  PendingFile named;
  named.fd = CreateUniqueFile(dir / ".other.", ".part", &named.hiddenName);
  ASSERT_GE(named.fd, 0);
  named.hiddenName = fs::path(named.hiddenName).filename();
  fs::remove(dir / named.hiddenName);
  platform::testing::WriteFile(dir / named.hiddenName, "planted");
  EXPECT_FALSE(PlacePendingFile(folder, named, "other"));
  DiscardPendingFile(folder, named);
  EXPECT_FALSE(fs::exists(dir / "other"));
  EXPECT_TRUE(CloseFile(folder));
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
