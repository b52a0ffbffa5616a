// A caller who hangs up: the terminal's hang-up arrives as a signal and as a dead line at
// once, and the lost-caller notice and the closing that follow print through the same
// carrier check.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/signals.h"
#include "tests/support/library_files.h"
#include "tests/support/test_door.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace {

using cwtest::TestDoor;

TEST(HangUp, NoticeAndClosingRunOnceWhileTheHangUpStaysSeen) {
  TestDoor t;
  std::vector<std::string> entries(21, "");
  entries[20] = "caller gone";
  cwtest::WriteLibrary(t.dir, entries);
  vrl::UseScreenLibrary(t.door);
  platform::SignalWatch signals;
  t.door.signals = &signals;
  int closings = 0;
  t.door.hooks.closeDoor = [&] {
    ++closings;
    t.door.OutLine = "Updating";  // the closing prints, as the game's does
    vrl::PrintAt(t.door, 3, 1, 14, 0, 0);
  };
  t.line.DropCarrier();
  raise(SIGHUP);
  EXPECT_THROW(vrl::CheckCarrier(t.door), vrl::EndOfRun);
  EXPECT_EQ(closings, 1);
  EXPECT_EQ(t.door.ExitReason, vrl::kCarrierDropped);
  EXPECT_EQ(cwtest::ConsoleRow(t.console, 1), "caller gone");
  EXPECT_EQ(cwtest::ConsoleRow(t.console, 3), "Updating");
}

}  // namespace
