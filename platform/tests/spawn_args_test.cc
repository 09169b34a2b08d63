// Starting a program with arguments it gets back exactly as given (on Windows
// through one quoted command line), its output read through a pipe, and its
// exit status, on Linux and Windows alike.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/spawn.h"

namespace platform {
namespace {

std::string Helper() {
#ifdef _WIN32
  return ExecutableDir() + "\\platform_spawn_echo_helper.exe";
#else
  return ExecutableDir() + "/platform_spawn_echo_helper";
#endif
}

TEST(SpawnArgsTest, ArgumentsArriveAsGiven) {
  // What a command line's quoting could lose: blanks, quotes, backslashes
  // before a quote or at the end, an empty argument, text outside ASCII.
  const std::vector<std::string> arguments = {"plain",
                                              "two words",
                                              "say \"hi\"",
                                              "ends\\",
                                              "back\\\"quote",
                                              "",
                                              "tab\there",
                                              "C:\\a b\\",
                                              "\xC3\x9C"
                                              "ber-\xE6\x97\xA5\xE6\x9C\xAC",
                                              "\\\\server\\share"};
  std::vector<std::string> argv = {Helper()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::string output;
  ASSERT_EQ(RunForOutput(argv, &output), 0);
  std::string expected;
  for (const std::string& argument : arguments) expected += "[" + argument + "]\n";
  // A C runtime on Windows may write its line ends as "\r\n".
  std::erase(output, '\r');
  EXPECT_EQ(output, expected);
}

TEST(SpawnArgsTest, ExitStatusAndFailures) {
  const ProcessId child = SpawnChild({Helper(), "exit=7"}, {.nullStdio = true});
  ASSERT_NE(child, kNoProcess);
  EXPECT_EQ(WaitForChild(child), 7);
  EXPECT_EQ(RunForOutput({Helper(), "exit=3"}, nullptr), 3);

  EXPECT_EQ(SpawnChild({}), kNoProcess);
  EXPECT_EQ(SpawnChild({ExecutableDir() + "/no-such-program"}), kNoProcess);
  EXPECT_EQ(RunForOutput({"orlu-no-such-program"}, nullptr), -1);
  EXPECT_EQ(FindProgram("orlu-no-such-program"), "");
  EXPECT_FALSE(SpawnDetached({"orlu-no-such-program"}));
}

TEST(SpawnArgsTest, ABareNameIsFoundOnPath) {
  // An empty entry (the current folder) is skipped; on Windows ".exe" is
  // added to a name without one.
#ifdef _WIN32
  const std::string path = ";" + ExecutableDir();
#else
  const std::string path = ":" + ExecutableDir();
#endif
  const std::optional<std::string> saved = EnvironmentValue("PATH");
  ASSERT_TRUE(SetEnvironmentValue("PATH", path));
  EXPECT_EQ(FindProgram("platform_spawn_echo_helper"), Helper());
  std::string output;
  EXPECT_EQ(RunForOutput({"platform_spawn_echo_helper", "found"}, &output), 0);
  std::erase(output, '\r');
  EXPECT_EQ(output, "[found]\n");
  if (saved) SetEnvironmentValue("PATH", *saved);
}

}  // namespace
}  // namespace platform
