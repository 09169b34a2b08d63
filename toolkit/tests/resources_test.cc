// Files embedded at build time, the skin archive's look-ups, and private fonts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/embedded.h"
#include "toolkit/fonts.h"
#include "toolkit/skin_archive.h"
#include "toolkit/testing/skin_fixture.h"

ORLU_DECLARE_EMBEDDED(toolkit_test_blob);
ORLU_DECLARE_EMBEDDED(toolkit_test_generated);

namespace {

std::string AsText(std::span<const unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(EmbeddedTest, FilesAreReachableByNameAndByAccessor) {
  EXPECT_EQ(AsText(orlu_embedded_toolkit_test_blob()), "embedded bytes\n");
  EXPECT_EQ(AsText(toolkit::EmbeddedData("toolkit_test_blob")), "embedded bytes\n");
  // A file produced by a build step.
  EXPECT_EQ(AsText(toolkit::EmbeddedData("toolkit_test_generated")), "made at build time\n");
  EXPECT_TRUE(toolkit::EmbeddedData("no_such_file").empty());
}

TEST(SkinArchiveTest, LooksUpPathsForgivingCaseAndLeadingDots) {
  auto zip = toolkit::testing::MakeZip(
      {{"Images/Btn.png", toolkit::testing::ToBytes("png")}, {"a.xml", {}}});
  auto archive = ui::SkinArchive::Open(zip);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->Read("./images/btn.PNG").value_or(toolkit::testing::Bytes{}).size(), 3u);
  EXPECT_TRUE(archive->Read("a.xml").has_value());  // an empty file is still a file
  EXPECT_FALSE(archive->Read("b.xml").has_value());
  const unsigned char junk[] = {1, 2, 3, 4};
  EXPECT_EQ(ui::SkinArchive::Open(junk), nullptr);
  EXPECT_EQ(ui::SkinArchive::Open({}), nullptr);
}

TEST(FontTest, RegistersFontFilesAndRefusesJunk) {
  const unsigned char junk[] = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
  EXPECT_FALSE(toolkit::RegisterPrivateFont(std::span<const unsigned char>(junk)));
  // fonts-inter is a build dependency (scripts/install-deps.sh): without it the check fails.
  const char* path = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing: install fonts-inter";
  EXPECT_TRUE(toolkit::RegisterPrivateFont(std::string(path)));
  EXPECT_TRUE(toolkit::HasFontFamily("Inter"));
  toolkit::RemovePrivateFonts();
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A kept font is written once and found again by later registrations; one
// damaged on disk is written again; where its slot cannot be written, the font
// still registers (from the temporary folder).
TEST(FontTest, AKeptFontIsWrittenOnceReusedAndMendedWhenDamaged) {
  namespace fs = std::filesystem;
  const std::vector<unsigned char> bytes =
      ReadBytes("/usr/share/fonts/opentype/inter/Inter-Regular.otf");
  ASSERT_FALSE(bytes.empty()) << "install fonts-inter";
  // A folder of the build tree rather than a new one per run: fontconfig keeps
  // a cache file per folder it has scanned.
  const fs::path folder = fs::current_path() / "kept-fonts";
  fs::remove_all(folder);
  const toolkit::FontCacheSlot slot{folder, "0123abcd", "Inter-Regular.otf"};
  const fs::path file = folder / "0123abcd" / "Inter-Regular.otf";

  ASSERT_TRUE(toolkit::RegisterPrivateFont(bytes, slot));
  EXPECT_EQ(ReadBytes(file), bytes);
  toolkit::RemovePrivateFonts();
  EXPECT_TRUE(fs::exists(file));  // kept for the next run

  const auto written = fs::last_write_time(file);
  ASSERT_TRUE(toolkit::RegisterPrivateFont(bytes, slot));
  EXPECT_EQ(fs::last_write_time(file), written);  // found, not written again
  toolkit::RemovePrivateFonts();

  // Damaged in place (same size): fontconfig refuses it, and it is written again.
  fs::remove(file);
  std::ofstream(file, std::ios::binary) << std::string(bytes.size(), '\0');
  ASSERT_TRUE(toolkit::RegisterPrivateFont(bytes, slot));
  EXPECT_EQ(ReadBytes(file), bytes);
  toolkit::RemovePrivateFonts();
  for (const auto& entry : fs::directory_iterator(folder / "0123abcd"))
    EXPECT_EQ(entry.path().filename(), "Inter-Regular.otf");  // no part-written file left

  // A link planted in the slot is replaced, never written through.
  fs::remove(file);
  const fs::path victim = folder / "victim";
  std::ofstream(victim, std::ios::binary) << std::string(bytes.size(), 'v');
  fs::create_symlink(victim, file);
  ASSERT_TRUE(toolkit::RegisterPrivateFont(bytes, slot));
  toolkit::RemovePrivateFonts();
  EXPECT_EQ(ReadBytes(victim), std::vector<unsigned char>(bytes.size(), 'v'));
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(ReadBytes(file), bytes);

  // A slot folder of another user's is neither read nor written.
  if (geteuid() == 0) {
    const fs::path theirs = folder / "theirs";
    fs::create_directories(theirs / "k");
    ASSERT_EQ(chown((theirs / "k").c_str(), 65534, 65534), 0);
    EXPECT_TRUE(toolkit::RegisterPrivateFont(bytes, {theirs, "k", "Inter-Regular.otf"}));
    toolkit::RemovePrivateFonts();
    EXPECT_FALSE(fs::exists(theirs / "k" / "Inter-Regular.otf"));
  }

  // A slot below a file cannot be made: the font registers all the same.
  const toolkit::FontCacheSlot blocked{file, "k", "Inter-Regular.otf"};
  EXPECT_TRUE(toolkit::RegisterPrivateFont(bytes, blocked));
  toolkit::RemovePrivateFonts();
  // Junk is refused wherever it would be kept.
  const unsigned char junk[] = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
  EXPECT_FALSE(toolkit::RegisterPrivateFont(junk, {folder, "junk", "junk.otf"}));
  toolkit::RemovePrivateFonts();
  fs::remove_all(folder);
}

}  // namespace
