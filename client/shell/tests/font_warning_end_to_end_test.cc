// The client program on an X server of its own and its bundled fonts: kept in
// the user's cache from one start to the next, and, where they cannot be
// registered (neither the user's cache nor the temporary folder can hold
// them), the warning box first, and once it is confirmed the window.
#include <gtest/gtest.h>
#include <json/json.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "client/resources/fonts/bundled_fonts.h"
#include "client/resources/fonts/font_registration.h"
#include "client/testing/client_program_fixture.h"
#include "toolkit/dui_string.h"

namespace shell::testing {
namespace {

using FontWarningEndToEndTest = ClientProgramTest;

bool Visible(const Json::Value& control) { return control["visible"].asBool(); }

TEST_F(FontWarningEndToEndTest, FontsThatCannotBeRegisteredAreSaidBeforeTheWindowOpens) {
  sim().Attach("--password abcd1234 --letter E");
  // A cache "folder" that is a file, and a temporary folder that is missing.
  std::ofstream(dir_ + "/not-a-folder") << "x";
  StartClient({"XDG_CACHE_HOME=" + dir_ + "/not-a-folder", "TMPDIR=" + dir_ + "/missing"});

  const auto text = WaitForControl("msgbox_text", Visible);
  ASSERT_TRUE(text.has_value()) << ReadAll(dump());
  EXPECT_EQ((*text)["text"].asString(), ui::CDuiString(kFontLoadErrorText).ToUtf8());
  ASSERT_NO_FATAL_FAILURE(ClickOn("msgbox_ok"));
  EXPECT_TRUE(WaitForControl("login_edit", Visible).has_value()) << ReadAll(dump());
}

// Each kept font file with the time it was last written.
std::map<std::string, std::filesystem::file_time_type> KeptFonts(const std::string& folder) {
  std::map<std::string, std::filesystem::file_time_type> kept;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
    if (entry.is_regular_file()) kept[entry.path().string()] = entry.last_write_time();
  return kept;
}

TEST_F(FontWarningEndToEndTest, TheFontsAreKeptInTheUsersCacheAndTakenFromThereOnTheNextStart) {
  sim().Attach("--password abcd1234 --letter E");
  const std::string cache = dir_ + "/user-cache";
  // No temporary folder: the fonts can only come from the user's cache.
  const std::vector<std::string> env = {"XDG_CACHE_HOME=" + cache, "TMPDIR=" + dir_ + "/missing"};
  StartClient(env);
  ASSERT_TRUE(WaitForControl("login_edit", Visible).has_value()) << ReadAll(dump());
  const auto first = KeptFonts(cache + "/ORLUSSD/fonts");
  EXPECT_EQ(first.size(), BundledFonts().size());
  Signal(SIGTERM);
  ExpectCleanExit(WaitForExit());

  // The window comes without a warning box before it, from the same files.
  StartClient(env);
  ASSERT_TRUE(WaitForControl("login_edit", Visible).has_value()) << ReadAll(dump());
  EXPECT_EQ(KeptFonts(cache + "/ORLUSSD/fonts"), first) << "written again";
}

}  // namespace
}  // namespace shell::testing
