// The local console: BASIC-style printing inside the text window, clearing, scrolling and
// reading cells back.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::Cell;
using platform::Console;

// Text of a console row with trailing blanks removed.
std::string Row(const Console& console, int row) {
  std::string s = console.screen().RowText(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The door's layout: rows 1-23 the game's window, the status lines on rows 24 and 25.
class DoorWindow : public testing::Test {
 protected:
  // The status rows are drawn while the window is the whole screen, in Color(0, 7), and the
  // colours are set back before the window shrinks to rows 1-23, so later scrolls and clears
  // cannot reach rows 24 and 25.
  void SetUp() override {
    console.SetWindow(1, 25);
    console.Locate(24, 1);
    console.Color(0, 7);
    console.Print("status line one", false);
    console.Locate(25, 1);
    console.Print("status line two", false);
    console.Color(7, 0);
    console.SetWindow(1, 23);
  }

  // Fills rows 1-23 with "row 1" ... "row 23".
  void FillWindow() {
    for (int r = 1; r <= 23; ++r) {
      console.Locate(r, 1);
      console.Print("row " + std::to_string(r), false);
    }
  }

  // The status lines are exactly as SetUp left them.
  void ExpectStatusLinesKept() {
    EXPECT_EQ(Row(console, 24), "status line one");
    EXPECT_EQ(Row(console, 25), "status line two");
    // Color(0, 7) gives background 7 shifted up four bits and foreground 0, so 0x70; column 80
    // lies past the text and keeps the blank default 0x07, so Print colours only the cells it
    // writes.
    EXPECT_EQ(console.CellAt(24, 1).attr, 0x70);
    EXPECT_EQ(console.CellAt(24, 80).attr, 0x07);
  }

  // Each test gets a fresh console that SetUp then lays out.
  Console console;
};

TEST_F(DoorWindow, LongTextWrapsToTheNextRow) {
  // Columns 75-80 take six letters, "abcdef", then the text wraps to row 6 column 1; after "ghij"
  // the cursor is on column 5.
  console.Locate(5, 75);
  console.Print("abcdefghij", false);
  EXPECT_EQ(console.screen().RowText(5).substr(74), "abcdef");
  EXPECT_EQ(Row(console, 6), "ghij");
  EXPECT_EQ(console.row(), 6);
  EXPECT_EQ(console.col(), 5);
}

TEST_F(DoorWindow, NewLineOnTheBottomRowScrollsOnlyTheWindow) {
  FillWindow();
  // Column 7 is just past the six letters of "row 23", so "!" lands right after them, and the
  // newline on the window's last row pushes "row 1" off the top.
  console.Locate(23, 7);
  console.Print("!", true);
  console.Print("next", false);
  EXPECT_EQ(Row(console, 1), "row 2");
  EXPECT_EQ(Row(console, 22), "row 23!");
  EXPECT_EQ(Row(console, 23), "next");
  ExpectStatusLinesKept();
}

TEST_F(DoorWindow, WrapOnTheBottomRowScrollsOnlyTheWindow) {
  FillWindow();
  // Columns 78-80 take "xyz"; the wrap on row 23 scrolls the window once, so "xyz" ends on row 22
  // and "12" starts the new row 23.
  console.Locate(23, 78);
  console.Print("xyz12", false);
  EXPECT_EQ(Row(console, 1), "row 2");
  EXPECT_EQ(console.screen().RowText(22).substr(77), "xyz");
  EXPECT_EQ(Row(console, 23), "12");
  ExpectStatusLinesKept();
}

TEST_F(DoorWindow, FillingTheBottomRightCellWaitsForTheNextGlyph) {
  FillWindow();
  console.Locate(23, 1);
  // Eighty characters from column 1 fill the row exactly; the cursor is left waiting to wrap
  // instead of moving down, so the window does not scroll yet.
  console.Print(std::string(80, '='), false);
  EXPECT_EQ(Row(console, 1), "row 1") << "nothing scrolls yet";
  EXPECT_EQ(Row(console, 23), std::string(80, '='));
  console.Locate(1, 1);
  console.Print("X", false);
  EXPECT_EQ(Row(console, 1), "Xow 1")
      << "moving the cursor drops the waiting wrap; the window never scrolled";
  EXPECT_EQ(Row(console, 2), "row 2");
}

TEST_F(DoorWindow, AFullLineWithANewLineAdvancesOnce) {
  console.Locate(3, 1);
  // The waiting wrap after a full row and the newline together move down only one row, so "under"
  // lands on row 4, not row 5.
  console.Print(std::string(80, '-'), true);
  console.Print("under", false);
  EXPECT_EQ(Row(console, 4), "under");

  FillWindow();
  console.Locate(23, 1);
  console.Print(std::string(80, '-'), true);
  console.Print("last", false);
  EXPECT_EQ(Row(console, 1), "row 2") << "exactly one scroll";
  EXPECT_EQ(Row(console, 22), std::string(80, '-'));
  EXPECT_EQ(Row(console, 23), "last");
  ExpectStatusLinesKept();
}

TEST_F(DoorWindow, WritingBelowTheWindowNeverScrollsIt) {
  FillWindow();
  // Row 25 lies below the window: columns 76-80 take "12345", and "678" wraps back to column 1 of
  // the same row over "sta", leaving "678t"; even the newline keeps the cursor on row 25.
  console.Locate(25, 76);
  console.Print("12345678", true);
  EXPECT_EQ(Row(console, 1), "row 1");
  EXPECT_EQ(Row(console, 23), "row 23");
  EXPECT_EQ(console.screen().RowText(25).substr(0, 4), "678t") << "row 25 is written over";
  EXPECT_EQ(console.screen().RowText(25).substr(75), "12345");
  EXPECT_EQ(console.row(), 25);
}

TEST_F(DoorWindow, ScrollingTheWindowFillsInTheCurrentColours) {
  console.Locate(23, 1);
  // The blank row that the scroll brings in takes the current colours: foreground 14 on background
  // 1 gives 0x1E.
  console.Color(14, 1);
  console.Print("", true);
  EXPECT_EQ(console.CellAt(23, 1).attr, 0x1E);
  EXPECT_EQ(console.CellAt(23, 80).attr, 0x1E);
}

// How control bytes print: the text, the cursor afterwards.
struct PrintCase {
  // Names the generated test.
  const char* name;
  std::string bytes;
  bool newline;
  std::string row5, row6, row7;  // rows 5-7 afterwards, trailing blanks removed
  int row, col;
};

class PrintBytes : public testing::TestWithParam<PrintCase> {};

TEST_P(PrintBytes, ActLikeBasicPrint) {
  const PrintCase& c = GetParam();
  Console console;
  // Starting at column 3 puts two blanks before the text on row 5; each case gives rows 5-7 and
  // where the cursor ends.
  console.Locate(5, 3);
  console.Print(c.bytes, c.newline);
  EXPECT_EQ(Row(console, 5), c.row5);
  EXPECT_EQ(Row(console, 6), c.row6);
  EXPECT_EQ(Row(console, 7), c.row7);
  EXPECT_EQ(console.row(), c.row);
  EXPECT_EQ(console.col(), c.col);
}

// CR and LF each move to column 1 of the next row and CR LF together count as one; 0x1D steps
// left, so "abc", left, blank, left erases the c and leaves the cursor on column 5; every other
// control byte, backspace and tab included, is drawn as a glyph like any high byte.
INSTANTIATE_TEST_SUITE_P(
    Controls, PrintBytes,
    testing::Values(PrintCase{"Plain", "ab", false, "  ab", "", "", 5, 5},
                    PrintCase{"NewLineGoesToColumnOne", "ab", true, "  ab", "", "", 6, 1},
                    PrintCase{"BellDrawsNothing", "a\ab", false, "  ab", "", "", 5, 5},
                    PrintCase{"ReturnStartsTheNextLine", "a\rb", false, "  a", "b", "", 6, 2},
                    PrintCase{"LineFeedStartsTheNextLine", "a\nb", false, "  a", "b", "", 6, 2},
                    PrintCase{"ReturnLineFeedIsOneLine", "a\r\nb", false, "  a", "b", "", 6, 2},
                    PrintCase{"TwoLineFeedsAreTwoLines", "a\n\nb", false, "  a", "", "b", 7, 2},
                    PrintCase{"LocalEraseString", "abc\x1d \x1d", false, "  ab", "", "", 5, 5},
                    PrintCase{"CursorLeftStopsAtColumnOne", "\x1d\x1d\x1d\x1dz", false, "z", "", "",
                              5, 2},
                    PrintCase{"OtherControlsAreGlyphs", "\x01\x08\x09\x1b\x1a", false,
                              "  \x01\x08\x09\x1b\x1a", "", "", 5, 8},
                    PrintCase{"HighBytesAreGlyphs", "\xC9\xCD\xBB\xFF", false, "  \xC9\xCD\xBB\xFF",
                              "", "", 5, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Console, EraseAtColumnEightyStaysOnTheRow) {
  Console console;
  console.Locate(5, 79);
  // Trace: a and b fill columns 79 and 80 and the cursor waits to wrap; the left step lands on
  // column 80 itself, the blank overwrites b, and the next left step leaves the cursor on column
  // 80 with no wrap to row 6.
  console.Print("ab\x1d \x1d", false);
  EXPECT_EQ(console.screen().RowText(5).substr(78), "a ");
  EXPECT_EQ(Row(console, 6), "");
  EXPECT_EQ(console.row(), 5);
  EXPECT_EQ(console.col(), 80);
}

TEST_F(DoorWindow, ClearWindowUsesTheCurrentColoursAndHomes) {
  FillWindow();
  console.Color(14, 1);
  console.Locate(10, 10);
  // ClearWindow blanks only rows 1-23 in the current colours, 0x1E, and puts the cursor at row 1
  // column 1 of the window.
  console.ClearWindow();
  for (int r : {1, 12, 23}) {
    EXPECT_EQ(Row(console, r), "");
    EXPECT_EQ(console.CellAt(r, 1).attr, 0x1E);
    EXPECT_EQ(console.CellAt(r, 80).attr, 0x1E);
  }
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.col(), 1);
  ExpectStatusLinesKept();
}

TEST_F(DoorWindow, BlinkingForegroundSetsTheBlinkBit) {
  // Foreground 20 is 16 + 4: the 16 sets the blink bit, so 0x80 | (2 << 4) | 4 = 0xA4, and fg()
  // still reports 20.
  console.Color(16 + 4, 2);
  console.ClearWindow();
  EXPECT_EQ(console.CellAt(1, 1).attr, 0xA4);
  console.Print("x", false);
  EXPECT_EQ(console.CellAt(1, 1), (Cell{'x', 0xA4}));
  EXPECT_EQ(console.fg(), 20);
}

TEST(Console, ColourOutOfRangeKeepsTheOldOne) {
  Console console;
  // Each half is checked on its own: -1 and 32 are refused as foregrounds and 9 as a background,
  // while Color(32, 5) still takes background 5.
  console.Color(12, 3);
  console.Color(-1, 9);
  EXPECT_EQ(console.fg(), 12);
  EXPECT_EQ(console.bg(), 3);
  console.Color(32, 5);
  EXPECT_EQ(console.fg(), 12);
  EXPECT_EQ(console.bg(), 5);
}

TEST(Console, WindowIsClampedAndHomesTheCursor) {
  Console console;
  console.Locate(20, 40);
  // SetWindow sends the cursor to column 1 of the window's top row; 0 and 99 clamp to 1 and 25,
  // and a bottom above the top gives a one-row window at the top.
  console.SetWindow(5, 12);
  EXPECT_EQ(console.windowTop(), 5);
  EXPECT_EQ(console.windowBottom(), 12);
  EXPECT_EQ(console.row(), 5);
  EXPECT_EQ(console.col(), 1);
  console.SetWindow(0, 99);
  EXPECT_EQ(console.windowTop(), 1);
  EXPECT_EQ(console.windowBottom(), 25);
  console.SetWindow(10, 4);
  EXPECT_EQ(console.windowTop(), 10);
  EXPECT_EQ(console.windowBottom(), 10);
}

TEST(Console, LocateIsClampedToTheScreen) {
  Console console;
  // Rows clamp to 1-25 and columns to 1-80.
  console.Locate(0, 0);
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.col(), 1);
  console.Locate(30, 81);
  EXPECT_EQ(console.row(), 25);
  EXPECT_EQ(console.col(), 80);
  console.Print("", false);  // ClearLine with column 81 prints nothing there
  EXPECT_EQ(Row(console, 25), "");
}

// Rows 1-6 hold "1".."6" in columns 1-10; a rectangle scroll moves only its own part.
struct RectCase {
  const char* name;
  int n;
  std::string expected;  // column 3 of rows 1-6
};

class ScrollRect : public testing::TestWithParam<RectCase> {};

TEST_P(ScrollRect, MovesTheRectangleOnly) {
  Console console;
  // Rows 1-6 get ten copies of their own digit; the rectangle is rows 2-5 by columns 3-8, and n >
  // 0 scrolls up, n < 0 scrolls down, 0 blanks it all.
  for (int r = 1; r <= 6; ++r) {
    console.Locate(r, 1);
    console.Print(std::string(10, static_cast<char>('0' + r)), false);
  }
  console.ScrollRect(2, 3, 5, 8, GetParam().n, 0x47);
  std::string column3;
  // Reading column 3 down the rows shows the shift; for "Up", rows 2-5 held "2345" and now hold
  // "345" and a blank.
  for (int r = 1; r <= 6; ++r) column3 += static_cast<char>(console.CellAt(r, 3).ch);
  EXPECT_EQ(column3, GetParam().expected);
  // Columns 2 and 9 lie just outside the rectangle and must keep their digits.
  for (int r = 1; r <= 6; ++r) {
    EXPECT_EQ(console.CellAt(r, 2).ch, '0' + r);
    EXPECT_EQ(console.CellAt(r, 9).ch, '0' + r);
  }
}

// In "DownThree" only row 2's content survives, moved to row 5; rows 1 and 6 never change.
INSTANTIATE_TEST_SUITE_P(Directions, ScrollRect,
                         testing::Values(RectCase{"Up", 1, "1345 6"},
                                         RectCase{"UpTwo", 2, "145  6"},
                                         RectCase{"Down", -1, "1 2346"},
                                         RectCase{"DownThree", -3, "1   26"},
                                         RectCase{"Clear", 0, "1    6"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Console, ScrollRectBlanksWithTheGivenAttribute) {
  Console console;
  // The first call blanks rows 1-12 in 0x07; the second brings a blank row in at the top of rows
  // 13-23 by columns 1-16 in 0x1F, so column 17 keeps the 0x07 blank.
  console.ScrollRect(1, 1, 12, 80, 1, 0x07);
  console.ScrollRect(13, 1, 23, 16, -1, 0x1F);
  EXPECT_EQ(console.CellAt(13, 16), (Cell{' ', 0x1F}));
  EXPECT_EQ(console.CellAt(13, 17), (Cell{' ', 0x07}));
}

TEST(Console, CellsReadBackAndRestore) {
  Console console;
  console.Locate(24, 77);
  console.Color(0, 7);
  console.Print("42", false);
  // Color(0, 7) makes the attribute 0x70; CellAt returns the glyph and attribute together, so
  // PutCell can put both back after "CH" overwrites them in other colours.
  const Cell saved[2] = {console.CellAt(24, 77), console.CellAt(24, 78)};
  EXPECT_EQ(saved[0], (Cell{'4', 0x70}));
  console.Locate(24, 77);
  console.Color(15, 4);
  console.Print("CH", false);
  console.PutCell(24, 77, saved[0]);
  console.PutCell(24, 78, saved[1]);
  EXPECT_EQ(console.screen().RowText(24).substr(76, 2), "42");
  EXPECT_EQ(console.CellAt(24, 78).attr, 0x70);
  console.PutCell(0, 1, Cell{'!', 0x07});  // off the screen: ignored
  console.PutCell(1, 81, Cell{'!', 0x07});
  EXPECT_EQ(Row(console, 1), "");
}

TEST(Console, AnsiDeviceHasItsOwnColoursAndSharesTheCursor) {
  Console console;
  console.Color(14, 0);
  // ESC[2J clears, SGR 1;31;44 gives bright red on blue, 0x1C, in the device's own colour state,
  // and ESC[5;5H moves the cursor that Print also uses.
  console.AnsiWrite("\x1b[2J\x1b[1;31;44mA\x1b[5;5H");
  EXPECT_EQ(console.CellAt(1, 1), (Cell{'A', 0x1C}));
  EXPECT_EQ(console.row(), 5);
  EXPECT_EQ(console.col(), 5);
  console.Print("B", false);
  // Print still uses the console's Color(14, 0), so 0x0E.
  EXPECT_EQ(console.CellAt(5, 5), (Cell{'B', 0x0E})) << "printing keeps its own colour";
  console.AnsiWrite("C");
  EXPECT_EQ(console.CellAt(5, 6), (Cell{'C', 0x1C})) << "the device keeps its colour too";
}

TEST(Console, AnsiDeviceScrollsTheWholeScreen) {
  Console console;
  console.SetWindow(1, 23);
  console.Locate(25, 1);
  console.Print("bottom", false);
  // An ANSI newline on row 25 scrolls the whole screen, ignoring the 1-23 window, so "bottom"
  // moves up to row 24.
  console.AnsiWrite("\x1b[25;1H\r\n");
  EXPECT_EQ(Row(console, 24), "bottom");
}

TEST(Console, EveryChangeBumpsTheVersion) {
  // Every kind of change is applied in turn to one console and must raise screen().version, even
  // those that change only state, such as Color or ShowCursor.
  const std::vector<std::pair<const char*, std::function<void(Console&)>>> changes = {
      {"Color", [](Console& c) { c.Color(3, 1); }},
      {"SetWindow", [](Console& c) { c.SetWindow(1, 23); }},
      {"ClearWindow", [](Console& c) { c.ClearWindow(); }},
      {"Locate", [](Console& c) { c.Locate(4, 4); }},
      {"ShowCursor", [](Console& c) { c.ShowCursor(false); }},
      {"Print", [](Console& c) { c.Print("x", false); }},
      {"ScrollRect", [](Console& c) { c.ScrollRect(1, 1, 5, 5, 1, 7); }},
      {"PutCell",
       [](Console& c) {
         c.PutCell(1, 1, Cell{'x', 7});
       }},
      {"AnsiWrite", [](Console& c) { c.AnsiWrite("\x1b[31mx"); }},
  };
  Console console;
  for (const auto& [name, change] : changes) {
    const uint64_t before = console.screen().version;
    change(console);
    EXPECT_GT(console.screen().version, before) << name;
  }
}

TEST(ConsoleBell, IsCountedForTheTerminalAndDrawsNothing) {
  Console console;
  console.Locate(3, 1);
  // Each BEL byte adds one to bells() and draws nothing, so only a and b move the cursor, to
  // column 3.
  console.Print(
      "a\x07"
      "b\x07",
      false);
  EXPECT_EQ(console.bells(), 2u);
  EXPECT_EQ(Row(console, 3), "ab");
  EXPECT_EQ(console.col(), 3);
}

}  // namespace
