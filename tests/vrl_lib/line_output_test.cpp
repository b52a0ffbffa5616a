// The door's side of output a line could not take yet: every wait lets it go, and the end
// of a run waits for it to leave only while the caller is still there.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/signals.h"
#include "tests/support/test_door.h"
#include "vrl_lib/closing.h"
#include "vrl_lib/input.h"

namespace {

using cwtest::TestDoor;

// A caller's line that notes what the door asks of it; output stays pending until flushed.
class NotingLine : public serial::LoopbackConnection {
 public:
  void Send(std::string_view bytes) override { pending += bytes.size(); }
  size_t Pending() const override { return pending; }
  int PollOutFd() const override { return pending > 0 ? 99 : -1; }
  void Flush() override {
    ++flushes;
    pending = 0;
  }
  void Drain(double seconds) override { drains.push_back(seconds); }
  void Close() override {
    closedAfterDrains = drains.size();
    LoopbackConnection::Close();
  }

  size_t pending = 0;
  int flushes = 0;
  std::vector<double> drains;
  size_t closedAfterDrains = 0;
};

// A remote door over a NotingLine.
struct NotingDoor {
  NotingDoor() {
    t.door.comm = &line;
    t.door.CommOpen = true;
  }
  TestDoor t;
  NotingLine line;
};

TEST(LineOutput, TheWaitForKeysLetsPendingOutputGo) {
  NotingDoor n;
  n.line.Send("a screen the line could not take");
  vrl::WaitForInput(n.t.door, 1);
  EXPECT_GE(n.line.flushes, 1);
  EXPECT_EQ(n.line.Pending(), 0u);
}

TEST(LineOutput, AnUninterruptedPauseLetsPendingOutputGoAndKeepsItsLength) {
  NotingDoor n;
  n.line.Send("the time warning");
  const double start = n.t.clock.Now();
  vrl::TimeDelay(n.t.door, 3, false);
  EXPECT_GE(n.line.flushes, 1);
  EXPECT_NEAR(n.t.clock.Now() - start, 3, 0.01);
}

TEST(LineOutput, ANormalEndWaitsForTheLastScreenAtMostTwoSeconds) {
  NotingDoor n;
  EXPECT_THROW(vrl::CloseCommPort(n.t.door), vrl::EndOfRun);
  EXPECT_EQ(n.line.drains, std::vector<double>{2});
  EXPECT_EQ(n.line.closedAfterDrains, 1u) << "drained before the line is let go";
  EXPECT_TRUE(n.line.closed());
}

TEST(LineOutput, NoWaitOnceTheCallerIsGoneOrTheDoorIsAskedToEnd) {
  {
    NotingDoor lost;
    lost.t.door.LocalMode = true;  // the carrier check found the caller gone
    EXPECT_THROW(vrl::CloseCommPort(lost.t.door), vrl::EndOfRun);
    EXPECT_TRUE(lost.line.drains.empty());
    EXPECT_TRUE(lost.line.closed());
  }
  {
    NotingDoor dropped;
    dropped.line.DropCarrier();
    EXPECT_THROW(vrl::CloseCommPort(dropped.t.door), vrl::EndOfRun);
    EXPECT_TRUE(dropped.line.drains.empty());
  }
  {
    NotingDoor terminated;
    platform::SignalWatch signals;
    terminated.t.door.signals = &signals;
    raise(SIGTERM);
    EXPECT_THROW(vrl::CloseCommPort(terminated.t.door), vrl::EndOfRun);
    EXPECT_TRUE(terminated.line.drains.empty());
    EXPECT_TRUE(terminated.line.closed());
  }
}

}  // namespace
