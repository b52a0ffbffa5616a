// Key input, input fields, delays and the time window, on the virtual clock.
#include "vrl_lib/input.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/local_terminal.h"
#include "platform/signals.h"
#include "tests/support/library_files.h"
#include "tests/support/test_door.h"
#include "vrl_lib/output.h"

namespace {

using cwtest::ConsoleText;
using cwtest::TestDoor;
using vrl::Door;
namespace scan = platform::scan;

// Times of day in seconds since midnight.
constexpr double kNoon = 12 * 3600.0;
constexpr double kDay = 86400.0;

// A remote door with a 60-minute window, ready for key input.
class InputTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh remote door with a 60-minute window.
  void SetUp() override { cwtest::StartInput(t); }

  // Runs GetInput with a field at row 10, column 20 and returns the column it left.
  int Field(int maxLen, int charSet = 0, int echoMode = 0, int fg = 15, int bg = 1) {
    // col is passed by reference, and GetInput leaves it just after the text typed: a default of
    // "AB" in a field at column 20 ends at 22.
    int col = 20;
    vrl::GetInput(d, 10, col, fg, bg, maxLen, charSet, echoMode);
    return col;
  }

  TestDoor t;
  Door& d = t.door;
};

// ---- Character sets and single keys -------------------------------------------------

struct KeyCase {
  const char* name;
  int charSet;
  std::string typed;
  std::string expected;
};

class GetKeyCharSet : public InputTest, public ::testing::WithParamInterface<KeyCase> {};

// Keys outside the set are read and skipped rather than left waiting. Set 1 takes letters, digits
// and the blank; set 2 takes letters; set 3 takes digits and Enter; set 0 takes any key, and set 9
// in this table takes the bell.
TEST_P(GetKeyCharSet, SkipsKeysOutsideTheSetAndKeepsTheCase) {
  t.line.Type(GetParam().typed);
  vrl::GetKey(d, GetParam().charSet);
  EXPECT_EQ(d.KeyIn, GetParam().expected);
  EXPECT_EQ(t.Sent(), "") << "a single key is not echoed";
}

INSTANTIATE_TEST_SUITE_P(Input, GetKeyCharSet,
                         ::testing::Values(KeyCase{"DigitsSkipLetters", 3, "ab7", "7"},
                                           KeyCase{"DigitsTakeCarriageReturn", 3, "x\r", "\r"},
                                           KeyCase{"AlphanumericKeepsLowerCase", 1, "!q", "q"},
                                           KeyCase{"AlphanumericTakesBlank", 1, "- ", " "},
                                           KeyCase{"LettersSkipDigits", 2, "5x", "x"},
                                           KeyCase{"LettersKeepLowerCase", 2, "-b", "b"},
                                           KeyCase{"AnyKey", 0, "!", "!"},
                                           KeyCase{"BackspaceIsAKeyOutsideFields", 0, "\b", "\b"},
                                           KeyCase{"BellIsAKeyOutsideFields", 9, "\x07", "\x07"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, PromptIsShownWhereTheCursorIs) {
  // The cursor is placed at row 7, column 3, and Sent drains that output so that only the prompt
  // is checked.
  vrl::PrintAt(d, 7, 3, 14, 0, 0);
  t.Sent();
  d.OutLine = "Your choice? ";
  t.line.Type("y");
  vrl::GetKey(d, 2);
  EXPECT_EQ(d.KeyIn, "y");
  t.Sent();
  EXPECT_EQ(t.caller.Row(7), "  Your choice?");
  EXPECT_EQ(cwtest::ConsoleRow(t.console, 7), "  Your choice?");
  // GetKey shows OutLine as the prompt and then clears it.
  EXPECT_TRUE(d.OutLine.empty());
}

// ---- Input fields ---------------------------------------------------------------------

TEST_F(InputTest, DefaultIsShownPaddedWithTheCursorBehindIt) {
  d.OutLine = "AB";
  int callerCol = 0, localCol = 0;
  bool localCursorShown = false;
  // The checks run one second into the wait, while the field is drawn and the input is waiting.
  t.clock.After(1, [&] {
    t.Sent();
    callerCol = t.caller.col();
    localCol = t.console.col();
    localCursorShown = t.console.cursorVisible();
    t.line.Type("\r");
  });
  int col = Field(5);
  EXPECT_EQ(d.KeyIn, "AB") << "Enter at once returns the default";
  EXPECT_EQ(col, 22);
  EXPECT_EQ(callerCol, 22);
  EXPECT_EQ(localCol, 22);
  EXPECT_TRUE(localCursorShown);
  t.Sent();
  // The field is padded to its length of 5 in the field's background, so column 24 is background
  // 1.
  EXPECT_EQ(t.caller.Text(10, 20, 6), "AB    ");
  EXPECT_EQ(ConsoleText(t.console, 10, 20, 6), "AB    ");
  EXPECT_EQ(t.caller.Bg(10, 24), 1) << "the padding is part of the field";
  EXPECT_EQ(t.console.screen().Bg(10, 24), 1);
}

class DefaultEcho : public InputTest, public ::testing::WithParamInterface<int> {};

// In both echo modes the first key typed clears the whole default, so the field ends with "x" at
// column 21.
TEST_P(DefaultEcho, TypingOverADefaultBlanksItFirst) {
  d.OutLine = "AB";
  t.line.Type("x\r");
  int col = Field(5, 0, GetParam());
  EXPECT_EQ(d.KeyIn, "x");
  EXPECT_EQ(col, 21);
  t.Sent();
  EXPECT_EQ(t.caller.Text(10, 20, 5), "x    ");
  EXPECT_EQ(ConsoleText(t.console, 10, 20, 5), "x    ");
}

INSTANTIATE_TEST_SUITE_P(Input, DefaultEcho, ::testing::Values(0, 1));

TEST_F(InputTest, BackspaceEditsTheDefault) {
  d.OutLine = "AB";
  // The backspace deletes the default's last character, so "AB" becomes "A" before the "C".
  t.line.Type("\bC\r");
  Field(5);
  EXPECT_EQ(d.KeyIn, "AC");
  t.Sent();
  EXPECT_EQ(t.caller.Text(10, 20, 5), "AC   ");
  EXPECT_EQ(ConsoleText(t.console, 10, 20, 5), "AC   ");
}

TEST_F(InputTest, FullFieldIgnoresFurtherKeys) {
  t.line.Type("abcd\r");
  // With maxLen 3 the fourth key is dropped, and the column stops at 23.
  int col = Field(3);
  EXPECT_EQ(d.KeyIn, "abc");
  EXPECT_EQ(col, 23);
  t.Sent();
  EXPECT_EQ(t.caller.Text(10, 20, 5), "abc  ");
  EXPECT_EQ(ConsoleText(t.console, 10, 20, 5), "abc  ");
}

TEST_F(InputTest, BackspaceOnAnEmptyFieldDoesNothing) {
  // The first backspace meets an empty field and the bell is not taken, so only the backspace over
  // "y" erases.
  t.line.Type(std::string("\b\x07xy\b\r"));
  int col = Field(4);
  EXPECT_EQ(d.KeyIn, "x");
  EXPECT_EQ(col, 21);
  std::string sent = t.Sent();
  size_t erases = 0;
  // Searching again from p + 1 counts every erase sequence sent.
  for (size_t p = sent.find("\b \b"); p != std::string::npos; p = sent.find("\b \b", p + 1)) {
    ++erases;
  }
  EXPECT_EQ(erases, 1u);
  EXPECT_EQ(t.caller.Text(10, 20, 4), "x   ");
  EXPECT_EQ(ConsoleText(t.console, 10, 20, 4), "x   ");
  EXPECT_EQ(t.console.col(), 21) << "the local cursor went back over the erased key";
}

TEST_F(InputTest, FieldKeepsItsCharacterSet) {
  t.line.Type("1a2b\r");
  // Character set 3 inside a field drops the letters.
  Field(4, 3);
  EXPECT_EQ(d.KeyIn, "12");
}

struct EchoCase {
  int echoMode;
  std::string expected;
};

class FieldEcho : public InputTest, public ::testing::WithParamInterface<EchoCase> {};

// Echo mode 0 sends the bare key; mode 1 first sends the cursor position of the key (row 10,
// column 20).
TEST_P(FieldEcho, SendsTheKeyPositionedOnlyInEchoMode1) {
  t.clock.After(1, [&] {
    // Draining the blank field here leaves only the echo for TakeSent.
    t.Sent();  // the blank field
    t.line.Type("a\r");
  });
  Field(3, 0, GetParam().echoMode);
  EXPECT_EQ(t.line.TakeSent(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Input, FieldEcho,
                         ::testing::Values(EchoCase{0, "a"}, EchoCase{1, "\x1b[10;20Ha"}));

TEST_F(InputTest, LocalFieldSendsNothing) {
  // A local run sends nothing on the line; the field is drawn only on the console.
  t.MakeLocal();
  t.clock.After(1, [&] { t.local.Type("hi\r"); });
  Field(4);
  EXPECT_EQ(d.KeyIn, "hi");
  EXPECT_EQ(t.line.sent(), "");
  EXPECT_EQ(ConsoleText(t.console, 10, 20, 4), "hi  ");
}

// ---- Local keys -----------------------------------------------------------------------

TEST_F(InputTest, LocalTypeAheadIsDroppedButTheCallersIsKept) {
  // The local key typed before GetKey is discarded, while the caller's key is returned.
  t.local.Type("L");
  t.line.Type("C");
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, "C");
  EXPECT_TRUE(t.local.empty());
}

TEST_F(InputTest, SysopMayTypeForTheCaller) {
  // A local key arriving during the wait is taken even in a remote run.
  t.clock.After(1, [&] { t.local.Type("z"); });
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, "z");
}

struct CursorCase {
  char scanChar;
  const char* token;
};

class CursorKeys : public InputTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorKeys, GiveTokensInLocalMode) {
  // A local run turns the cursor keys into the named tokens.
  t.MakeLocal();
  t.clock.After(1, [&] { t.local.Press(GetParam().scanChar); });
  vrl::GetKey(d, 1);
  EXPECT_EQ(d.KeyIn, GetParam().token);
}

// In a remote run the cursor key is dropped and the wait goes on until the caller's key.
TEST_P(CursorKeys, AreDroppedInARemoteRun) {
  t.clock.After(1, [&] {
    t.local.Press(GetParam().scanChar);
    t.line.Type("q");
  });
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, "q");
}

INSTANTIATE_TEST_SUITE_P(
    Input, CursorKeys,
    ::testing::Values(CursorCase{scan::kUp, "ARROW_UP"}, CursorCase{scan::kDown, "ARROW_DN"},
                      CursorCase{scan::kLeft, "ARROW_LF"}, CursorCase{scan::kRight, "ARROW_RT"},
                      CursorCase{scan::kHome, "HOME"}, CursorCase{scan::kEnd, "END"},
                      CursorCase{scan::kPgUp, "PAGE_UP"}, CursorCase{scan::kPgDn, "PAGE_DN"},
                      CursorCase{scan::kIns, "INSERT"}, CursorCase{scan::kDel, "DELETE"}));

TEST_F(InputTest, ChatKeyRunsTheChatAndTheInputReturnsEndChat) {
  int chats = 0;
  // ChatEnded is already set while the chat hook runs and is cleared before GetKey returns.
  d.hooks.chatMode = [&] {
    EXPECT_TRUE(d.ChatEnded);
    ++chats;
  };
  t.clock.After(1, [&] { t.local.Press(scan::kF7); });
  vrl::GetKey(d, 1);
  EXPECT_EQ(d.KeyIn, "END_CHAT");
  EXPECT_EQ(chats, 1);
  EXPECT_FALSE(d.ChatEnded);

  // "END_CHAT" is returned once, and the next input waits for a real key.
  t.clock.After(1, [&] { t.line.Type("k"); });
  vrl::GetKey(d, 1);
  EXPECT_EQ(d.KeyIn, "k") << "END_CHAT is returned once";
}

// Unlike a local letter typed ahead, an F7 already waiting is served; GetKey returns without
// waiting at all.
TEST_F(InputTest, ChatKeyTypedAheadIsServedAndTheNextInputReturnsAtOnce) {
  int chats = 0;
  d.hooks.chatMode = [&] { ++chats; };
  t.local.Press(scan::kF7);
  vrl::GetKey(d, 1);
  EXPECT_EQ(d.KeyIn, "END_CHAT");
  EXPECT_EQ(chats, 1);
  EXPECT_EQ(t.clock.waited(), 0.0);
}

TEST_F(InputTest, ForcedLogOffEndsTheRunPastTheClosingSequence) {
  int forced = 0, closes = 0;
  // F10 calls the force-off hook with ExitReason already kForcedOff and throws EndOfRun without
  // calling closeDoor.
  d.hooks.forceUserOff = [&] {
    EXPECT_EQ(d.ExitReason, vrl::kForcedOff);
    ++forced;
  };
  d.hooks.closeDoor = [&] { ++closes; };
  t.clock.After(1, [&] { t.local.Press(scan::kF10); });
  try {
    vrl::GetKey(d, 0);
    ADD_FAILURE() << "the run went on";
  } catch (const vrl::EndOfRun& e) {
    EXPECT_EQ(e.reason(), vrl::kForcedOff);
  }
  EXPECT_EQ(forced, 1);
  EXPECT_EQ(closes, 0);
}

TEST_F(InputTest, KeyboardMarkTogglesInTheWaitButNotFromTypeAhead) {
  int toggles = 0;
  d.hooks.toggleKeyBoard = [&] { ++toggles; };
  // An Alt-K typed before GetKey is dropped; only the one pressed during the wait toggles.
  t.local.Press(scan::kAltK);
  t.clock.After(1, [&] { t.local.Press(scan::kAltK); });
  t.clock.After(2, [&] { t.line.Type("k"); });
  vrl::GetKey(d, 0);
  EXPECT_EQ(toggles, 1);
}

// The F1 typed ahead is served like the keys pressed during the wait; TimeEnd is expected to move
// by 60 seconds in all from the two F1 presses and the one F2.
TEST_F(InputTest, TimeKeysAreServedWhileWaiting) {
  const int32_t end = d.TimeEnd;
  t.local.Press(scan::kF1);  // typed ahead: served too
  t.clock.After(1, [&] { t.local.Press(scan::kF1); });
  t.clock.After(2, [&] { t.local.Press(scan::kF2); });
  t.clock.After(3, [&] { t.line.Type("k"); });
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.TimeEnd, end + 60);
}

// ---- Inactivity and the wait --------------------------------------------------------

TEST_F(InputTest, FiveMinutesWithoutAKeyEndTheRemoteRun) {
  // After 300 seconds without a key, the remote run clears the screen, prints the notice on row 1
  // with its "5" (column 13) in colour 4 and the rest in colour 15, calls closeDoor once and
  // throws kNoInput.
  int closes = 0;
  d.hooks.closeDoor = [&] { ++closes; };
  try {
    vrl::GetKey(d, 0);
    ADD_FAILURE() << "the run went on";
  } catch (const vrl::EndOfRun& e) {
    EXPECT_EQ(e.reason(), vrl::kNoInput);
  }
  EXPECT_EQ(d.ExitReason, vrl::kNoInput);
  EXPECT_EQ(closes, 1);
  EXPECT_NEAR(t.clock.waited(), 300, 1);
  t.Sent();
  EXPECT_EQ(t.caller.Row(1), "No input in 5 minutes!");
  EXPECT_EQ(t.caller.Fg(1, 1), 15);
  EXPECT_EQ(t.caller.Fg(1, 13), 4);
  EXPECT_EQ(t.caller.Fg(1, 15), 15);
  EXPECT_EQ(cwtest::ConsoleRow(t.console, 1), "No input in 5 minutes!");
  EXPECT_EQ(t.caller.Row(2), "") << "the screen was cleared first";
}

TEST_F(InputTest, AnyKeyRestartsTheInactivityTimer) {
  // Set 3 skips the "x", but the key still restarts the 300-second timer: 200 + 300 = 500.
  t.clock.After(200, [&] { t.line.Type("x"); });  // not a digit, still a key
  EXPECT_THROW(vrl::GetKey(d, 3), vrl::EndOfRun);
  EXPECT_NEAR(t.clock.waited(), 500, 1);
}

TEST_F(InputTest, InactivityTimerRunsOnPastMidnight) {
  // Starting 100 seconds before midnight, the idle limit still takes 300 seconds.
  t.clock.Set("06-15-2026", kDay - 100);
  cwtest::StartInput(t);
  EXPECT_THROW(vrl::GetKey(d, 0), vrl::EndOfRun);
  EXPECT_EQ(d.ExitReason, vrl::kNoInput);
  EXPECT_NEAR(t.clock.waited(), 300, 1);
}

TEST_F(InputTest, LocalRunHasNoInactivityLimit) {
  // A local run waits 900 seconds without ending.
  t.MakeLocal();
  t.clock.After(900, [&] { t.local.Type("k"); });
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, "k");
}

// A virtual clock that records every wait.
class RecordingClock : public platform::VirtualClock {
 public:
  // Records each wait before the base clock moves time on.
  void Wait(std::span<const int> fds, double seconds) override {
    waits.push_back(seconds);
    VirtualClock::Wait(fds, seconds);
  }
  std::vector<double> waits;
};

TEST(InputWait, IdlePromptBlocksInStepsOfAtMostOneSecond) {
  TestDoor t;
  RecordingClock clock;
  // A door built by hand on the recording clock, with an open remote line and a 60-minute window.
  Door d(vrl::DoorSeams{clock, t.console, t.local, t.files});
  d.comm = &t.line;
  d.CommOpen = true;
  d.LocalMode = false;
  int minutes = 60;
  vrl::SetTimes(d, minutes);
  const double start = clock.Now();
  // The key comes at 42.5 seconds; 43 waits of at most one second cover that time, and 44 allows
  // one more.
  clock.After(42.5, [&] { t.line.Type("k"); });
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, "k");
  EXPECT_NEAR(clock.Now() - start, 42.5, 1e-9);
  ASSERT_FALSE(clock.waits.empty());
  for (double w : clock.waits) EXPECT_LE(w, 1.0 + 1e-9);
  EXPECT_LE(clock.waits.size(), 44u) << "one wait per second, no spinning";
  EXPECT_NEAR(clock.waited(), 42.5, 1e-9);
}

// ---- Time window ----------------------------------------------------------------------

struct SetTimesCase {
  const char* name;
  bool multiNode;
  double now;
  int minutes;
  int minutesAfter;
  int32_t timeLeft;
  int32_t timeEnd;
  int32_t cut;
};

class SetTimesTest : public ::testing::TestWithParam<SetTimesCase> {};

// SetTimes gives minutes * 60 - 5 seconds (99 minutes gives 5935), caps the minutes at 99 and
// writes the cap back. A multi-node window that would pass midnight ends at 86395: from 84600 that
// is 1795 seconds, 30 minutes cut. A 20-minute window from the same start ends at 85795 and is not
// cut.
TEST_P(SetTimesTest, SetsTheWindow) {
  const SetTimesCase& c = GetParam();
  TestDoor t;
  t.clock.Set("06-15-2026", c.now);
  t.door.MultiNode = c.multiNode;
  int minutes = c.minutes;
  vrl::SetTimes(t.door, minutes);
  EXPECT_EQ(minutes, c.minutesAfter);
  EXPECT_EQ(t.door.TimeLeftSecs, c.timeLeft);
  EXPECT_EQ(t.door.TimeEnd, c.timeEnd);
  EXPECT_EQ(t.door.MidnightCutMinutes, c.cut);
  EXPECT_EQ(t.door.TimeStart, static_cast<int32_t>(std::lrint(c.now)));
  EXPECT_EQ(t.door.ErrorStage, 8);
  EXPECT_EQ(t.door.LastProcedure, "SetTimes");
}

INSTANTIATE_TEST_SUITE_P(Input, SetTimesTest,
                         ::testing::Values(SetTimesCase{"MoreThan99MinutesGive99", false, kNoon,
                                                        120, 99, 5935, 43200 + 5935, 0},
                                           SetTimesCase{"MultiNodeCutAtMidnight", true, kDay - 1800,
                                                        60, 60, 1795, 86395, 30},
                                           SetTimesCase{"SingleNodeRunsPastMidnight", false,
                                                        kDay - 1800, 60, 60, 3595, 84600 + 3595, 0},
                                           SetTimesCase{"MultiNodeShortWindowNotCut", true,
                                                        kDay - 1800, 20, 20, 1195, 84600 + 1195,
                                                        0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window runs from 85800 to 89395, past midnight. After 1200 seconds the clock reads 600 of
// the next day, yet 2395 seconds are left, which is 39 whole minutes.
TEST(TimeWindow, SingleNodeWindowCountsOnPastMidnight) {
  TestDoor t;
  t.clock.Set("06-15-2026", kDay - 600);
  int minutes = 60;
  vrl::SetTimes(t.door, minutes);
  t.clock.Advance(1200);
  vrl::UpdateTimeLeft(t.door, true, true);
  EXPECT_EQ(t.door.TimeLeftSecs, 3595 - 1200);
  EXPECT_EQ(t.door.MinutesLeft, 39);
}

// The window ends at 86395, and the first check comes after midnight, when the clock reads a small
// time of day; the time left must still be at least 5 seconds below zero, not a fresh day's worth.
TEST(TimeWindow, AMultiNodeWindowCutAtMidnightHasEndedWhenFirstCheckedAfterIt) {
  for (const double after : {1.0, 20.0, 3600.0}) {
    TestDoor t;
    t.door.MultiNode = true;
    t.clock.Set("06-15-2026", kDay - 600);
    int minutes = 60;
    vrl::SetTimes(t.door, minutes);
    ASSERT_EQ(t.door.TimeEnd, 86395);
    t.clock.Advance(600 + after);  // no check between 23:59:55 and midnight
    vrl::UpdateTimeLeft(t.door, true, true);
    EXPECT_LE(t.door.TimeLeftSecs, -5) << after;
    EXPECT_LT(t.door.MinutesLeft, 0) << after;
    EXPECT_EQ(t.door.ExitReason, vrl::kTimeLimit) << after;
  }
}

// ---- The clock set back (the end of summer time, a time server's correction) ----------

struct StepBackCase {
  const char* name;
  bool multiNode;
  double start;     // the time of day the run started
  double runFor;    // seconds run before the clock is set back
  double stepBack;  // how far it is set back
};

class ClockSetBack : public ::testing::TestWithParam<StepBackCase> {};

// After 1800 seconds 1795 are left; setting the clock back must keep 1795, and another 600 seconds
// take it to 1195.
TEST_P(ClockSetBack, NeitherEndsTheRunNorLengthensTheWindow) {
  const StepBackCase& c = GetParam();
  TestDoor t;
  t.door.MultiNode = c.multiNode;
  t.door.RunStage = 2;
  t.clock.Set("10-25-2026", c.start);
  int minutes = 60;
  vrl::SetTimes(t.door, minutes);
  t.clock.Advance(c.runFor);
  t.clock.Set("10-25-2026", c.start + c.runFor - c.stepBack);
  vrl::UpdateTimeLeft(t.door, true, true);
  EXPECT_EQ(t.door.ExitReason, 0) << "the run goes on";
  EXPECT_EQ(t.door.TimeLeftSecs, 3595 - static_cast<int32_t>(c.runFor)) << "the window as it was";
  // Time goes on from there as it did before the step.
  t.clock.Advance(600);
  vrl::UpdateTimeLeft(t.door, true, true);
  EXPECT_EQ(t.door.TimeLeftSecs, 3595 - static_cast<int32_t>(c.runFor) - 600);
}

INSTANTIATE_TEST_SUITE_P(
    Input, ClockSetBack,
    ::testing::Values(StepBackCase{"MultiNodeOverItsStart", true, 2.5 * 3600, 1800, 3600},
                      StepBackCase{"SingleNodeOverItsStart", false, 2.5 * 3600, 1800, 3600},
                      StepBackCase{"WithinTheWindow", false, kNoon, 1800, 600},
                      StepBackCase{"ElevenHours", false, 14 * 3600, 60, 11 * 3600}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, AClockSetBackIsNoInputTimeOut) {
  // The clock goes back an hour 10 seconds into the wait; the key at 250 seconds is still taken
  // and no run ends.
  t.clock.After(10, [&] { t.clock.Set("10-25-2026", kNoon - 3600); });
  t.clock.After(250, [&] { t.line.Type("k"); });
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, "k");
  EXPECT_EQ(d.ExitReason, 0);
  // Idle time still counts from the last key, clock set back or not.
  t.clock.After(10, [&] { t.clock.Set("10-25-2026", 3600); });
  EXPECT_THROW(vrl::GetKey(d, 0), vrl::EndOfRun);
  EXPECT_EQ(d.ExitReason, vrl::kNoInput);
  EXPECT_NEAR(t.clock.waited(), 250 + 300, 1);
}

// Both pause kinds last exactly 5 seconds of waiting although the clock goes back an hour after 1
// second.
TEST_F(InputTest, AClockSetBackNeverStretchesAPause) {
  for (const bool interruptible : {false, true}) {
    const double before = t.clock.waited();
    t.clock.After(1, [&] { t.clock.Set("10-25-2026", t.clock.Now() - 3600); });
    vrl::TimeDelay(d, 5, interruptible);
    EXPECT_NEAR(t.clock.waited() - before, 5, 1e-6) << interruptible;
  }
}

// Sets a window of `left` seconds from now.
void SetWindow(TestDoor& t, int32_t left) {
  // lrint rounds to the nearest second, as TimeStart does in SetTimes.
  const int32_t now = static_cast<int32_t>(std::lrint(t.clock.Now()));
  t.door.TimeStart = now;
  t.door.TimeEnd = now + left;
  t.door.TimeLeftSecs = left;
}

struct MinuteKeyCase {
  const char* name;
  bool multiNode;
  double now;
  int32_t left;
  int32_t change;  // seconds the window moves
};

class IncreaseTimeTest : public ::testing::TestWithParam<MinuteKeyCase> {};

// A minute is added only while under 98 minutes are left and the new end stays within the day:
// single node before 86400 (86300 + 99 fits, + 100 does not), multi-node within 86395 (85400 + 935
// + 60 = 86395 fits, + 950 does not). A minute given also sets LastKeyTime to now.
TEST_P(IncreaseTimeTest, AddsAMinuteWithinTheLimits) {
  const MinuteKeyCase& c = GetParam();
  TestDoor t;
  t.clock.Set("06-15-2026", c.now);
  t.door.MultiNode = c.multiNode;
  SetWindow(t, c.left);
  t.door.LastKeyTime = 0;
  vrl::IncreaseTime(t.door);
  EXPECT_EQ(t.door.TimeLeftSecs, c.left + c.change);
  EXPECT_EQ(t.door.LastKeyTime, c.change ? static_cast<int32_t>(c.now) : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Input, IncreaseTimeTest,
    ::testing::Values(MinuteKeyCase{"At98Minutes1SecondNothing", false, kNoon, 98 * 60 + 1, 0},
                      MinuteKeyCase{"Below98Minutes", false, kNoon, 98 * 60 - 1, 60},
                      MinuteKeyCase{"SingleNodeNearMidnight", false, kDay - 100, 100, 0},
                      MinuteKeyCase{"SingleNodeNearMidnightRoom", false, kDay - 100, 99, 60},
                      MinuteKeyCase{"MultiNodeMinuteFits", true, kDay - 1000, 935, 60},
                      MinuteKeyCase{"MultiNodeNeverPastMidnight", true, kDay - 1000, 950, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class DecreaseTimeTest : public ::testing::TestWithParam<MinuteKeyCase> {};

// A minute is taken only while more than 60 seconds are left.
TEST_P(DecreaseTimeTest, TakesAMinuteWhileMoreThanOneIsLeft) {
  const MinuteKeyCase& c = GetParam();
  TestDoor t;
  t.clock.Set("06-15-2026", c.now);
  SetWindow(t, c.left);
  vrl::DecreaseTime(t.door);
  EXPECT_EQ(t.door.TimeLeftSecs, c.left + c.change);
}

INSTANTIATE_TEST_SUITE_P(Input, DecreaseTimeTest,
                         ::testing::Values(MinuteKeyCase{"At60SecondsNothing", false, kNoon, 60, 0},
                                           MinuteKeyCase{"At61Seconds", false, kNoon, 61, -60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeWindow, TakingTimeMayRaiseTheWarningButGivingTimeNever) {
  TestDoor t;
  t.door.ShowTimeOnRemote = true;
  SetWindow(t, 4 * 60 + 30);
  // 4:30 minus one minute is 3:30, below four minutes, so the warning is raised.
  vrl::DecreaseTime(t.door);
  EXPECT_TRUE(t.door.TimeWarningDue);

  t.door.TimeWarningDue = false;
  SetWindow(t, 2 * 60 + 30);
  // Giving time from 2:30 to 3:30 (3 minutes) leaves the warning off although under four minutes
  // remain.
  vrl::IncreaseTime(t.door);
  EXPECT_EQ(t.door.MinutesLeft, 3);
  EXPECT_FALSE(t.door.TimeWarningDue);
}

struct StatusCase {
  int32_t left;
  std::string shown;  // columns 77-80 of row 24
};

class StatusMinutes : public ::testing::TestWithParam<StatusCase> {};

// The minutes fill columns 77 to 80 of the console's row 24 in attribute (0, 7): a blank, the
// number, then blank padding. The 'Z' planted at row 25, column 1 shows that nothing wraps past
// column 80, and the caller's screen stays empty.
TEST_P(StatusMinutes, AreWrittenAtRow24Column77AndClipped) {
  TestDoor t;
  t.console.PutCell(25, 1, platform::Cell{'Z', 0x07});
  SetWindow(t, GetParam().left);
  vrl::UpdateTimeLeft(t.door, true, true);
  EXPECT_EQ(ConsoleText(t.console, 24, 77, 4), GetParam().shown);
  for (int col = 77; col <= 80; ++col) {
    EXPECT_EQ(t.console.CellAt(24, col).attr, platform::MakeAttr(0, 7)) << col;
  }
  EXPECT_EQ(t.console.CellAt(25, 1).ch, 'Z') << "the fifth character is clipped";
  EXPECT_EQ(t.caller.Row(24), "");
  t.Sent();
  EXPECT_EQ(t.caller.Row(24), "") << "the status line is the sysop's";
}

INSTANTIATE_TEST_SUITE_P(Input, StatusMinutes,
                         ::testing::Values(StatusCase{59 * 60 + 5, " 59 "},
                                           StatusCase{5 * 60, " 5  "}, StatusCase{30, " 0  "},
                                           StatusCase{99 * 60, " 99 "}));

// One second past the end gives -1 minutes, shown without a leading blank; kTimeLimit is noted,
// but nothing is thrown.
TEST(TimeWindow, MinutesGoNegativeOneSecondPastTheEnd) {
  TestDoor t;
  SetWindow(t, -1);
  vrl::UpdateTimeLeft(t.door, true, true);
  EXPECT_EQ(t.door.MinutesLeft, -1);
  EXPECT_EQ(ConsoleText(t.console, 24, 77, 4), "-1  ");
  EXPECT_EQ(t.door.ExitReason, vrl::kTimeLimit) << "noted, but start-up goes on";
}

class TimeCounters : public ::testing::Test {
 protected:
  // Stage 2 with the counters on, elapsed at row 18, column 16 and left at row 18, column 30,
  // drawn in colour 0 on 5.
  void SetUp() override {
    cwtest::StartInput(t);
    d.RunStage = 2;
    d.ShowTimeOnRemote = true;
    d.ElapsedRow = 18;
    d.ElapsedCol = 16;
    d.LeftRow = 18;
    d.LeftCol = 30;
    d.TimeFg = 0;
    d.TimeBg = 5;
  }
  TestDoor t;
  Door& d = t.door;
};

// After 125 seconds the elapsed count is 2 minutes and 3470 seconds are left, 57 whole minutes.
// Drawing must restore colour 14 on 1 and the cursor at row 5, column 7 on both screens, and the
// caller's output ends with those sequences.
TEST_F(TimeCounters, AreDrawnOnBothScreensAndTheCursorAndColoursComeBack) {
  vrl::ChangeColor(d, 14, 1);
  t.console.Locate(5, 7);
  t.Sent();
  t.clock.Advance(125);
  vrl::UpdateTimeLeft(d, false, false);
  const std::string sent = t.Sent();
  EXPECT_EQ(t.caller.Text(18, 16, 2), "2 ");
  EXPECT_EQ(t.caller.Text(18, 30, 3), "57 ");
  EXPECT_EQ(ConsoleText(t.console, 18, 16, 2), "2 ");
  EXPECT_EQ(ConsoleText(t.console, 18, 30, 2), "57");
  EXPECT_EQ(t.caller.Fg(18, 16), 0);
  EXPECT_EQ(t.caller.Bg(18, 16), 5);
  EXPECT_EQ(d.CurrentFg, 14);
  EXPECT_EQ(d.CurrentBg, 1);
  EXPECT_EQ(t.console.row(), 5);
  EXPECT_EQ(t.console.col(), 7);
  EXPECT_EQ(t.caller.row(), 5);
  EXPECT_EQ(t.caller.col(), 7);
  EXPECT_TRUE(sent.ends_with("\x1b[1;33m\x1b[44m\x1b[5;7H")) << sent;
  EXPECT_FALSE(d.TimeWarningDue);
}

// With the counters off, nothing is drawn and no warning is raised even at 2 minutes left.
TEST_F(TimeCounters, AreNotDrawnWithoutThePlayingScreen) {
  d.ShowTimeOnRemote = false;
  t.clock.Advance(57 * 60);  // 2 minutes left
  vrl::UpdateTimeLeft(d, false, false);
  t.Sent();
  EXPECT_EQ(t.caller.Row(18), "");
  EXPECT_FALSE(d.TimeWarningDue);
}

// At 4:02 no warning is due yet; 5 seconds into the wait it falls below four minutes, and the
// input calls the hook once and then puts back colour 3 on 0, the colours from before the hook
// changed them.
TEST_F(TimeCounters, WarningIsRaisedBelowFourMinutesAndServedByTheInput) {
  vrl::ChangeColor(d, 3, 0);
  int warnings = 0;
  d.hooks.timeWarning = [&] {
    ++warnings;
    d.TimeWarningDue = false;
    vrl::ChangeColor(d, 12, 4);
  };
  t.clock.Advance(3595 - 242);  // 4 minutes 2 seconds left
  vrl::UpdateTimeLeft(d, false, false);
  EXPECT_FALSE(d.TimeWarningDue);
  t.clock.After(5, [&] { t.line.Type("k"); });
  vrl::GetKey(d, 0);
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(d.CurrentFg, 3);
  EXPECT_EQ(d.CurrentBg, 0);
  EXPECT_TRUE(t.Sent().ends_with("\x1b[0;36m\x1b[40m"));
}

TEST_F(TimeCounters, EndOfTheWindowShowsTheNoticeAndEndsTheRun) {
  // Library entry 23 holds the time-up notice.
  std::vector<std::string> texts(23);
  texts[22] =
      "\x1bP\x0c\x0a"
      "Time is up";
  cwtest::WriteLibrary(t.dir, texts);
  int closes = 0;
  d.hooks.closeDoor = [&] { ++closes; };
  int minutes = 1;
  // One minute gives a 55-second window; the run ends at the first check after it, about 56
  // seconds, closes once, and has cleared the counters' row.
  vrl::SetTimes(d, minutes);
  try {
    vrl::GetKey(d, 0);
    ADD_FAILURE() << "the run went on";
  } catch (const vrl::EndOfRun& e) {
    EXPECT_EQ(e.reason(), vrl::kTimeLimit);
  }
  EXPECT_EQ(closes, 1);
  EXPECT_NEAR(t.clock.waited(), 56, 1);
  t.Sent();
  EXPECT_EQ(t.caller.Row(12), "         Time is up");
  EXPECT_EQ(t.caller.Row(18), "") << "cleared first";
}

TEST_F(TimeCounters, EndOfTheWindowDuringStartUpLetsTheRunGoOn) {
  // During start-up (stage 1) the expired window is only noted, and the input goes on to return
  // the key typed at 120 seconds.
  d.RunStage = 1;
  int minutes = 1;
  vrl::SetTimes(d, minutes);
  t.clock.After(120, [&] { t.line.Type("k"); });
  vrl::GetKey(d, 0);
  EXPECT_EQ(d.KeyIn, "k");
  EXPECT_EQ(d.ExitReason, vrl::kTimeLimit);
}

// ---- Delays and flushing ------------------------------------------------------------

TEST_F(InputTest, FlushDropsTheCallersTypeAhead) {
  t.line.Type("abc");
  vrl::FlushInput(d);
  EXPECT_EQ(d.KeyIn, "");
  EXPECT_FALSE(t.line.CharsWaiting());
}

TEST_F(InputTest, DelayAcrossMidnightEndsInTheNewDay) {
  // The wait crosses midnight: the clock ends at 0.5 seconds of the next date.
  t.clock.Set("06-15-2026", kDay - 0.5);
  vrl::TimeDelay(d, 1, false);
  EXPECT_NEAR(t.clock.Now(), 0.5, 1e-9);
  EXPECT_EQ(t.clock.Date(), "06-16-2026");
  EXPECT_EQ(d.LastProcedure, "TimeDelay");
}

TEST_F(InputTest, InterruptibleDelayAcrossMidnightStillEndsOnAKey) {
  // The key at 3 seconds, 1 second past midnight, still ends the 10-second pause.
  t.clock.Set("06-15-2026", kDay - 2);
  t.clock.After(3, [&] { t.line.Type("c"); });
  vrl::TimeDelay(d, 10, true);
  EXPECT_EQ(d.KeyIn, "c");
  EXPECT_NEAR(t.clock.Now(), 1, 1e-9);
}

TEST_F(InputTest, LocalKeyDoesNotEndARemoteDelayButTheCallersDoes) {
  // In a remote run only the caller's key, at 2.5 seconds, ends the pause.
  t.clock.After(1, [&] { t.local.Type("L"); });
  t.clock.After(2.5, [&] { t.line.Type("c"); });
  vrl::TimeDelay(d, 5, true);
  EXPECT_EQ(d.KeyIn, "c");
  EXPECT_NEAR(t.clock.Now(), kNoon + 2.5, 1e-9);
}

TEST_F(InputTest, LocalKeyEndsALocalDelay) {
  t.MakeLocal();
  t.clock.After(1.5, [&] { t.local.Type("L"); });
  vrl::TimeDelay(d, 5, true);
  EXPECT_EQ(d.KeyIn, "L");
  EXPECT_NEAR(t.clock.Now(), kNoon + 1.5, 1e-9);
}

TEST_F(InputTest, InterruptibleDelayForgetsKeysTypedBefore) {
  // Keys typed before the pause do not end it; KeyIn stays empty and the full 2 seconds pass.
  t.line.Type("zz");
  vrl::TimeDelay(d, 2, true);
  EXPECT_EQ(d.KeyIn, "");
  EXPECT_NEAR(t.clock.Now(), kNoon + 2, 1e-9);
}

// How the caller goes away during a pause.
enum class Gone { kHangUp, kTerminate, kCarrier };

class PauseEndsWhenTheCallerGoes : public InputTest, public ::testing::WithParamInterface<Gone> {
 protected:
  // Makes the caller go away `after` seconds from now.
  void GoAfter(double after) {
    // GetParam is read when the event fires, through the captured this.
    t.clock.After(after, [this] {
      switch (GetParam()) {
        case Gone::kHangUp:
          raise(SIGHUP);
          break;
        case Gone::kTerminate:
          raise(SIGTERM);
          break;
        case Gone::kCarrier:
          t.line.DropCarrier();
          break;
      }
    });
  }
  platform::SignalWatch watch;
};

// A hang-up signal, a termination signal and a dropped carrier all end the pause after 1 second
// with kCarrierDropped.
TEST_P(PauseEndsWhenTheCallerGoes, AndTheRunEndsAtOnce) {
  d.signals = &watch;
  GoAfter(1);
  try {
    vrl::TimeDelay(d, 5, true);
    ADD_FAILURE() << "the run went on";
  } catch (const vrl::EndOfRun& end) {
    EXPECT_EQ(end.reason(), vrl::kCarrierDropped);
  }
  EXPECT_NEAR(t.clock.waited(), 1, 1e-6);
}

TEST_P(PauseEndsWhenTheCallerGoes, WhileClosingThePauseEndsAndTheClosingGoesOn) {
  // While closing, the pause still ends at 1 second but returns instead of throwing.
  d.signals = &watch;
  d.Closing = true;
  GoAfter(1);
  vrl::TimeDelay(d, 5, true);
  EXPECT_NEAR(t.clock.waited(), 1, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Input, PauseEndsWhenTheCallerGoes,
                         ::testing::Values(Gone::kHangUp, Gone::kTerminate, Gone::kCarrier),
                         [](const auto& info) {
                           return std::string(info.param == Gone::kHangUp      ? "HangUp"
                                              : info.param == Gone::kTerminate ? "Terminate"
                                                                               : "Carrier");
                         });

TEST_F(InputTest, PlainDelayLeavesKeysForLater) {
  // A plain delay runs its full 3 seconds and leaves the caller's key waiting on the line.
  t.clock.After(1, [&] { t.line.Type("c"); });
  vrl::TimeDelay(d, 3, false);
  EXPECT_NEAR(t.clock.Now(), kNoon + 3, 1e-9);
  EXPECT_TRUE(t.line.CharsWaiting());
}

}  // namespace
