/*
 * Tests the emulated drive letters: a letter map folder holds one symbolic link per letter, named
 * by the letter and pointing at the folder that plays the volume, with optional "<letter>.size"
 * and "<letter>.type" files beside it. GetDriveTypeA, VolumeFolderForLetter and
 * GetDiskFreeSpaceExA answer from that map, and LetterMapDir chooses the map folder from
 * environment variables. The fixture points ORLU_LETTER_MAP at a fresh temporary map before each
 * test and unsets it afterwards, so each test sees only the letters it built.
 */
#include "platform/volume.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/letter_map.h"
#include "platform/testing/test_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

// A letter map with E (1000-byte volume holding 300 bytes), F (optical),
// H (no size file), G (a link to nothing).
class VolumeTest : public ::testing::Test {
 protected:
  // The variable is set first so that LetterMapDir() already names the temporary map when the
  // folders and links below are made.
  void SetUp() override {
    ::setenv("ORLU_LETTER_MAP", (dir / "letters").c_str(), 1);
    fs::create_directories(LetterMapDir());
    for (const char* volume : {"vol-e/sub", "vol-f", "vol-h"}) fs::create_directories(dir / volume);
    // These 100 bytes plus the 200 in sub/b.bin make the 300 bytes E holds, counted through its
    // subfolder.
    WriteFile(dir / "vol-e/a.bin", std::string(100, 'a'));
    WriteFile(dir / "vol-e/sub/b.bin", std::string(200, 'b'));
    Map('E', "vol-e");
    WriteFile(Entry("E.size"), "1000\n");
    Map('F', "vol-f");
    WriteFile(Entry("F.type"), "cdrom\n");
    Map('H', "vol-h");
    // vol-gone is never created, so G is a link to nothing.
    Map('G', "vol-gone");
  }
  // Unsetting here keeps the temporary map from leaking into LetterMapTest, which reads the
  // variable itself.
  void TearDown() override { ::unsetenv("ORLU_LETTER_MAP"); }

  std::string Entry(const std::string& name) { return LetterMapDir() + "/" + name; }
  void Map(char letter, const std::string& folder) {
    // The link's own name is the single letter, for example "E" pointing at <dir>/vol-e.
    fs::create_symlink(dir / folder, Entry(std::string(1, letter)));
  }

  TempDir dir;
};

// The letter may be either case and the root may be "E:", "E:\" or "E:/". Anything below a root,
// two letters, a digit, an empty string, null, an unmapped letter or a dangling link all give
// DRIVE_NO_ROOT_DIR. A mapped folder with no type file counts as removable.
TEST_F(VolumeTest, DriveTypes) {
  const struct {
    const char* root;
    UINT type;
  } cases[] = {
      {"E:\\", DRIVE_REMOVABLE},    {"e:\\", DRIVE_REMOVABLE},   {"E:", DRIVE_REMOVABLE},
      {"E:/", DRIVE_REMOVABLE},     {"F:\\", DRIVE_CDROM},       {"H:\\", DRIVE_REMOVABLE},
      {"G:\\", DRIVE_NO_ROOT_DIR},  {"Q:\\", DRIVE_NO_ROOT_DIR}, {"EF:\\", DRIVE_NO_ROOT_DIR},
      {"E:\\x", DRIVE_NO_ROOT_DIR}, {"", DRIVE_NO_ROOT_DIR},     {"1:\\", DRIVE_NO_ROOT_DIR},
      {nullptr, DRIVE_NO_ROOT_DIR},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.root ? c.root : "null");

  // The type text needs no trailing newline: "fixed" alone turns H from removable into fixed.
  WriteFile(Entry("H.type"), "fixed");
  EXPECT_EQ(GetDriveTypeA("H:\\"), DRIVE_FIXED);
}

TEST_F(VolumeTest, FolderForLetter) {
  // The lowercase letter finds E, and the answer is the link's resolved target.
  EXPECT_EQ(VolumeFolderForLetter('e'), fs::canonical(dir / "vol-e").string());
  // A letter whose link leads nowhere gives no folder, just like an unmapped letter.
  EXPECT_FALSE(VolumeFolderForLetter('G'));
  EXPECT_FALSE(VolumeFolderForLetter('Q'));
  EXPECT_FALSE(VolumeFolderForLetter('.'));
}

TEST_F(VolumeTest, FreeSpaceOfASizedVolumeIsItsSizeMinusItsFiles) {
  std::uint64_t caller = 0, total = 0, free = 0;
  // Total comes from E.size (1000); free is 1000 minus the 300 bytes of files = 700, and the
  // caller's share equals it.
  ASSERT_TRUE(GetDiskFreeSpaceExA("E:", &caller, &total, &free));
  EXPECT_EQ(total, 1000u);
  EXPECT_EQ(free, 700u);
  EXPECT_EQ(caller, 700u);
  // A path inside the volume answers for the whole volume, and null output pointers are allowed.
  ASSERT_TRUE(GetDiskFreeSpaceExA("E:\\sub", nullptr, &total, nullptr));
  EXPECT_EQ(total, 1000u);

  // 250 minus 300 would wrap around in unsigned arithmetic; free is held at 0 instead.
  WriteFile(Entry("E.size"), "250");  // fuller than its size: nothing free, not a wrap-around
  ASSERT_TRUE(GetDiskFreeSpaceExA("E:\\", &caller, &total, &free));
  EXPECT_EQ(total, 250u);
  EXPECT_EQ(free, 0u);
  EXPECT_EQ(caller, 0u);
}

TEST_F(VolumeTest, FreeSpaceFallsBackToTheFileSystemAndFailsForUnknownPlaces) {
  // An empty or non-numeric size file is not used. The answer falls back to the real file system,
  // so only the ordering caller <= free <= total is checked.
  for (const char* sizeText : {"", "12abc"}) {
    WriteFile(Entry("E.size"), sizeText);
    std::uint64_t caller = 0, total = 0, free = 0;
    ASSERT_TRUE(GetDiskFreeSpaceExA("E:\\", &caller, &total, &free));
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    EXPECT_LE(caller, free);
  }
  std::uint64_t total = 0;
  // Failures: an unmapped letter, a dangling link, a missing path inside a volume, a letter
  // without its colon, an empty string and null.
  for (const char* path : {"Q:", "G:", "E:\\missing", "E", "", static_cast<const char*>(nullptr)})
    EXPECT_FALSE(GetDiskFreeSpaceExA(path, nullptr, &total, nullptr)) << (path ? path : "null");
}

// Each variable is set alone after the previous one is unset. ORLU_LETTER_MAP names the map
// itself, while the others name a base folder with a fixed suffix. The last resort is a per-user
// folder under /tmp.
TEST(LetterMapTest, LocationFollowsTheEnvironment) {
  ::unsetenv("ORLU_LETTER_MAP");
  ::setenv("DRIVESIM_DIR", "/x/sim", 1);
  EXPECT_EQ(LetterMapDir(), "/x/sim/letters");
  ::unsetenv("DRIVESIM_DIR");
  ::setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
  EXPECT_EQ(LetterMapDir(), "/run/user/7/drivesim/letters");
  ::unsetenv("XDG_RUNTIME_DIR");
  // A system service: the runtime folder its unit gives it, never /tmp.
  ::setenv("RUNTIME_DIRECTORY", "/run/ORLUSSDServer:/run/other", 1);
  // Only the first entry of the colon-separated list is used.
  EXPECT_EQ(LetterMapDir(), "/run/ORLUSSDServer/drivesim/letters");
  ::unsetenv("RUNTIME_DIRECTORY");
  EXPECT_EQ(LetterMapDir(), "/tmp/drivesim-" + std::to_string(::getuid()) + "/letters");
  ::setenv("ORLU_LETTER_MAP", "/x/map", 1);
  EXPECT_EQ(LetterMapDir(), "/x/map");
  ::unsetenv("ORLU_LETTER_MAP");
}

}  // namespace
}  // namespace platform
