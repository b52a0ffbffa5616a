// The caller's cursor keys as every reader of the line sees them: key input, delays,
// flushing and the key poll after printing, on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/library_files.h"
#include "tests/support/test_door.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"

namespace {

using cwtest::TestDoor;
using vrl::Door;

// Seconds since midnight at noon (12 × 3600 = 43200). The virtual clock starts there, so an
// expected time is kNoon plus the seconds a test lets pass.
constexpr double kNoon = 12 * 3600.0;
const std::string kEsc = "\x1b";

// A remote door with a 60-minute window, ready for key input.
class CallerKeysTest : public ::testing::Test {
 protected:
  // Each test starts with the door already accepting key input, so a GetKey needs no setup of its
  // own.
  void SetUp() override { cwtest::StartInput(t); }

  TestDoor t;
  Door& d = t.door;
};

TEST_F(CallerKeysTest, CursorKeyIsOneTokenWhateverTheCharacterSet) {
  // Three sequences are typed at once in different forms, ESC '[' and ESC 'O'. The last one ends
  // in '~' after a digit. Each must come out as one token.
  t.line.Type(kEsc + "[A" + kEsc + "OD" + kEsc + "[5~");
  for (const char* token : {"ARROW_UP", "ARROW_LF", "PAGE_UP"}) {
    vrl::GetKey(d, 3);
    EXPECT_EQ(d.KeyIn, token);
  }
  EXPECT_EQ(t.clock.waited(), 0.0) << "a whole sequence needs no grace";
}

TEST_F(CallerKeysTest, SequenceArrivingInPiecesIsStillOneKey) {
  // The pieces arrive 0.05 s and then 0.03 s apart. Each gap is short enough that ESC, '[' and 'B'
  // still join into one key.
  t.clock.After(1, [&] { t.line.Type(kEsc); });
  t.clock.After(1.05, [&] { t.line.Type("["); });
  t.clock.After(1.08, [&] { t.line.Type("B"); });
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, "ARROW_DN");
}

TEST_F(CallerKeysTest, LoneEscIsDeliveredAfterItsGrace) {
  t.clock.After(1, [&] { t.line.Type(kEsc); });
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, kEsc);
  // ESC arrives at second 1 and a grace of 0.1 s passes without a following byte, so the wait ends
  // at kNoon + 1.1 rather than at second 2.
  EXPECT_NEAR(t.clock.Now(), kNoon + 1.1, 1e-6) << "the wait ends with the grace, not the second";
}

TEST_F(CallerKeysTest, EscFollowedByAnotherKeyGivesBothAsTheyAre) {
  // 'A' right after ESC does not start a sequence, so ESC is delivered alone and 'A' stays for the
  // next read.
  t.line.Type(kEsc + "A");
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, kEsc);
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, "A");
}

TEST_F(CallerKeysTest, CursorKeyInsideAFieldIsIgnoredAndTheTypedTextKept) {
  // The calendar's day question, say: "1", an arrow, "5", Enter reads day 15.
  t.line.Type("ab" + kEsc + "[D" + kEsc + "OA" + "c\r");
  int col = 20;
  // The field starts at column 20. Each echoed character moves col on, so "abc" leaves it at 23
  // while the two sequences add nothing.
  vrl::GetInput(d, 10, col, 15, 1, 5, 0, 0);
  EXPECT_EQ(d.KeyIn, "abc");
  EXPECT_EQ(col, 23);
  t.Sent();
  // Five columns read from column 20 give the three echoed letters and two blanks. Any echoed
  // piece of a sequence would have shown here.
  EXPECT_EQ(t.caller.Text(10, 20, 5), "abc  ") << "nothing of the sequences is echoed";
  // A single-key prompt still receives the token.
  t.line.Type(kEsc + "[B");
  vrl::GetKey(d, 1);
  EXPECT_EQ(d.KeyIn, "ARROW_DN");
}

TEST_F(CallerKeysTest, InterruptibleDelayEndsOnACursorKey) {
  t.clock.After(2, [&] { t.line.Type(kEsc + "OH"); });
  // The delay would last 5 s, but the key at second 2 ends it there and leaves its token in KeyIn.
  vrl::TimeDelay(d, 5, true);
  EXPECT_EQ(d.KeyIn, "HOME");
  EXPECT_NEAR(t.clock.Now(), kNoon + 2, 1e-6);
}

TEST_F(CallerKeysTest, FlushLeavesAnUnfinishedSequenceForTheNextReader) {
  // The flush drops "xy" but keeps the partial ESC '[', so the 'C' typed afterwards completes
  // ARROW_RT.
  t.line.Type("xy" + kEsc + "[");
  vrl::FlushInput(d);
  EXPECT_EQ(d.KeyIn, "");
  EXPECT_EQ(t.clock.waited(), 0.0) << "flushing never waits";
  t.line.Type("C");
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, "ARROW_RT");
}

TEST_F(CallerKeysTest, PollAfterPrintTakesWholeKeysAndLeavesAHeldEscWithoutWaiting) {
  d.PollKeyAfterPrint = true;
  t.line.Type(kEsc + "[6~");
  d.OutLine = "line";
  // With PollKeyAfterPrint set, printing reads the complete sequence already waiting and stores it
  // in KeyIn.
  vrl::PrintAt(d, 1, 1, 7, 0, 1);
  EXPECT_EQ(d.KeyIn, "PAGE_DN");

  t.line.Type(kEsc);
  d.OutLine = "line";
  // A lone ESC here is neither delivered nor waited for. It is held in CallerKeys without any time
  // passing, unlike the grace in GetKey.
  vrl::PrintAt(d, 2, 1, 7, 0, 1);
  EXPECT_EQ(d.KeyIn, "");
  EXPECT_TRUE(d.CallerKeys.Holding());
  EXPECT_EQ(t.clock.waited(), 0.0);
  d.PollKeyAfterPrint = false;

  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, kEsc) << "the held ESC comes out to the next waiting reader";
}

}  // namespace
