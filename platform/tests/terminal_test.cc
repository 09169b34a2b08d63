// Echo on a pseudo-terminal: off while a TerminalEchoOff lives, back on after
// it and after a signal that ends the program meanwhile.
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&controller_, &terminal_, nullptr, nullptr, nullptr), 0);
  }
  void TearDown() override {
    ::close(terminal_);
    ::close(controller_);
  }
  bool Echoes() const {
    termios now{};
    return ::tcgetattr(terminal_, &now) == 0 && (now.c_lflag & ECHO) != 0;
  }
  static void (*HandlerOf(int signal))(int) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
  }

  int controller_ = -1;
  int terminal_ = -1;
};

TEST_F(TerminalTest, EchoIsOffWhileItLivesAndTheSignalsAreTheirOwnAfterwards) {
  ASSERT_TRUE(Echoes());
  void (*before)(int) = HandlerOf(SIGINT);
  {
    TerminalEchoOff quiet(terminal_);
    EXPECT_TRUE(quiet.active());
    EXPECT_FALSE(Echoes());
    EXPECT_NE(HandlerOf(SIGINT), before);
  }
  EXPECT_TRUE(Echoes());
  EXPECT_EQ(HandlerOf(SIGINT), before);
}

TEST_F(TerminalTest, ASignalThatEndsTheProgramPutsEchoBackFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          TerminalEchoOff quiet(terminal_);
          if (quiet.active() && !Echoes()) ::raise(signal);
          ::_exit(1);
        },
        ::testing::ExitedWithCode(128 + signal), "");
    // The child shared this terminal: it put echo back on its way out.
    EXPECT_TRUE(Echoes()) << signal;
  }
}

TEST_F(TerminalTest, NotATerminal) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  {
    TerminalEchoOff quiet(pipeFds[0]);
    EXPECT_FALSE(quiet.active());
  }
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

}  // namespace
}  // namespace platform
