// On Windows a drive's letter is the system's own: it leads to the volume
// folder while the drive is on the bus, and its coming and going reach the
// system's windows as the device broadcast.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "emulator/testing/drivesim_fixture.h"
#include "platform/letter_removal_watch.h"
#include "platform/utf8_path.h"

namespace drivesim::testing {
namespace {

namespace fs = std::filesystem;

fs::path Root(char letter) { return fs::path(std::string(1, letter) + ":\\"); }

TEST(SystemLettersTest, LetterLeadsToTheVolumeAndGoesWithTheBroadcast) {
  DriveSim sim(DriveSim::Letters::kSystem);
  const int id = sim.Attach();
  const Json::Value drive = sim.Drive(id);
  const std::string letter = drive["letter"].asString();
  ASSERT_EQ(letter.size(), 1u);
  ASSERT_TRUE(DriveSim::WaitUntil([&] { return fs::is_directory(Root(letter[0])); }));

  // A file written through the letter lands in the drive's volume folder.
  { std::ofstream(Root(letter[0]) / "probe.txt") << "through the letter"; }
  EXPECT_TRUE(fs::exists(platform::PathFromUtf8(drive["volume"].asString()) / "probe.txt"));

  platform::LetterRemovalWatch watch(letter[0]);
  platform::LetterRemovalWatch other(letter[0] == 'Z' ? 'Y' : static_cast<char>(letter[0] + 1));
  ASSERT_TRUE(watch.Watching());
  ASSERT_EQ(sim.Run({"detach", std::to_string(id)}).exit_code, 0);
  EXPECT_TRUE(DriveSim::WaitUntil([&] { return watch.Removed(); }));
  EXPECT_FALSE(fs::exists(Root(letter[0])));
  EXPECT_FALSE(other.Removed());

  // Back on the bus, the same letter leads to the same files again.
  ASSERT_EQ(sim.Run({"attach", std::to_string(id)}).exit_code, 0);
  EXPECT_TRUE(DriveSim::WaitUntil([&] { return fs::exists(Root(letter[0]) / "probe.txt"); }));
}

}  // namespace
}  // namespace drivesim::testing
