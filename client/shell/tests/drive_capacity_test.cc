// The window's drive list and the home page's capacity display against the
// emulated drive: the figures of the volume in each language and display
// mode, the refresh while the volume cannot be read yet, and which drive
// becomes the current one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "client/shell/capacity_refresh.h"
#include "client/testing/main_window_fixture.h"

namespace shell::testing {
namespace {

namespace fs = std::filesystem;
using drivesim::testing::DriveSim;

class DriveCapacityTest : public MainWindowTest {
 protected:
  // Fills the drive's volume with `bytes` of (sparse) file.
  void Use(int id, std::uint64_t bytes) {
    const fs::path file = fs::path(sim().Drive(id)["volume"].asString()) / "data.bin";
    std::ofstream(file).close();
    fs::resize_file(file, bytes);
  }
  // The volume's letter leads nowhere (not mounted yet), or back to it.
  void HideVolume(char letter) { fs::rename(MapEntry(letter), MapEntry(letter) + ".hidden"); }
  void ShowVolume(char letter) { fs::rename(MapEntry(letter) + ".hidden", MapEntry(letter)); }
  std::string MapEntry(char letter) {
    return sim().letter_map_dir() + "/" + std::string(1, letter);
  }
  void UseDisplayMode(int mode) {
    std::ofstream(languageDir() + "/ModeConfig.ini") << "[Fields]\nmode=" << mode << "\n";
  }

  ui::CProgressUI& Bar() {
    auto* bar = window().manager().FindControl<ui::CProgressUI>(u"slider_operator_size");
    EXPECT_NE(bar, nullptr);
    return *bar;
  }
  std::u16string LabelText(const char16_t* name) { return ui().Text(name).str(); }

  // Moves the window threads' clock on, one period at a time, and runs the
  // UI thread's loop until `condition` holds.
  bool TickUntil(const std::function<bool()>& condition) {
    return RunUntil([&] {
      if (condition()) return true;
      threadClock().Advance(kCapacityRefreshPeriod);
      return false;
    });
  }
};

TEST_F(DriveCapacityTest, HomePageShowsTheVolumesFigures) {
  const std::u16string normalBk = u"file='progress_bk.png' corner='10,0,10,0'";
  const std::u16string normalFore = u"file='progress_fk1.png' corner='10,0,0,0'";
  const std::u16string darkBk = u"file='progress_bk_black.png' corner='10,0,10,0'";
  const std::u16string fullBk = u"file='progress_bk_full.png' corner='10,0,0,0'";
  const std::u16string fullFore = u"file='progress_full.png' corner='10,0,10,0'";
  struct Case {
    const char* language;
    int darkMode;
    std::uint64_t size;
    std::uint64_t used;
    std::u16string summary;
    std::u16string freeText;
    std::uint32_t color;  // 0: the layout's
    int bar;              // -1: empty (the bar's minimum)
    std::u16string bk;
    std::u16string fore;
  } const cases[] = {
      {"English.ini", 0, 500107862016, 100107862016, u"93.23GB used of 465.76GB",
       u"372.53GB available", 0xFF00BFB2, 20, normalBk, normalFore},
      {"Deusce.ini", 1, 1000000000, 960000000, u"915.53MB Belegt von 953.67MB",
       u"38.15MB verfügbar", 0xFFCF6679, 96, darkBk, fullFore},
      {"Chinese.ini", 0, 1000000000, 1000000000, u"总计953.67MB 已用953.67MB", u"可用 0.00",
       0xFFF46B82, 98, fullBk, fullFore},
      // Too small to count as known: an empty bar, the page's own texts.
      {"English.ini", 0, 40 << 20, 1 << 20, u"Used space", u"Free space", 0, -1, normalBk,
       normalFore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.size));
    const int id = sim().Attach("--letter E --size " + std::to_string(c.size));
    Use(id, c.used);
    UseLanguage(c.language);
    UseDisplayMode(c.darkMode);
    Open();
    ASSERT_EQ(window().CurrentPage(), PAGE_HOME);
    EXPECT_EQ(LabelText(u"DeviceName"), u"ORLU SSD");
    EXPECT_EQ(LabelText(u"TotalSize"), c.summary);
    EXPECT_EQ(LabelText(u"UsedSize"), c.freeText);
    if (c.color != 0) {
      EXPECT_EQ(peer().usedSizeLabel()->GetTextColor(), c.color);
    }
    EXPECT_EQ(Bar().GetValue(), c.bar < 0 ? Bar().GetMinValue() : c.bar);
    EXPECT_EQ(Bar().GetBkImage().str(), c.bk);
    EXPECT_EQ(Bar().GetForeImage().str(), c.fore);
    // The size was known at once: no refresh thread.
    EXPECT_EQ(CapacityRefreshThreadsRunning(), 0);
    CloseWindow();
    ASSERT_EQ(sim().Run("detach").exit_code, 0);
  }
}

TEST_F(DriveCapacityTest, TheDisplayRepeatsUntilTheVolumeCanBeReadAndThenStops) {
  const int first = sim().Attach("--letter E --size 500107862016");
  Open();
  ASSERT_EQ(window().CurrentPage(), PAGE_HOME);
  ASSERT_EQ(LabelText(u"TotalSize"), u"0.00 used of 465.76GB");

  // Another drive takes its place; its volume is not mounted when it arrives.
  ASSERT_EQ(sim().Run({"detach", std::to_string(first)}).exit_code, 0);
  Removal();
  ASSERT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
  const int second = sim().Attach("--letter F --size 1000000000");
  Use(second, 500000000);
  HideVolume('F');
  Arrival();
  ASSERT_EQ(window().CurrentPage(), PAGE_HOME);
  // Nothing of the drive that went, and the refresh keeps asking.
  EXPECT_EQ(LabelText(u"TotalSize"), u"Used space");
  EXPECT_EQ(LabelText(u"UsedSize"), u"Free space");
  EXPECT_EQ(Bar().GetValue(), Bar().GetMinValue());
  EXPECT_EQ(CapacityRefreshThreadsRunning(), 1);

  ShowVolume('F');
  EXPECT_TRUE(TickUntil([&] { return LabelText(u"TotalSize") == u"476.84MB used of 953.67MB"; }));
  EXPECT_EQ(LabelText(u"UsedSize"), u"476.84MB available");
  EXPECT_EQ(Bar().GetValue(), 50);
  // Once the size is known the thread ends by itself.
  EXPECT_TRUE(TickUntil([] { return CapacityRefreshThreadsRunning() == 0; }));
}

TEST_F(DriveCapacityTest, TheRefreshEndsWhenTheHomePageStopsAskingOrTheWindowCloses) {
  const std::pair<const char*, std::function<void()>> stops[] = {
      {"security settings opened", [&] { window().shared().capacityRefreshOn.store(0); }},
      {"window closed", [&] { CloseWindow(); }},
  };
  for (const auto& [what, stop] : stops) {
    SCOPED_TRACE(what);
    ASSERT_EQ(CapacityRefreshThreadsRunning(), 0);
    sim().Attach("--letter E --size 1000000000");
    HideVolume('E');
    Open();
    ASSERT_EQ(window().CurrentPage(), PAGE_HOME);
    ASSERT_EQ(CapacityRefreshThreadsRunning(), 1);
    stop();
    EXPECT_TRUE(TickUntil([] { return CapacityRefreshThreadsRunning() == 0; }));
    CloseWindow();
    ShowVolume('E');
    ASSERT_EQ(sim().Run("detach").exit_code, 0);
  }
}

TEST_F(DriveCapacityTest, OnlyADriveWithAnItemCountsButTheFirstRecordIsCurrent) {
  struct Case {
    const char* what;
    std::vector<std::string> attach;
    const char* cdromLetter;  // null: none
    int currentDriveIndex;
    int opticalDrive;
  } const cases[] = {
      {"one drive", {"--letter E"}, nullptr, 0, 0},
      // Another product's device takes slot 0; the drive without the
      // separator in its symbol gets no item, yet as the first record it is
      // the current one.
      {"one of two drives gets an item",
       {"--product \"Other Disk\" --letter G", "--letter E --symbol NOSEPARATOR-1", "--letter F"},
       nullptr,
       1,
       0},
      {"an optical drive", {"--letter E"}, "E", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& options : c.attach) sim().Attach(options);
    if (c.cdromLetter) std::ofstream(MapEntry(*c.cdromLetter) + ".type") << "cdrom\n";
    Open();
    EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
    EXPECT_EQ(peer().currentDriveIndex(), c.currentDriveIndex);
    EXPECT_EQ(peer().currentRecordPos(), 0);
    EXPECT_EQ(peer().multiDrive(), 0);
    EXPECT_EQ(peer().opticalDrive(), c.opticalDrive);
    EXPECT_EQ(peer().modelName(), "ORLU QX500");
    EXPECT_TRUE(ui().ModalLog().empty());
    CloseWindow();
    if (c.cdromLetter) fs::remove(MapEntry(*c.cdromLetter) + ".type");
    ASSERT_EQ(sim().Run("detach").exit_code, 0);
  }
}

TEST_F(DriveCapacityTest, TwoDriveItemsAreRefusedAndConfirmingEndsTheClientWithMinusOne) {
  sim().Attach("--letter E");
  sim().Attach("--letter F");
  ui().OnNextModal([](toolkit::testing::UiDriver& d) { d.Click(u"btn_pop_ok1"); });
  Open();
  EXPECT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
  EXPECT_EQ(peer().multiDrive(), 1);
  EXPECT_EQ(ui().ModalLog(), std::vector<std::string>{"PopMsgDailog"});
  EXPECT_EQ(ui().loop().PendingQuit(), -1);
  // The drive watch still counts a drive as there.
  EXPECT_EQ(window().shared().noDrive.load(), 0);
}

}  // namespace
}  // namespace shell::testing
