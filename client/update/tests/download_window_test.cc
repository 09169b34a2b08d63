// The download from the version page on the real window: the folder, the
// bar, the end of the thread, the pop-up on failure and the no-drive count.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "client/testing/main_window_fixture.h"
#include "client/update/main_window_update.h"
#include "client/update/testing/fake_update_service.h"
#include "platform/testing/eventually.h"

namespace update {
namespace {

namespace fs = std::filesystem;
using testing::FakeUpdateService;
using testing::Reply;

class DownloadWindowTest : public shell::testing::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The downloads folder sits beside the language folder, so every test starts from the same
    // path; fs::create_directory does nothing when the folder already exists.
    folder_ = fs::path(languageDir()).parent_path() / "downloads";
    fs::create_directory(folder_);
    configFile_ = fs::path(languageDir()).parent_path() / "ORLUSSD.ini";
    const UpdateConfig config = service_.Config();
    // The config takes its host, port and CA file from the fake service's Config, so a client that
    // reads this file reaches that service's loopback server, with a five-second time-out.
    std::ofstream(configFile_) << "[Update]\nHost=" << config.host << "\nPort=" << config.port
                               << "\nCaFile=" << config.caFile << "\nTimeoutSeconds=5\n";
    // The last argument of 1 makes setenv replace any value already set; TearDown unsets it again.
    setenv("ORLUSSD_CONFIG", configFile_.c_str(), 1);
    // The picker counts its calls and answers with pickerAnswer_; a test that sets no answer gets
    // the default, empty one, which NoFolderNoDownload relies on.
    SetFolderPicker([this](CMainWnd&) {
      ++pickerCalls_;
      return pickerAnswer_;
    });
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    // The base TearDown runs first, and the picker, which captures this, is cleared only after it,
    // so no later test can call into a finished fixture.
    SetFolderPicker(nullptr);
    unsetenv("ORLUSSD_CONFIG");
  }
  void OpenOnTheVersionPage() {
    Open();
    window().ShowPage(PAGE_VERSION);
  }
  // The download button comes back when a download ends, whether it succeeded or failed, so its
  // reappearance marks the end; false means RunUntil gave up before it came back.
  bool DownloadEnded() {
    return RunUntil([this] { return ui().IsVisible(u"Btn_Download"); });
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  int BarValue() { return ui().Find<ui::CProgressUI>(u"progress_download")->GetValue(); }

  FakeUpdateService service_;
  fs::path folder_;
  fs::path configFile_;
  std::string pickerAnswer_;
  int pickerCalls_ = 0;
};

// The test waits for the start-up requests first, so they cannot raise the count after before is
// taken; the unchanged count then shows that the click sent nothing.
TEST_F(DownloadWindowTest, NoFolderNoDownload) {
  OpenOnTheVersionPage();
  // The start-up thread's check asks for a token and the release first.
  ASSERT_TRUE(
      platform::test_support::Eventually([&] { return service_.server().Requests().size() >= 2; }));
  const std::size_t before = service_.server().Requests().size();
  ui().Click(u"Btn_Download");
  EXPECT_EQ(pickerCalls_, 1);
  EXPECT_TRUE(ui().IsVisible(u"Btn_Download"));
  EXPECT_FALSE(ui().IsVisible(u"progress_download"));
  EXPECT_EQ(service_.server().Requests().size(), before);
}

TEST_F(DownloadWindowTest, AVerifiedInstallerIsSavedQuietlyInAnyChecksumCase) {
  pickerAnswer_ = folder_.string();
  OpenOnTheVersionPage();
  // Both passes run on the same window and folder, so the second download replaces the first file
  // and the folder still holds a single name.
  for (bool upper : {false, true}) {
    std::string md5 = FakeUpdateService::Md5Of(service_.installer());
    if (upper) {
      for (char& c : md5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The offered version 010200 shows up as 1.2.0, both in the file name and in newVersionText
    // below.
    service_.SetOffer("010200", md5);
    ASSERT_TRUE(ui().Click(u"Btn_Download"));
    EXPECT_FALSE(ui().IsVisible(u"Btn_Download"));
    EXPECT_TRUE(ui().IsVisible(u"progress_download"));
    ASSERT_TRUE(DownloadEnded());
    EXPECT_FALSE(ui().IsVisible(u"progress_download"));
    // The bar is hidden once the download ends, but it keeps its final value of 100.
    EXPECT_EQ(BarValue(), 100);
    EXPECT_EQ(Files(), std::vector<std::string>{"ORLUSSD-Setup-1.2.0.exe"});
    EXPECT_EQ(ui().UnexpectedModals(), 0);
    EXPECT_TRUE(ui().ModalLog().empty());
  }
  // The check made for the download reached the window's fields.
  EXPECT_EQ(peer().newVersion(), 1);
  EXPECT_EQ(peer().newVersionText(), "1.2.0");
  EXPECT_EQ(peer().downloadDir(), folder_.string());
}

TEST_F(DownloadWindowTest, AFailedDownloadSaysSoAndLeavesNothing) {
  pickerAnswer_ = folder_.string();
  OpenOnTheVersionPage();
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  // The cases are a checksum of the right length that matches nothing, a token reply whose
  // "Success" is capitalized (still reported as a failure), and a body cut off after 5000 bytes.
  const Case cases[] = {
      {"wrong checksum", [&] { service_.SetOffer("010200", std::string(32, 'f')); }},
      {"check fails", [&] { service_.SetTokenReply(R"({"stateMsg":"Success"})"); }},
      {"early end",
       [&] {
         service_.SetInstallerReply([&] {
           Reply reply = Reply::Ok(service_.installer());
           reply.sendLimit = 5000;
           return reply;
         });
       }},
  };
  for (const Case& c : cases) {
    c.arrange();
    int popups = 0;
    // The handler is set before the click, because the pop-up opens during the download; clicking
    // OK lets the modal return, so DownloadEnded can see the button again.
    ui().OnNextModal([&popups](toolkit::testing::UiDriver& d) {
      ++popups;
      EXPECT_EQ(d.Text(u"popdlg_msg"), CMainWnd::Text("Version_Download_Err_pwd"));
      d.Click(u"btn_pop_ok");
    });
    ASSERT_TRUE(ui().Click(u"Btn_Download")) << c.name;
    ASSERT_TRUE(DownloadEnded()) << c.name;
    EXPECT_EQ(popups, 1) << c.name;
    EXPECT_FALSE(ui().IsVisible(u"progress_download")) << c.name;
    EXPECT_TRUE(Files().empty()) << c.name;
  }
  EXPECT_EQ(ui().UnexpectedModals(), 0);
}

// noDrive is 1 on an idle version page, drops to 0 as soon as a download starts, and returns to 1
// when it ends; the server waits at half the body, so the 0 is read while the transfer is surely
// still running.
TEST_F(DownloadWindowTest, TheNoDriveCountWaitsForTheDownload) {
  pickerAnswer_ = folder_.string();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  service_.SetInstallerReply([&] {
    Reply reply = Reply::Ok(service_.installer());
    // The shared_future is captured by value, and the server thread blocks here until
    // release.set_value is called.
    reply.atHalf = [released] { released.wait(); };
    return reply;
  });
  OpenOnTheVersionPage();
  ASSERT_EQ(window().shared().noDrive.load(), 1);
  ASSERT_TRUE(ui().Click(u"Btn_Download"));
  EXPECT_EQ(window().shared().noDrive.load(), 0);
  // The release has to come before DownloadEnded, or the server never sends the rest and the
  // button never comes back.
  release.set_value();
  ASSERT_TRUE(DownloadEnded());
  EXPECT_EQ(window().shared().noDrive.load(), 1);
}

TEST_F(DownloadWindowTest, ClosingTheWindowMidwayLeavesNoInstaller) {
  pickerAnswer_ = folder_.string();
  std::promise<void> halfway, release;
  std::shared_future<void> released = release.get_future().share();
  service_.SetInstallerReply([&] {
    Reply reply = Reply::Ok(service_.installer());
    reply.atHalf = [&halfway, released] {
      halfway.set_value();
      released.wait();
    };
    return reply;
  });
  std::future<void> reachedHalf = halfway.get_future();
  OpenOnTheVersionPage();
  ASSERT_TRUE(ui().Click(u"Btn_Download"));
  // RunUntil keeps the window running while it polls the future with a zero wait, so the click's
  // download can reach half the body.
  ASSERT_TRUE(RunUntil(
      [&] { return reachedHalf.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  // Nothing carries the installer's name yet (the download has no name in
  // the folder, or a hidden one where the file system needs it).
  for (const std::string& name : Files()) EXPECT_NE(name, "ORLUSSD-Setup-1.2.0.exe");
  // The window is closed while the server is held at half, so the close happens in the middle of
  // the transfer.
  CloseWindow();
  release.set_value();
  // Eventually is needed because the partial download is removed only after the server resumes and
  // the transfer ends.
  EXPECT_TRUE(platform::test_support::Eventually([&] { return Files().empty(); }));
}

}  // namespace
}  // namespace update
