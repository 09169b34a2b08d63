// The client's page switch: CMainWnd::ShowPage for each of the 23 pages, on
// the real window (headless backend) against an emulated locked drive, in
// English, as a user's click or a device event calls it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "client/presentation/language_choice.h"
#include "client/resources/fonts/font_registration.h"
#include "client/resources/skin/skin_archive.h"
#include "client/shell/main_window.h"
#include "common/bridge/bridge_api.h"
#include "emulator/testing/drivesim_fixture.h"
#include "platform/message_loop.h"
#include "toolkit/fonts.h"

namespace {

namespace fs = std::filesystem;

// The program's surroundings, made once: the emulator with one locked drive,
// a language folder of its own (the window saves its mode file there), the
// skin and fonts, the thread's message loop and the window.
struct ClientWindow {
  ClientWindow() {
    setenv("ORLUSSD_BACKEND", "headless", 1);
    unsetenv("ORLUSSD_TRACE");
    unsetenv("ORLUSSD_SNAPSHOT_DIR");
    unsetenv("ORLUSSD_UI_DUMP");
    sim = std::make_unique<drivesim::testing::DriveSim>();
    sim->Attach("--password demo1234");

    char pattern[] = "/tmp/orlu-show-page-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder = pattern;
    const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
    fs::copy(exeDir / "language", folder / "language", fs::copy_options::recursive);
    setenv("ORLUSSD_LANGUAGE_DIR", (folder / "language").c_str(), 1);
    setenv("ORLUSSD_LANG", "English.ini", 1);
    presentation::ChooseLanguageFile();

    if (!ui::CPaintManagerUI::SetResourceZip(SkinZipData(), SkinZipSize())) return;
    RegisterFontsOrWarn(BundledFonts());
    if (!bridge.BindBridgeLibrary(drivesim::testing::DriveSim::LibraryPath())) return;

    MainWindowOptions options;
    options.watchDevices = false;
    window = new CMainWnd(&bridge, options);
    hwnd = window->Create(0, CMainWnd::Text("AppName_pwd"), 0x96C80000, 0, 0, 0, 900, 600);
    if (hwnd == 0) return;
    window->ShowWindow(true);
    loop.RunPending();
  }

  ~ClientWindow() {
    if (hwnd != 0 && platform::IsWindow(hwnd)) {
      platform::SendMessage(hwnd, platform::WM_CLOSE, 0, 0);
      loop.RunPending();
    }
    toolkit::RemovePrivateFonts();
    if (!folder.empty()) fs::remove_all(folder);
    unsetenv("ORLUSSD_LANGUAGE_DIR");
  }

  bool ready() const { return hwnd != 0; }

  std::unique_ptr<drivesim::testing::DriveSim> sim;
  fs::path folder;
  BridgeApi bridge;
  platform::MessageLoop loop;
  CMainWnd* window = nullptr;  // freed by its final message
  platform::HWND hwnd = 0;
};

ClientWindow* g_client = nullptr;

ClientWindow& Client() {
  if (!g_client) g_client = new ClientWindow();
  return *g_client;
}

void BM_ShowPage(benchmark::State& state) {
  ClientWindow& client = Client();
  if (!client.ready()) {
    state.SkipWithError("the client window could not be made");
    return;
  }
  const int page = static_cast<int>(state.range(0));
  for (auto _ : state) {
    client.window->ShowPage(page);
    // What the page started (the capacity refresh, the fingerprint rows) posts
    // back to the window; that runs outside the measured call.
    state.PauseTiming();
    client.loop.RunPending();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowPage)->DenseRange(0, kPageCount - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The window goes before the emulator it talks to.
  delete g_client;
  return 0;
}
