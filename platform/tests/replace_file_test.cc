// Files replaced as a whole, on Linux and Windows alike: a reader finds the
// old file or the new one, never half of one, and nothing is left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "platform/testing/test_dir.h"
#include "platform/utf8_path.h"

namespace platform {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Counts every entry directly inside the folder, of any kind, without descending into subfolders.
// The tests use the count to show that a replace leaves no pending or backup file next to the
// target. The loop variable goes unused because only the number of steps matters.
std::size_t EntriesIn(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(PathFromUtf8(folder)))
    ++count;
  return count;
}

TEST(ReplaceFileTest, ReplacesOrCreatesAndLeavesNothingBeside) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // `dir / "name"` gives a std::string path here, which is the type ReplaceFile and ReadFile take.
  const std::string path = dir / "settings.ini";
  ASSERT_TRUE(ReplaceFile(path, "first"));
  EXPECT_EQ(ReadFile(path), "first");
  // This replaces a file that already exists. The entry count of 1 just after shows that nothing
  // written on the way remains beside it.
  ASSERT_TRUE(ReplaceFile(path, "second, longer"));
  EXPECT_EQ(ReadFile(path), "second, longer");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
  // The parent folder does not exist, so the replace fails. The unchanged count shows that a
  // failed replace leaves nothing behind either.
  EXPECT_FALSE(ReplaceFile(dir / "no-such-folder/settings.ini", "x"));
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(ReplaceFileTest, ANameOutsideAsciiSurvives) {
  TempDir dir;
  // The name is built from UTF-8 bytes outside ASCII. The checks below reach it by three routes:
  // ReadWholeFile, std::filesystem::exists, and a PathFromUtf8/Utf8FromPath round trip that must
  // give back the same bytes.
  const std::string path = dir /
                           "\xC3\x9C"
                           "ber-\xE6\x97\xA5\xE6\x9C\xAC.ini";
  ASSERT_TRUE(ReplaceFile(path, "text"));
  // `missing` starts out true, so the check below shows that a successful read clears the flag
  // rather than leaving it as it was.
  bool missing = true;
  EXPECT_EQ(ReadWholeFile(path, &missing), "text");
  EXPECT_FALSE(missing);
  EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(path)));
  EXPECT_EQ(Utf8FromPath(PathFromUtf8(path)), path);
}

TEST(ReplaceFileTest, AMissingFileIsToldFromAnUnreadableOne) {
  TempDir dir;
  // Each time, the flag is preset to the opposite of the expected result, so each check proves
  // that ReadWholeFile wrote it.
  bool missing = false;
  EXPECT_FALSE(ReadWholeFile(dir / "absent", &missing));
  EXPECT_TRUE(missing);
  missing = true;
  EXPECT_FALSE(ReadWholeFile(dir.path(), &missing));  // a folder is there, but no file
  EXPECT_FALSE(missing);
  // An empty file is read as present with empty contents, unlike the two failed reads above. This
  // call passes no flag.
  WriteFile(dir / "empty", "");
  EXPECT_EQ(ReadWholeFile(dir / "empty"), "");
}

TEST(ReplaceFileTest, InAnOpenFolder) {
  TempDir dir;
  // The handle names the folder itself. ReplaceFileAt and FileAtHolds take names relative to it.
  const NativeFile folder = OpenFolder(dir.path());
  ASSERT_NE(folder, kNoFile);
  EXPECT_TRUE(ReplaceFileAt(folder, "font.otf", "glyphs"));
  EXPECT_TRUE(FileAtHolds(folder, "font.otf", "glyphs"));
  // A prefix of the contents does not match, so FileAtHolds compares the whole file.
  EXPECT_FALSE(FileAtHolds(folder, "font.otf", "glyph"));
  // A missing file does not match, not even against empty expected contents.
  EXPECT_FALSE(FileAtHolds(folder, "absent.otf", ""));
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
  EXPECT_TRUE(CloseFile(folder));
  EXPECT_EQ(OpenFolder(dir / "font.otf"), kNoFile);  // a file is no folder
}

TEST(ReplaceFileTest, APendingFileIsNamedOnlyOnceWrittenOrNotAtAll) {
  TempDir dir;
  const NativeFile folder = OpenFolder(dir.path());
  ASSERT_NE(folder, kNoFile);
  WriteFile(dir / "setup.exe", "old");

  // The pending file is created in the open folder under a name built from this prefix and suffix.
  // Until it is placed, setup.exe still holds "old".
  PendingFile pending = CreatePendingFile(folder, ".setup.exe.", ".part");
  ASSERT_NE(pending.fd, kNoFile);
  // 13 is the length of "new installer".
  ASSERT_TRUE(WriteAll(pending.fd, "new installer", 13));
  EXPECT_EQ(ReadFile(dir / "setup.exe"), "old");
  std::FILE* readBack = ReadFromStart(pending.fd);
  ASSERT_NE(readBack, nullptr);
  char text[32] = {};
  // The buffer holds 32 bytes, more than were written, so fread returns exactly the 13 written.
  EXPECT_EQ(std::fread(text, 1, sizeof text, readBack), 13u);
  std::fclose(readBack);
  // Placing gives the pending file the target's name. PathNamesOpenFile then shows that setup.exe
  // is that very open file.
  ASSERT_TRUE(PlacePendingFile(folder, pending, "setup.exe"));
  EXPECT_TRUE(PathNamesOpenFile(dir / "setup.exe", pending.fd));
  // Discarding after placing leaves the placed file in place and the folder at one entry.
  DiscardPendingFile(folder, pending);
  EXPECT_EQ(ReadFile(dir / "setup.exe"), "new installer");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);

  // This pending file is discarded without ever being placed. Its descriptor is reset to kNoFile
  // and no entry remains in the folder.
  PendingFile dropped = CreatePendingFile(folder, ".other.", ".part");
  ASSERT_NE(dropped.fd, kNoFile);
  DiscardPendingFile(folder, dropped);
  EXPECT_EQ(dropped.fd, kNoFile);
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
  CloseFile(folder);
}

}  // namespace
}  // namespace platform
