// The door's output: exact bytes sent to the caller and what the local console shows.
#include "vrl_lib/output.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/test_door.h"

namespace {

using cwtest::ConsoleText;
using cwtest::TestDoor;
using vrl::Door;

// One byte-exact case: setup prepares the door, and its bytes are discarded before act runs, so
// only act's bytes are compared with expected; a null setup is skipped.
struct RemoteCase {
  const char* name;
  std::function<void(Door&)> setup;
  std::function<void(Door&)> act;
  std::string expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RemoteCase& c, std::ostream* os) {
  *os << c.name;
}

class RemoteBytes : public ::testing::TestWithParam<RemoteCase> {};

// NormalColourResendsBackground shows why setup is kept apart: setup's ChangeColor(7, 1) sets a
// blue background, and act's ChangeColor(4, -1) must then send "\x1b[0;31m\x1b[44m" by itself.
TEST_P(RemoteBytes, AreExactlyTheDoorsSequences) {
  TestDoor t;
  const RemoteCase& c = GetParam();
  if (c.setup) c.setup(t.door);
  // Reading Sent() here empties the capture, so the bytes from the door's setup and from the
  // case's setup fall outside the comparison.
  t.Sent();
  c.act(t.door);
  EXPECT_EQ(t.Sent(), c.expected);
}

// The final lambda names each instance after its name field, so every name must be unique and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Output, RemoteBytes,
    ::testing::Values(
        RemoteCase{"EmptyPrintColorSendsNothingVisible", nullptr,
                   [](Door& d) { vrl::PrintColor(d, -1, -1); }, ""},
        RemoteCase{"ClearWindowSendsBackgroundFirst", nullptr,
                   [](Door& d) { vrl::PrintAt(d, -1, -1, 16, 1, 0); }, "\x1b[44m\x1b[2J"},
        RemoteCase{"MonoKeepsBlackOnWhite", [](Door& d) { d.GraphicsMode = 2; },
                   [](Door& d) { vrl::ChangeColor(d, 0, 7); }, "\x1b[0;30m\x1b[47m"},
        RemoteCase{"MonoTurnsRedOnRedIntoWhiteOnBlack", [](Door& d) { d.GraphicsMode = 2; },
                   [](Door& d) { vrl::ChangeColor(d, 0, 4); }, "\x1b[0;37m\x1b[40m"},
        RemoteCase{"MonoBrightStaysBright", [](Door& d) { d.GraphicsMode = 2; },
                   [](Door& d) { vrl::ChangeColor(d, 12, 1); }, "\x1b[1;37m\x1b[40m"},
        RemoteCase{"NormalColourResendsBackground", [](Door& d) { vrl::ChangeColor(d, 7, 1); },
                   [](Door& d) { vrl::ChangeColor(d, 4, -1); }, "\x1b[0;31m\x1b[44m"},
        RemoteCase{"BrightColourKeepsBackground", [](Door& d) { vrl::ChangeColor(d, 7, 1); },
                   [](Door& d) { vrl::ChangeColor(d, 12, -1); }, "\x1b[1;31m"},
        RemoteCase{"UnknownColoursSendNothing", nullptr,
                   [](Door& d) { vrl::ChangeColor(d, 17, 8); }, ""},
        RemoteCase{"ColumnSkip", nullptr,
                   [](Door& d) {
                     // The "\x1bJ" prefix followed by a number in OutLine is sent as a
                     // cursor-forward of that many columns ("\x1b[12C") after the position move.
                     d.OutLine = "\x1bJ12";
                     vrl::PrintAt(d, 3, 5, -1, -1, 0);
                   },
                   "\x1b[3;5H\x1b[12C"},
        RemoteCase{"LoneBellIsSilentForTheCaller", nullptr,
                   [](Door& d) {
                     // A bell on its own sends nothing to the caller; in local mode it rings on
                     // the console instead.
                     d.OutLine = "\x07";
                     vrl::PrintColor(d, -1, -1);
                   },
                   ""},
        RemoteCase{"ClearLinePastTheEdge", nullptr, [](Door& d) { vrl::ClearLine(d, 5, 81, 5); },
                   "\x1b[5;81H\x1b[K"},
        RemoteCase{"ClearLineEachRow", nullptr, [](Door& d) { vrl::ClearLine(d, 2, 10, 3); },
                   "\x1b[2;10H\x1b[K\x1b[3;10H\x1b[K"},
        RemoteCase{"ClearLineNoRowsWhenLastIsSmaller", nullptr,
                   [](Door& d) { vrl::ClearLine(d, 5, 1, 4); }, ""},
        RemoteCase{"LineEndsOneTwoThreeSendCrLf", nullptr,
                   [](Door& d) {
                     // Line end 0 adds nothing and 1, 2 and 3 each add CR LF, so the texts "0" to
                     // "3" give "0", "1\r\n", "2\r\n" and "3\r\n".
                     for (int end = 0; end <= 3; ++end) {
                       d.OutLine = std::to_string(end);
                       vrl::PrintAt(d, -1, -1, -1, -1, end);
                     }
                   },
                   "01\r\n2\r\n3\r\n"},
        RemoteCase{"PositionColourAndText", nullptr,
                   [](Door& d) {
                     d.OutLine = "Hello";
                     // The colour goes before the position: foreground 14 becomes bright yellow
                     // "1;33", background 0 becomes "40", and then "\x1b[12;34H" is sent with the
                     // text.
                     vrl::PrintAt(d, 12, 34, 14, 0, 0);
                   },
                   "\x1b[1;33m\x1b[40m\x1b[12;34HHello"}),
    [](const auto& info) { return std::string(info.param.name); });

// Foreground 16 with background 1 clears the window to blue. The stored foreground stays 14, and
// rows 24 and 25 keep their old background.
TEST(Output, ClearingToBlueClearsTheLocalWindowAndKeepsTheForeground) {
  TestDoor t;
  vrl::ChangeColor(t.door, 14, 0);
  t.door.OutLine = "old text";
  vrl::PrintAt(t.door, 5, 1, -1, -1, 0);
  vrl::PrintAt(t.door, -1, -1, 16, 1, 0);
  EXPECT_EQ(t.door.CurrentFg, 14);
  EXPECT_EQ(t.door.CurrentBg, 1);
  EXPECT_EQ(ConsoleText(t.console, 5, 1, 8), "        ");
  EXPECT_EQ(t.console.screen().Bg(5, 1), 1);
  EXPECT_EQ(t.console.screen().Bg(23, 80), 1);
  EXPECT_EQ(t.console.screen().Bg(24, 1), 0) << "the status lines are outside the window";
}

// "Court Walls" is 11 characters starting at column 30, and the skip of 3 puts "x" at column 44
// (30 + 11 + 3). Background -1 keeps blue there on both screens.
TEST(Output, LocalAndRemoteShowTheSameText) {
  TestDoor t;
  t.door.OutLine = "Court Walls";
  vrl::PrintAt(t.door, 2, 30, 15, 1, 0);
  t.door.OutLine = "\x1bJ3";
  vrl::PrintColor(t.door, 10, -1);
  t.door.OutLine = "x";
  vrl::PrintColor(t.door, -1, -1);
  t.Sent();
  EXPECT_EQ(ConsoleText(t.console, 2, 30, 15), "Court Walls   x");
  EXPECT_EQ(t.caller.Text(2, 30, 15), "Court Walls   x");
  EXPECT_EQ(t.console.screen().Fg(2, 30), 15);
  EXPECT_EQ(t.caller.Fg(2, 30), 15);
  EXPECT_EQ(t.caller.Bg(2, 30), 1);
  EXPECT_EQ(t.caller.Fg(2, 44), 10);
  EXPECT_EQ(t.caller.Bg(2, 44), 1) << "the bright string keeps the caller's background";
}

// Line end 3 still sends the text and CR LF to the caller, but the console cell stays blank.
TEST(Output, LineEndThreeShowsNothingLocally) {
  TestDoor t;
  t.door.OutLine = "remote only";
  vrl::PrintAt(t.door, 4, 1, -1, -1, 3);
  EXPECT_EQ(ConsoleText(t.console, 4, 1, 11), std::string(11, ' '));
  EXPECT_EQ(t.Sent(), "\x1b[4;1Hremote only\r\n");
}

// In local mode nothing reaches the line. Line end 1 moves the console cursor from row 1 to row 2.
TEST(Output, LocalModeSendsNothingAndRingsTheBell) {
  TestDoor t;
  t.door.LocalMode = true;
  t.door.OutLine = "\x07";
  vrl::PrintAt(t.door, 1, 1, 7, 0, 0);
  t.door.OutLine = "local";
  vrl::PrintAt(t.door, 1, 1, 7, 0, 1);
  EXPECT_EQ(t.line.sent(), "");
  EXPECT_EQ(ConsoleText(t.console, 1, 1, 5), "local");
  EXPECT_EQ(t.console.row(), 2);
}

// With PollKeyAfterPrint set, each print leaves a waiting key in KeyIn, or "" when no key waits.
// After MakeLocal the key is taken from the local keyboard.
TEST(Output, PrintingEmptiesOutLineAndPollsAKeyWhenAsked) {
  TestDoor t;
  t.door.PollKeyAfterPrint = true;
  t.line.Type("A");
  t.door.OutLine = "line";
  vrl::PrintAt(t.door, 1, 1, 7, 0, 1);
  EXPECT_EQ(t.door.OutLine, "");
  EXPECT_EQ(t.door.KeyIn, "A");
  vrl::PrintAt(t.door, 2, 1, 7, 0, 1);
  EXPECT_EQ(t.door.KeyIn, "") << "no waiting when no key is there";

  t.MakeLocal();
  t.local.Type("s");
  vrl::PrintAt(t.door, 3, 1, 7, 0, 1);
  EXPECT_EQ(t.door.KeyIn, "s");
}

// The attribute packs background 7 into the high nibble and foreground 4 into the low one, giving
// 0x74. The character code comes back unchanged.
TEST(Output, AttributeReadsACellBack) {
  TestDoor t;
  t.door.OutLine = "\x03";
  vrl::PrintAt(t.door, 9, 9, 4, 7, 0);
  int fg = -1, bg = -1, attr = -1, ch = -1;
  vrl::Attribute(t.door, 9, 9, fg, bg, attr, ch);
  EXPECT_EQ(ch, 3);
  EXPECT_EQ(attr, 0x74);
  EXPECT_EQ(fg, 4);
  EXPECT_EQ(bg, 7);
  EXPECT_EQ(t.door.LastProcedure, "Attribute");
}

// LastProcedure keeps the name of the last library procedure that stored one, so after PrintAt it
// holds "ChangeColor".
TEST(Output, LastProcedureNamesTheLibraryProcedure) {
  TestDoor t;
  vrl::ClearLine(t.door, 1, 1, 1);
  EXPECT_EQ(t.door.LastProcedure, "ClearLine");
  vrl::PrintAt(t.door, 1, 1, 7, 0, 0);
  EXPECT_EQ(t.door.LastProcedure, "ChangeColor") << "PrintAt stores nothing of its own";
  vrl::SerialPort(t.door);
  EXPECT_EQ(t.door.LastProcedure, "SerialPort$");
}

// On carrier loss, screen entry 21 is shown with a clear, the door goes local with exit reason 8,
// the window grows back to row 25, and the line gets none of OutLine.
TEST(Carrier, LossEndsTheRunWithReasonEightAndShowsTheNotice) {
  TestDoor t;
  int shown = 0;
  t.door.hooks.showScreen = [&](int entry, bool clear) {
    EXPECT_TRUE(clear);
    shown = entry;
  };
  t.line.DropCarrier();
  t.door.OutLine = "never sent";
  try {
    vrl::PrintAt(t.door, 1, 1, 7, 0, 0);
    FAIL() << "the run should have ended";
  } catch (const vrl::EndOfRun& end) {
    EXPECT_EQ(end.reason(), vrl::kCarrierDropped);
  }
  EXPECT_EQ(shown, 21);
  EXPECT_TRUE(t.door.LocalMode);
  EXPECT_EQ(t.door.ExitReason, 8);
  EXPECT_EQ(t.console.windowBottom(), 25);
  EXPECT_EQ(t.line.sent(), "");
}

// While Closing is set, carrier loss only switches to local mode, so the closing text still
// appears on the console.
TEST(Carrier, LossDuringTheClosingIsOnlyNoted) {
  TestDoor t;
  t.door.Closing = true;
  t.line.DropCarrier();
  t.door.OutLine = "Updating";
  EXPECT_NO_THROW(vrl::PrintAt(t.door, 1, 1, 7, 0, 0));
  EXPECT_TRUE(t.door.LocalMode);
  EXPECT_EQ(ConsoleText(t.console, 1, 1, 8), "Updating");
}

// CheckCarrier ends the run through hooks.closeDoor; here the hook itself throws EndOfRun with the
// door's ExitReason.
TEST(Carrier, LossGoesThroughTheClosingHook) {
  TestDoor t;
  bool closed = false;
  t.door.hooks.closeDoor = [&] {
    closed = true;
    throw vrl::EndOfRun(t.door.ExitReason);
  };
  t.line.DropCarrier();
  EXPECT_THROW(vrl::CheckCarrier(t.door), vrl::EndOfRun);
  EXPECT_TRUE(closed);
}

}  // namespace
