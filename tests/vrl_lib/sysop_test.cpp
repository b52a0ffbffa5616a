// The sysop's controls: the split-screen chat on both screens, sending the caller back to
// the BBS, and bytes from the caller that must never count as sysop keys.
#include "vrl_lib/sysop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/local_terminal.h"
#include "tests/support/library_files.h"
#include "tests/support/test_door.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"

namespace {

using cwtest::ConsoleText;
using cwtest::TestDoor;
using vrl::Door;
namespace scan = platform::scan;

const std::string kEsc = "\x1b";

// The chat frame of entry 22: a box over rows 6-16, columns 17-64, cyan on black.
std::string ChatFrame() {
  std::string text;
  for (int row = 6; row <= 16; ++row) {
    text += kEsc + "P" + static_cast<char>(row) + static_cast<char>(17) + kEsc + "F\x03" + kEsc +
            "B" + std::string(1, '\0');
    if (row == 6 || row == 11 || row == 16) {
      text += std::string(48, '=');
    } else {
      text += "|" + std::string(46, ' ') + "|";
    }
  }
  return text;
}

// One cell of a screen: character and colours.
struct Cell {
  std::string ch;
  int fg, bg;
  bool operator==(const Cell&) const = default;
};

// A remote door with a game screen under the chat region; the sysop's keys are wired.
class ChatTest : public ::testing::Test {
 protected:
  ChatTest() {
    cwtest::StartInput(t);
    std::vector<std::string> entries(22, "");
    entries[21] = ChatFrame();
    cwtest::WriteLibrary(t.dir, entries);
    vrl::InstallSysopControls(d);
    // A coloured pattern on rows 1-23, different in every row.
    for (int row = 1; row <= 23; ++row) {
      std::string text;
      for (int col = 1; col <= 79; ++col) text += static_cast<char>('A' + (row + col) % 26);
      d.OutLine = text;
      vrl::PrintAt(d, row, 1, row % 16, row % 8, 0);
    }
    t.Sent();
    before = Region();
  }

  // The cells of the chat region on the caller's and the local screen.
  std::vector<Cell> Region() {
    std::vector<Cell> cells;
    for (int row = 6; row <= 16; ++row) {
      for (int col = 17; col <= 64; ++col) {
        cells.push_back({t.caller.Text(row, col, 1), t.caller.Fg(row, col), t.caller.Bg(row, col)});
        cells.push_back({ConsoleText(t.console, row, col, 1), t.console.screen().Fg(row, col),
                         t.console.screen().Bg(row, col)});
      }
    }
    return cells;
  }
  // The text of one row of a chat window on both screens (columns 18-63); fails when the
  // two screens differ.
  std::string Window(int row) {
    t.Sent();
    const std::string remote = t.caller.Text(row, 18, 46);
    EXPECT_EQ(ConsoleText(t.console, row, 18, 46), remote) << "row " << row;
    return remote;
  }
  // The text a window row should hold: `text` from column `from`, blanks elsewhere.
  static std::string Holding(const std::string& text, int from = 20) {
    std::string row(46, ' ');
    row.replace(from - 18, text.size(), text);
    return row;
  }
  // Opens the chat with F7 at second 1, runs `script` (seconds from then, action), ends the
  // chat with the sysop's Esc one second after the last step; the key wait gives END_CHAT.
  void RunChat(std::vector<std::pair<double, std::function<void()>>> script) {
    t.clock.After(1, [this] { t.local.Press(scan::kF7); });
    double last = 1;
    for (auto& [at, action] : script) {
      t.clock.After(1 + at, action);
      last = std::max(last, 1 + at);
    }
    t.clock.After(last + 1, [this] { t.local.Type(kEsc); });
    vrl::GetKey(d, 0);
    EXPECT_EQ(d.KeyIn, "END_CHAT");
  }

  TestDoor t;
  Door& d = t.door;
  std::vector<Cell> before;
};

TEST_F(ChatTest, BothSidesWriteInTheirWindowsAndTheScreenComesBack) {
  d.ShowTimeOnRemote = true;
  bool checked = false;
  RunChat({{1, [&] { t.line.Type("hi there"); }},
           {2, [&] { t.local.Type("yo"); }},
           {3, [&] {
              EXPECT_EQ(Window(7), Holding("yo"));
              EXPECT_EQ(Window(12), Holding("hi there"));
              EXPECT_EQ(t.caller.Fg(7, 20), 14);
              EXPECT_EQ(t.caller.Fg(12, 20), 11);
              EXPECT_EQ(t.console.screen().Fg(7, 21), 14);
              EXPECT_EQ(t.console.screen().Fg(12, 27), 11);
              EXPECT_EQ(t.caller.Text(6, 17, 3), "===") << "the frame is shown";
              EXPECT_FALSE(d.ShowTimeOnRemote) << "no counters during the chat";
              checked = true;
            }}});
  EXPECT_TRUE(checked);
  t.Sent();
  EXPECT_TRUE(Region() == before) << "the saved region is redrawn on both screens";
  EXPECT_TRUE(d.ShowTimeOnRemote);
  EXPECT_EQ(d.LastKeyTime, 12 * 3600 + 5) << "the time of the sysop's Esc";
}

TEST_F(ChatTest, SysopBackspaceAtTheStartDoesNothingAndLaterErasesOneCharacter) {
  RunChat({{1,
            [&] {
              t.Sent();
              t.local.Type("\b");
              t.clock.After(0.5, [&] { EXPECT_EQ(t.Sent(), "") << "nothing to erase"; });
            }},
           {2, [&] { t.local.Type("ab\b"); }},
           {3, [&] { EXPECT_EQ(Window(7), Holding("a")); }},
           {4, [&] { t.local.Type("c"); }},
           {5, [&] { EXPECT_EQ(Window(7), Holding("ac")); }}});
}

TEST_F(ChatTest, BackspaceAtALineStartGoesToTheEndOfTheLineAbove) {
  const std::string full(42, 'x');  // columns 20 to 61
  RunChat({{1, [&] { t.line.Type(full + "\r\b\b"); }},
           {2,
            [&] {
              EXPECT_EQ(Window(12), Holding(full.substr(1)));
              EXPECT_EQ(t.caller.Text(13, 19, 1), " ");
            }},
           {3, [&] { t.line.Type("z"); }},
           {4, [&] { EXPECT_EQ(Window(12), Holding(full.substr(1) + "z")); }}});
}

TEST_F(ChatTest, CallersFourthCarriageReturnClearsTheWindowAndStartsAtItsTop) {
  RunChat({{1, [&] { t.line.Type("one\rtwo\rthree\rfour"); }},
           {2,
            [&] {
              EXPECT_EQ(Window(12), Holding("one"));
              EXPECT_EQ(Window(15), Holding("four"));
            }},
           {3, [&] { t.line.Type("\rx"); }},
           {4, [&] {
              EXPECT_EQ(Window(12), Holding("x"));
              for (int row = 13; row <= 15; ++row) EXPECT_EQ(Window(row), Holding("")) << row;
              EXPECT_EQ(Window(7), Holding("")) << "the sysop's window is left alone";
            }}});
}

TEST_F(ChatTest, LongLineWrapsAtColumnSixtyTwo) {
  const std::string first(42, 'w');
  RunChat({{1, [&] { t.local.Type(first + "rap"); }}, {2, [&] {
                                                         EXPECT_EQ(Window(7), Holding(first));
                                                         EXPECT_EQ(Window(8), Holding("rap"));
                                                       }}});
}

TEST_F(ChatTest, CallersEscAndCursorKeysDoNotEndOrWriteAnything) {
  bool stillChatting = false;
  RunChat({{1, [&] { t.line.Type(kEsc); }},
           {2, [&] { t.line.Type(kEsc + "[A" + "q"); }},
           {3, [&] {
              EXPECT_EQ(Window(12), Holding("q"));
              stillChatting = true;
            }}});
  EXPECT_TRUE(stillChatting);
}

TEST_F(ChatTest, LostCarrierEndsTheChatAndTheRun) {
  t.clock.After(1, [this] { t.local.Press(scan::kF7); });
  t.clock.After(3, [this] { t.line.DropCarrier(); });
  try {
    vrl::GetKey(d, 0);
    ADD_FAILURE() << "the run went on";
  } catch (const vrl::EndOfRun& e) {
    EXPECT_EQ(e.reason(), vrl::kCarrierDropped);
  }
}

// ---- Sending the caller back -------------------------------------------------------

TEST(ForceUserOff, TellsTheCallerLogsAndClosesTheLine) {
  TestDoor t;
  cwtest::StartInput(t);
  vrl::InstallSysopControls(t.door);
  t.door.LogSetting = "LOG";
  t.door.InLine = "IN: TEST CALLER";
  int closes = 0;
  t.door.hooks.closeDoor = [&] { ++closes; };
  t.clock.After(1, [&] { t.local.Press(scan::kF10); });
  try {
    vrl::GetKey(t.door, 0);
    ADD_FAILURE() << "the run went on";
  } catch (const vrl::EndOfRun& e) {
    EXPECT_EQ(e.reason(), vrl::kForcedOff);
  }
  t.Sent();
  EXPECT_EQ(t.caller.Text(12, 24, 33), "* Sysop Forcing You Back To BBS *");
  EXPECT_EQ(t.caller.Fg(12, 24), 14);
  EXPECT_EQ(t.caller.Fg(12, 26), 15);
  EXPECT_EQ(t.caller.Fg(12, 56), 14);
  EXPECT_EQ(ConsoleText(t.console, 12, 24, 33), "* Sysop Forcing You Back To BBS *");
  const std::string log = t.dir.Read("CRTWALLS.LOG");
  EXPECT_NE(log.find("IN: TEST CALLER\r\nOUT: 12:00 Forced Off By Sysop\r\n"), std::string::npos)
      << log;
  EXPECT_TRUE(t.line.closed());
  EXPECT_FALSE(t.door.CommOpen);
  EXPECT_EQ(closes, 0) << "the game's closing steps are not run";
}

// ---- Keys from the caller ----------------------------------------------------------

TEST(SysopKeys, BytesFromTheCallerNeverActAsSysopKeys) {
  TestDoor t;
  cwtest::StartInput(t);
  int hooks = 0;
  t.door.hooks.chatMode = [&] { ++hooks; };
  t.door.hooks.forceUserOff = [&] { ++hooks; };
  t.door.hooks.toggleKeyBoard = [&] { ++hooks; };
  const int32_t end = t.door.TimeEnd;
  // The PC's extended-key form of F1, F2, F7, F10 and Alt-K, and F1 and F10 as terminals
  // send them.
  std::string bytes;
  for (char scanChar : {scan::kF1, scan::kF2, scan::kF7, scan::kF10, scan::kAltK}) {
    bytes += platform::ExtendedKey(scanChar);
  }
  bytes += kEsc + "OP" + kEsc + "[21~" + kEsc + "[11~" + "k";
  t.line.Type(bytes);
  std::vector<std::string> keys;
  do {
    vrl::GetKey(t.door, 0);
    keys.push_back(t.door.KeyIn);
  } while (t.door.KeyIn != "k");
  EXPECT_EQ(hooks, 0);
  EXPECT_EQ(t.door.TimeEnd, end);
  EXPECT_FALSE(t.door.ChatEnded);
  EXPECT_EQ(keys.front(), std::string(1, '\0')) << "the caller's zero byte is a plain key";
  EXPECT_EQ(keys[1], ";");
}

}  // namespace
