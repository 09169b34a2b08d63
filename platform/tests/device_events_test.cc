#include "platform/device_events.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/message_loop.h"
#include "platform/testing/eventually.h"
#include "platform/testing/test_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr UINT_PTR kGiveUpTimer = 1;

// Collects device events; leaves the loop when it has `wanted` of them, or
// when the safety timer fires.
class DeviceEventSink : public MessageTarget {
 public:
  explicit DeviceEventSink(MessageLoop& loop) : loop_(loop), hwnd(loop.AddWindow(this)) {}
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_DEVICECHANGE) {
      EXPECT_EQ(lParam, 0);
      events.push_back(wParam);
      if (events.size() >= wanted) loop_.EndModal(0);
    } else if (msg == WM_TIMER && wParam == kGiveUpTimer) {
      loop_.EndModal(-1);
    }
    return 0;
  }
  // Runs the loop until `count` events arrived in total; false on time-out.
  bool WaitFor(std::size_t count) {
    wanted = count;
    if (events.size() >= wanted) return true;
    loop_.SetTimer(hwnd, kGiveUpTimer, 10000, /*oneShot=*/true);
    const int result = loop_.RunModal();
    loop_.KillTimer(hwnd, kGiveUpTimer);
    return result == 0;
  }

  std::vector<WPARAM> events;
  std::size_t wanted = 0;

 private:
  MessageLoop& loop_;

 public:
  const HWND hwnd;
};

TEST(DeviceEventWatcherTest, PostsArrivalAndRemovalOfLetterEntries) {
  testing::TempDir dir;
  const std::string letters = dir / "sim/letters";  // created by Start
  fs::create_directories(dir / "volume");
  MessageLoop loop;
  DeviceEventSink sink(loop);
  DeviceEventWatcher watcher(sink.hwnd, letters);
  ASSERT_TRUE(watcher.Start());
  EXPECT_TRUE(fs::is_directory(letters));

  // The size file beside the link is no event; the link and its removal are.
  testing::WriteFile(letters + "/E.size", "1000");
  fs::create_symlink(dir / "volume", letters + "/E");
  ASSERT_TRUE(sink.WaitFor(1));
  fs::remove(letters + "/E");
  ASSERT_TRUE(sink.WaitFor(2));
  // A link renamed into place (how a mounter replaces it atomically) arrives too.
  fs::create_symlink(dir / "volume", dir / "F.tmp");
  fs::rename(dir / "F.tmp", letters + "/F");
  ASSERT_TRUE(sink.WaitFor(3));
  watcher.Stop();

  EXPECT_EQ(sink.events,
            (std::vector<WPARAM>{DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE, DBT_DEVICEARRIVAL}));
}

TEST(DeviceEventWatcherTest, StopsPromptlyAndFailsForAnUnusableFolder) {
  testing::TempDir dir;
  MessageLoop loop;
  DeviceEventSink sink(loop);
  {
    DeviceEventWatcher watcher(sink.hwnd, dir / "letters");
    ASSERT_TRUE(watcher.Start());
    EXPECT_TRUE(watcher.Start());  // already running
  }                                // the destructor stops it
  testing::WriteFile(dir / "file", "x");
  DeviceEventWatcher blocked(sink.hwnd, dir / "file/letters");
  EXPECT_FALSE(blocked.Start());
  blocked.Stop();
}

// A letter map someone else could change is not watched: its events could be
// anybody's. Neither is one reached through a link.
TEST(DeviceEventWatcherTest, RefusesAFolderOthersCanChange) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* name;
    bool needsRoot;
    std::function<void(const std::string& holder, const std::string& letters)> make;
  } cases[] = {
      {"another user's", true,
       [](const std::string&, const std::string& letters) {
         std::filesystem::create_directory(letters);
         ASSERT_EQ(::chown(letters.c_str(), 65534, 65534), 0);
       }},
      {"writable by the group", false,
       [](const std::string&, const std::string& letters) {
         std::filesystem::create_directory(letters);
         ::chmod(letters.c_str(), 0775);
       }},
      {"writable by anyone", false,
       [](const std::string&, const std::string& letters) {
         std::filesystem::create_directory(letters);
         ::chmod(letters.c_str(), 0777);
       }},
      {"a link to a sound folder", false,
       [](const std::string& holder, const std::string& letters) {
         std::filesystem::create_directory(holder + "/real");
         std::filesystem::create_directory_symlink(holder + "/real", letters);
       }},
      // Whoever owns the folder holding it can put another in its place.
      {"held by another user's folder", true,
       [](const std::string& holder, const std::string&) {
         ASSERT_EQ(::chown(holder.c_str(), 65534, 65534), 0);
       }},
      {"held by a folder anyone can write", false,
       [](const std::string& holder, const std::string&) { ::chmod(holder.c_str(), 0777); }},
  };
  MessageLoop loop;
  DeviceEventSink sink(loop);
  for (const auto& c : cases) {
    if (c.needsRoot && !root) continue;
    testing::TempDir dir;
    const std::string holder = dir / "sim";
    std::filesystem::create_directory(holder);
    c.make(holder, holder + "/letters");
    DeviceEventWatcher watcher(sink.hwnd, holder + "/letters");
    EXPECT_FALSE(watcher.Start()) << c.name;
    EXPECT_NE(watcher.Problem(), "") << c.name;
  }
  // /tmp itself may hold it: it is sticky.
  testing::TempDir dir;
  ::chmod(dir.path().c_str(), 01777);
  DeviceEventWatcher sticky(sink.hwnd, dir / "letters");
  EXPECT_TRUE(sticky.Start()) << sticky.Problem();
}

// A burst of changes (someone making and removing entries in a loop) leaves
// one message waiting, not one per change; a change after the window took it
// is posted again.
TEST(DeviceEventWatcherTest, OneMessageWaitsWhateverTheRateOfChanges) {
  testing::TempDir dir;
  const std::string letters = dir / "letters";
  MessageLoop loop;
  DeviceEventSink sink(loop);
  DeviceEventWatcher watcher(sink.hwnd, letters, DeviceEventWatcher::Delivery::kOnePending);
  ASSERT_TRUE(watcher.Start());
  constexpr int kChanges = 10000;
  for (int i = 0; i < kChanges / 2; ++i) {
    std::filesystem::create_directory(letters + "/E");
    std::filesystem::remove(letters + "/E");
  }
  ASSERT_TRUE(test_support::Eventually([&] { return watcher.EventsRead() >= kChanges; }));
  loop.RunPending();
  EXPECT_EQ(sink.events.size(), 1u);

  watcher.Taken();
  std::filesystem::create_directory(letters + "/F");
  ASSERT_TRUE(sink.WaitFor(2));
  watcher.Stop();
  loop.RunPending();
  EXPECT_EQ(sink.events.size(), 2u);
}

}  // namespace
}  // namespace platform
