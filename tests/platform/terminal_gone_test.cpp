// Telling that the sysop's terminal went away, on a real pseudo-terminal.
#include "platform/terminal_gone.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include "tests/serial/pty.h"

namespace {

TEST(TerminalGone, OnlyAClosedTerminalHasGone) {
  cwtest::Pty pty;
  termios tio{};  // keys one by one, as the programs read them
  tcgetattr(pty.slave(), &tio);
  cfmakeraw(&tio);
  tcsetattr(pty.slave(), TCSANOW, &tio);
  EXPECT_FALSE(platform::TerminalGone(pty.slave())) << "an idle terminal";
  ASSERT_EQ(write(pty.master(), "x", 1), 1);
  pollfd p{pty.slave(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  EXPECT_FALSE(platform::TerminalGone(pty.slave())) << "a key waiting";
  char key = 0;
  ASSERT_EQ(read(pty.slave(), &key, 1), 1);
  pty.CloseMaster();
  EXPECT_TRUE(platform::TerminalGone(pty.slave())) << "the other side closed";
  EXPECT_FALSE(platform::TerminalGone(-1)) << "no terminal at all";
}

}  // namespace
