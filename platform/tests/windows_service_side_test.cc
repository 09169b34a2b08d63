// The Win32 side of the service under Wine: the service control manager with
// a real service, the access lists as the system reads them, the drives of
// the system and its volume broadcasts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/device_events.h"
#include "platform/message_loop.h"
#include "platform/service_control.h"
#include "platform/testing/eventually.h"
#include "platform/trusted_files.h"
#include "platform/user_session.h"
#include "platform/volume.h"
#include "platform/win/windows_api.h"

namespace platform {
namespace {

using test_support::Eventually;

// Passing null as the module gives the path of the running test program. The zeroed buffer leaves
// the path empty if the call fails.
std::filesystem::path OwnFolder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

// A missing file reads as an empty string, so Eventually can poll a log the probe has not written
// yet.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Walks the whole service life in order: not installed, install, stopped, start, running, stop,
// stopped, remove, gone. A remove before install and a second install of the same name must fail.
TEST(WindowsServiceManagerTest, InstallsStartsStopsAndRemovesARealService) {
  auto manager = CreateSystemServiceManager();
  ASSERT_NE(manager, nullptr);
  const std::string name = "ORLUServiceProbe";
  const std::filesystem::path probe = OwnFolder() / "platform_service_probe.exe";
  const std::filesystem::path log = OwnFolder() / "service_probe.log";
  // The old log is removed so the later comparison sees only this run's lines.
  std::filesystem::remove(log);
  ASSERT_TRUE(std::filesystem::exists(probe));

  EXPECT_EQ(manager->Query(name), ServiceState::kNotInstalled);
  EXPECT_FALSE(manager->Remove(name));
  ASSERT_TRUE(manager->Install(name, "probe", probe.string()));
  EXPECT_EQ(manager->Query(name), ServiceState::kStopped);
  EXPECT_FALSE(manager->Install(name, "probe", probe.string()));

  ASSERT_TRUE(manager->Start(name));
  // Start and Stop return before the state changes, so the state is polled with Eventually rather
  // than read once.
  EXPECT_TRUE(Eventually([&] { return manager->Query(name) == ServiceState::kRunning; }));
  EXPECT_TRUE(manager->Stop(name));
  EXPECT_TRUE(Eventually([&] { return manager->Query(name) == ServiceState::kStopped; }));
  // The probe program itself wrote these three lines, in this order, while the manager drove it.
  EXPECT_EQ(ReadAll(log), "running\nstop\nstopped\n");

  EXPECT_TRUE(manager->Remove(name));
  EXPECT_TRUE(Eventually([&] { return manager->Query(name) == ServiceState::kNotInstalled; }));
}

TEST(WindowsServiceManagerTest, AProgramNotStartedAsAServiceIsToldAtOnce) {
  bool ran = false;
  // Outside the service manager RunAsService fails without ever calling the body, and so does the
  // readiness notification.
  EXPECT_FALSE(RunAsService("ORLUNotAService", false, [&ran] { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(NotifyServiceManager("READY=1"));
}

// Wine has one session, which is the console's; the program starts there
// with the user's environment and the variables it was given.
TEST(ConsoleSessionTest, StartsAProgramAsTheConsolesUser) {
  const std::filesystem::path placeholder = OwnFolder() / "platform_client_placeholder.exe";
  const std::filesystem::path log = OwnFolder() / "client_placeholder.log";
  std::filesystem::remove(log);
  const auto session = ActiveConsoleSession();
  ASSERT_TRUE(session.has_value());
  const auto account = FindUser(*session);
  ASSERT_TRUE(account.has_value());
  EXPECT_FALSE(account->name.empty());
  // "bad" has no '=' in it. The start must still succeed, and the valid variable must reach the
  // program, which logs its value.
  ASSERT_TRUE(StartInConsoleSession(placeholder.string(), {"ORLU_PLACEHOLDER_MARK=42", "bad"}));
  EXPECT_TRUE(Eventually([&] { return ReadAll(log) == "started 42\n"; })) << ReadAll(log);
  // A program that does not exist fails at once rather than later.
  EXPECT_FALSE(StartInConsoleSession((OwnFolder() / "missing.exe").string(), {}));
}

TEST(AccessFactsFromSddlTest, ReadsOwnerAndListAsTheDecisionNeedsThem) {
  const struct {
    const char* sddl;
    bool trusted;
  } cases[] = {
      // As an installer leaves a program folder.
      {"O:BAD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)", true},
      {"O:SYD:(A;OICI;FA;;;SY)(A;OICIIO;FA;;;BU)(A;;0x1200a9;;;BU)", true},
      {"O:BUD:(A;;FA;;;SY)(A;;FA;;;BA)", false},         // a user owns it
      {"O:BAD:(A;;FA;;;SY)(A;;0x1301bf;;;BU)", false},   // users may modify
      {"O:BAD:(A;;FA;;;SY)(A;;FA;;;WD)", false},         // everyone may
      {"O:BA", false},                                    // no list at all
  };
  // A case counts as trusted exactly when AdministratorsOnlyProblem finds no problem with the
  // facts read from its text.
  for (const auto& c : cases) {
    const auto facts = AccessFactsFromSddl(c.sddl);
    ASSERT_TRUE(facts.has_value()) << c.sddl;
    EXPECT_EQ(AdministratorsOnlyProblem("X", *facts, AccessRole::kObject).empty(), c.trusted)
        << c.sddl;
  }
  // Text that does not parse as a descriptor gives no facts at all, not facts that fail the check.
  EXPECT_FALSE(AccessFactsFromSddl("not a descriptor").has_value());
}

TEST(WindowsVolumeTest, AnswersForTheSystemsOwnDrives) {
  EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeA("C:\\Windows"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeA("1:\\"), DRIVE_NO_ROOT_DIR);
  std::uint64_t available = 0, total = 0, free = 0;
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &available, &total, &free));
  EXPECT_GT(total, 0u);
  EXPECT_LE(free, total);
  EXPECT_FALSE(GetDiskFreeSpaceExA("relative\\path", &available, nullptr, nullptr));
  EXPECT_EQ(VolumeFolderForLetter('c'), std::optional<std::string>("C:\\"));
}

class Recorder final : public MessageTarget {
 public:
  // Records the event code of each device change. It posts quit once two are recorded, so
  // loop.Run() returns after the pair.
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM) override {
    if (msg == WM_DEVICECHANGE) events.push_back(wParam);
    if (events.size() == 2) PostQuitMessage(0);
    return 0;
  }
  std::vector<WPARAM> events;
};

// Sent the way the system (and the drive emulator) announce a volume.
void BroadcastVolume(WPARAM event, char letter) {
  DEV_BROADCAST_VOLUME volume{};
  volume.dbcv_size = sizeof volume;
  volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
  // One bit per letter from A: 'E' - 'A' = 4 gives mask 0x10.
  volume.dbcv_unitmask = 1u << (letter - 'A');
  DWORD recipients = BSM_APPLICATIONS;
  ::BroadcastSystemMessageW(BSF_QUERY | BSF_FORCEIFHUNG, &recipients, 0x0219, event,
                            reinterpret_cast<::LPARAM>(&volume));
}

TEST(WindowsDeviceEventsTest, VolumeBroadcastsReachTheTargetLoop) {
  MessageLoop loop;
  Recorder recorder;
  const HWND target = loop.AddWindow(&recorder);
  DeviceEventWatcher watcher(target);
  // A watcher that cannot make its window skips the test rather than failing it, and reports why.
  if (!watcher.Start()) GTEST_SKIP() << "no window here: " << watcher.Problem();
  // Another kind of device is not a volume.
  DEV_BROADCAST_HDR port{sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_PORT, 0};
  DWORD recipients = BSM_APPLICATIONS;
  ::BroadcastSystemMessageW(BSF_QUERY | BSF_FORCEIFHUNG, &recipients, 0x0219, DBT_DEVICEARRIVAL,
                            reinterpret_cast<::LPARAM>(&port));
  // The port broadcast above must not reach the recorder. Only these two volume broadcasts are
  // expected, in order.
  BroadcastVolume(DBT_DEVICEARRIVAL, 'E');
  BroadcastVolume(DBT_DEVICEREMOVECOMPLETE, 'E');
  // Waiting until the watcher has read both broadcasts before running the loop means Run() does
  // not return before the second one is handled.
  ASSERT_TRUE(Eventually([&] { return watcher.EventsRead() == 2; }));
  loop.Run();
  // The watcher is stopped before the target window is removed from the loop.
  watcher.Stop();
  EXPECT_EQ(recorder.events, (std::vector<WPARAM>{DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE}));
  loop.RemoveWindow(target);
}

}  // namespace
}  // namespace platform
