// The ANSI-BBS interpreter: bytes in, cells, cursor and colours out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen_buffer.h"

namespace {

using platform::AnsiInterpreter;
using platform::ScreenBuffer;

// Text expected at a position; with attr >= 0 every one of its cells has that attribute.
struct Expect {
  // Rows and columns are 1-based screen positions, as the cursor fields are.
  int row, col;
  std::string text;
  // The default of -1 leaves the attribute unchecked, so a case can test glyphs without fixing
  // their colours.
  int attr = -1;
};

struct AnsiCase {
  const char* name;
  std::string input;
  int row, col;  // cursor afterwards
  std::vector<Expect> cells;
  // How many BEL bytes the interpreter counted; BEL is counted and draws no cell.
  int bells = 0;
};

class AnsiTable : public testing::TestWithParam<AnsiCase> {};

// Each case writes its whole input in one Write call on a fresh screen. It then checks each
// expected run of text and, when one is given, its attribute. Last, it checks the cursor and the
// bell count, which are kept on the buffer and on the interpreter.
TEST_P(AnsiTable, DrawsCellsAndMovesTheCursor) {
  const AnsiCase& c = GetParam();
  ScreenBuffer screen;
  AnsiInterpreter ansi(screen);
  ansi.Write(c.input);
  for (const Expect& e : c.cells) {
    // RowText is a 0-based string while positions are 1-based, hence the col - 1 offset.
    EXPECT_EQ(screen.RowText(e.row).substr(e.col - 1, e.text.size()), e.text)
        << "row " << e.row << " col " << e.col;
    if (e.attr < 0) continue;
    for (size_t i = 0; i < e.text.size(); ++i) {
      EXPECT_EQ(screen.at(e.row, e.col + static_cast<int>(i)).attr, e.attr)
          << "attribute at row " << e.row << " col " << e.col + i;
    }
  }
  // The cursor lives on the ScreenBuffer, not on the interpreter.
  EXPECT_EQ(screen.row, c.row);
  EXPECT_EQ(screen.col, c.col);
  EXPECT_EQ(ansi.bells(), c.bells);
}

// A blank screen holds spaces in attribute 0x07, which is why trailing spaces and 0x07 appear in
// expectations. A write into column 80 moves the cursor on at once: "\x1b[1;79HAB" leaves it at
// 2,1, not at a pending 1,80. A cell written at 25,80, or a line feed on row 25, scrolls the
// screen up one row, so "X" ends at 24,80 and "TOP" is lost.
INSTANTIATE_TEST_SUITE_P(
    Text, AnsiTable,
    testing::Values(
        AnsiCase{"PlainText", "AB", 1, 3, {{1, 1, "AB ", 0x07}}},
        AnsiCase{"ControlCodesAreGlyphs",
                 "\x01\x09\x1a\x1f\x7f",
                 1,
                 6,
                 {{1, 1, "\x01\x09\x1a\x1f\x7f"}}},
        AnsiCase{"BellDrawsNothing", "A\aB", 1, 3, {{1, 1, "AB"}}, 1},
        AnsiCase{"BackspaceMovesLeft", "AB\bC", 1, 3, {{1, 1, "AC"}}},
        AnsiCase{"BackspaceStopsAtColumnOne", "\b\bX", 1, 2, {{1, 1, "X"}}},
        AnsiCase{"CarriageReturnAndLineFeed", "AB\r\nC", 2, 2, {{1, 1, "AB"}, {2, 1, "C "}}},
        AnsiCase{"LineFeedKeepsTheColumn", "AB\nC", 2, 4, {{2, 1, "  C"}}},
        AnsiCase{"WritingColumnEightyMovesOnAtOnce", "\x1b[1;79HAB", 2, 1, {{1, 79, "AB"}}},
        AnsiCase{"WrappedTextContinuesBelow", "\x1b[1;80HABC", 2, 3, {{1, 80, "A"}, {2, 1, "BC"}}},
        AnsiCase{
            "LastCellScrollsTheScreen", "TOP\x1b[25;80HX", 25, 1, {{1, 1, "   "}, {24, 80, "X"}}},
        AnsiCase{"LineFeedOnTheLastRowScrolls",
                 "TOP\x1b[25;1HEND\r\n",
                 25,
                 1,
                 {{1, 1, "   "}, {24, 1, "END"}, {25, 1, "   "}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing or zero parameter counts as 1, and an empty row field in "\x1b[;5f" is also 1.
// Absolute positions clamp to 1-25 and 1-80, while relative moves stop at the edge and never wrap.
// The eleven-digit count must saturate, and the test expects column 80.
INSTANTIATE_TEST_SUITE_P(
    CursorMoves, AnsiTable,
    testing::Values(AnsiCase{"PositionRowAndColumn", "\x1b[5;10HX", 5, 11, {{5, 10, "X"}}},
                    AnsiCase{"PositionDefaultsToHome", "\x1b[3;3H\x1b[HX", 1, 2, {{1, 1, "X"}}},
                    AnsiCase{"PositionWithFAndEmptyRow", "\x1b[;5fX", 1, 6, {{1, 5, "X"}}},
                    AnsiCase{"PositionRowOnly", "\x1b[7HX", 7, 2, {{7, 1, "X"}}},
                    AnsiCase{"PositionIsClamped", "\x1b[99;99H", 25, 80, {}},
                    AnsiCase{"PositionZeroIsOne", "\x1b[0;0HX", 1, 2, {{1, 1, "X"}}},
                    AnsiCase{"Up", "\x1b[10;10H\x1b[3A", 7, 10, {}},
                    AnsiCase{"UpDefaultsToOne", "\x1b[10;10H\x1b[A", 9, 10, {}},
                    AnsiCase{"UpStopsAtRowOne", "\x1b[2;4H\x1b[9A", 1, 4, {}},
                    AnsiCase{"Down", "\x1b[10;10H\x1b[2B", 12, 10, {}},
                    AnsiCase{"DownStopsAtTheLastRow", "\x1b[20;4H\x1b[99B", 25, 4, {}},
                    AnsiCase{"RightZeroCountsAsOne", "\x1b[5;5H\x1b[0C", 5, 6, {}},
                    AnsiCase{"RightNeverWraps", "\x1b[5;75H\x1b[20C", 5, 80, {}},
                    AnsiCase{"LeftNeverWraps", "\x1b[5;5H\x1b[20D", 5, 1, {}},
                    AnsiCase{
                        "SaveAndRestore", "\x1b[5;6H\x1b[s\x1b[10;10H\x1b[uX", 5, 7, {{5, 6, "X"}}},
                    AnsiCase{"HugeCountIsClamped", "\x1b[5;5H\x1b[99999999999C", 5, 80, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Attributes use the PC byte layout: foreground in bits 0-3, background in bits 4-6 and blink in
// bit 7. ANSI colour numbers map to PC order, so 44;33 gives background 1 and foreground 6, which
// is 0x16. Under 1;7;32;40 reverse swaps green and black to 0x20, and bold still adds 0x08 to the
// foreground, giving 0x28. Codes 4, 8 and 99 leave the green 0x02 untouched.
INSTANTIATE_TEST_SUITE_P(
    Colours, AnsiTable,
    testing::Values(
        AnsiCase{"AnsiRedIsPcFour", "\x1b[31mX", 1, 2, {{1, 1, "X", 0x04}}},
        AnsiCase{"BoldMakesTheForegroundBright", "\x1b[1;31mX", 1, 2, {{1, 1, "X", 0x0C}}},
        AnsiCase{"BlueBackgroundBrownText", "\x1b[44;33mX", 1, 2, {{1, 1, "X", 0x16}}},
        AnsiCase{"CyanOnMagenta", "\x1b[36;45mX", 1, 2, {{1, 1, "X", 0x53}}},
        AnsiCase{"BlinkSetsBitSeven", "\x1b[5mX", 1, 2, {{1, 1, "X", 0x87}}},
        AnsiCase{"ReverseSwapsTheColours", "\x1b[7mX", 1, 2, {{1, 1, "X", 0x70}}},
        AnsiCase{"ReverseKeepsBoldOnTheForeground", "\x1b[1;7;32;40mX", 1, 2, {{1, 1, "X", 0x28}}},
        AnsiCase{"BoldStaysAcrossColourChanges", "\x1b[1;31m\x1b[37mX", 1, 2, {{1, 1, "X", 0x0F}}},
        AnsiCase{"ZeroResetsEverything", "\x1b[1;5;7;31;44m\x1b[0mX", 1, 2, {{1, 1, "X", 0x07}}},
        AnsiCase{"EmptyParameterResets", "\x1b[1;31m\x1b[mX", 1, 2, {{1, 1, "X", 0x07}}},
        AnsiCase{"UnknownAttributesAreIgnored", "\x1b[32;4;8;99mX", 1, 2, {{1, 1, "X", 0x02}}}),
    [](const auto& info) { return std::string(info.param.name); });

// None of the erase sequences moves the cursor, except 2J, which homes it. Erased cells take the
// current colours, so after 44m the blanks are 0x17. Both "from start" forms include the cursor
// cell: 1K at column 4 blanks "ABCD", and 1J at 2;3 blanks row 1 and "CDE", keeping "F".
INSTANTIATE_TEST_SUITE_P(
    Erasing, AnsiTable,
    testing::Values(
        AnsiCase{"EraseToEndOfLineInTheCurrentColours",
                 "ABCDEFG\x1b[1;4H\x1b[44m\x1b[K",
                 1,
                 4,
                 {{1, 1, "ABC", 0x07}, {1, 4, std::string(77, ' '), 0x17}}},
        AnsiCase{"EraseToStartOfLine", "ABCDEFG\x1b[1;4H\x1b[1K", 1, 4, {{1, 1, "    EFG"}}},
        AnsiCase{"EraseWholeLine",
                 "ABCDEFG\r\nHI\x1b[1;4H\x1b[2K",
                 1,
                 4,
                 {{1, 1, "       "}, {2, 1, "HI"}}},
        AnsiCase{"ClearScreenHomesInTheCurrentColours",
                 "AB\x1b[25;1HYZ\x1b[5;5H\x1b[41m\x1b[2J",
                 1,
                 1,
                 {{1, 1, std::string(80, ' '), 0x47}, {25, 1, std::string(80, ' '), 0x47}}},
        AnsiCase{"ClearToEndOfScreen",
                 "AB\r\nCDEF\r\nGH\x1b[2;3H\x1b[J",
                 2,
                 3,
                 {{1, 1, "AB"}, {2, 1, "CD  "}, {3, 1, "  "}}},
        AnsiCase{"ClearToStartOfScreen",
                 "AB\r\nCDEF\r\nGH\x1b[2;3H\x1b[1J",
                 2,
                 3,
                 {{1, 1, "  "}, {2, 1, "   F"}, {3, 1, "GH"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Unknown or unsupported sequences are consumed without drawing. An ESC followed by a byte other
// than '[' drops both bytes. A '?' sequence is ignored even when its final letter is a known
// command. In "\x1b[!HI" the sequence ends at '!', so "HI" is drawn as text. A CR inside a
// sequence abandons it and still returns the cursor, so X overwrites A.
INSTANTIATE_TEST_SUITE_P(
    Dropped, AnsiTable,
    testing::Values(AnsiCase{"UnknownSequence", "A\x1b[5ZB", 1, 3, {{1, 1, "AB "}}},
                    AnsiCase{"EscapeAndAnyOtherByte", "A\x1bXB", 1, 3, {{1, 1, "AB "}}},
                    AnsiCase{"PrivateModes", "A\x1b[?25lB\x1b[?7h", 1, 3, {{1, 1, "AB "}}},
                    AnsiCase{"PrivateModeLettersDoNothing", "\x1b[5;5H\x1b[?1H", 5, 5, {}},
                    AnsiCase{"GraphicsQuery", "\x1b[!HI", 1, 3, {{1, 1, "HI "}}},
                    AnsiCase{"SecondEscapeStartsAgain", "A\x1b\x1b[1;5HB", 1, 6, {{1, 1, "A   B"}}},
                    AnsiCase{"ControlCutsASequenceShort", "AB\x1b[3\rX", 1, 2, {{1, 1, "XB"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The parser keeps its state between Write calls: the split "3" and "1" still form 31. Bold set in
// the first sequence is still active when Y is drawn, so both cells are 0x0C.
TEST(AnsiInterpreter, SequencesMaySpanWrites) {
  ScreenBuffer screen;
  AnsiInterpreter ansi(screen);
  ansi.Write("\x1b");
  ansi.Write("[1;3");
  ansi.Write("1mX\x1b[");
  ansi.Write("3;4HY");
  EXPECT_EQ(screen.at(1, 1), (platform::Cell{'X', 0x0C}));
  EXPECT_EQ(screen.at(3, 4), (platform::Cell{'Y', 0x0C}));
}

// 1;33 makes 0x0E, and 44 then adds background 1 to give 0x1E, stored in screen.attr. A
// cursor-only move must still raise version, even though no cell changed.
TEST(AnsiInterpreter, KeepsItsCurrentAttributeInTheBuffer) {
  ScreenBuffer screen;
  AnsiInterpreter ansi(screen);
  ansi.Write("\x1b[1;33m\x1b[44m");
  EXPECT_EQ(screen.attr, 0x1E);
  const uint64_t before = screen.version;
  ansi.Write("\x1b[H");
  EXPECT_GT(screen.version, before);
}

TEST(AnsiInterpreter, DrawsAPicture) {
  // A framed title as a picture file would hold it: clear, colours, box glyphs, CR LF.
  const std::string picture =
      "\x1b[2J\x1b[0;1;37;44m\xC9\xCD\xCD\xCD\xCD\xBB\x1b[0m\r\n"
      "\x1b[1;37;44m\xBA\x1b[33mCard\x1b[37m\xBA\x1b[0m\r\n"
      "\x1b[1;37;44m\xC8\xCD\xCD\xCD\xCD\xBC\x1b[0m\r\n"
      "\x1b[10C\x1b[31m\x03\x1b[30;47m\x06\x1b[0m\r\n";
  ScreenBuffer screen;
  AnsiInterpreter ansi(screen);
  ansi.Write(picture);
  // Column 7 of each row was never written, so the expected trailing space proves nothing was
  // drawn past the frame.
  EXPECT_EQ(screen.RowText(1).substr(0, 7), "\xC9\xCD\xCD\xCD\xCD\xBB ");
  EXPECT_EQ(screen.RowText(2).substr(0, 7),
            "\xBA"
            "Card\xBA ");
  EXPECT_EQ(screen.RowText(3).substr(0, 7), "\xC8\xCD\xCD\xCD\xCD\xBC ");
  EXPECT_EQ(screen.RowText(4).substr(0, 13), "          \x03\x06 ");
  // 0;1;37;44 gives bright white on blue, 0x1F. The never-drawn cell 1,7 keeps the default 0x07.
  EXPECT_EQ(screen.at(1, 1).attr, 0x1F);
  EXPECT_EQ(screen.at(1, 7).attr, 0x07);
  EXPECT_EQ(screen.at(2, 2).attr, 0x1E) << "bold survives a colour change";
  EXPECT_EQ(screen.at(2, 6).attr, 0x1F);
  // \x1b[10C moves from column 1 to 11, where the red glyph is 0x04 after the earlier reset. 30;47
  // then gives 0x70 at column 12.
  EXPECT_EQ(screen.at(4, 11).attr, 0x04);
  EXPECT_EQ(screen.at(4, 12).attr, 0x70);
  // The final CR LF leaves the cursor at the start of row 5.
  EXPECT_EQ(screen.row, 5);
  EXPECT_EQ(screen.col, 1);
}

// The video BIOS scroll on a rectangle: rows move inside it, all else stays.
struct ScrollCase {
  const char* name;
  // Positive n scrolls the rectangle up by n rows, negative scrolls down, and zero blanks it.
  int n;
  std::vector<std::string> rows;  // columns 2-4 of rows 1-5 afterwards
};

class BufferScroll : public testing::TestWithParam<ScrollCase> {};

// Each of the first five rows is filled with its own letter, 'a' to 'e'. Rows 2-4 and columns 2-4
// are then scrolled with fill 0x30. Columns 1 and 5 and rows 1 and 5 must keep their letters.
TEST_P(BufferScroll, MovesOnlyTheRectangle) {
  ScreenBuffer screen;
  for (int r = 1; r <= 5; ++r) {
    for (int c = 1; c <= 5; ++c) screen.at(r, c).ch = static_cast<uint8_t>('a' + r - 1);
  }
  // The arguments are top row, left column, bottom row, right column, count and fill attribute.
  screen.Scroll(2, 2, 4, 4, GetParam().n, 0x30);
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(screen.RowText(r).substr(1, 3), GetParam().rows[r - 1]) << "row " << r;
    EXPECT_EQ(screen.at(r, 1).ch, 'a' + r - 1) << "column 1 is outside";
    EXPECT_EQ(screen.at(r, 5).ch, 'a' + r - 1) << "column 5 is outside";
  }
}

// Up one moves rows c and d to rows 2 and 3 and blanks row 4. A count of zero, or one at least the
// rectangle's height in either direction, blanks all three rows.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, BufferScroll,
    testing::Values(ScrollCase{"UpOne", 1, {"aaa", "ccc", "ddd", "   ", "eee"}},
                    ScrollCase{"UpTwo", 2, {"aaa", "ddd", "   ", "   ", "eee"}},
                    ScrollCase{"DownOne", -1, {"aaa", "   ", "bbb", "ccc", "eee"}},
                    ScrollCase{"ZeroBlanksAll", 0, {"aaa", "   ", "   ", "   ", "eee"}},
                    ScrollCase{"HeightBlanksAll", 3, {"aaa", "   ", "   ", "   ", "eee"}},
                    ScrollCase{"MinusHeightBlanksAll", -7, {"aaa", "   ", "   ", "   ", "eee"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rectangle 24-30 by 79-90 is clipped to 24-25 by 79-80. Scrolling up one moves 'z' from 25,80
// to 24,80 and fills row 25 in 0x4E. Column 78 lies outside and keeps the default blank.
TEST(ScreenBuffer, ScrollFillsWithTheAttributeAndClipsToTheScreen) {
  ScreenBuffer screen;
  screen.at(25, 80).ch = 'z';
  screen.Scroll(24, 79, 30, 90, 1, 0x4E);
  EXPECT_EQ(screen.at(24, 80).ch, 'z');
  EXPECT_EQ(screen.at(25, 80), (platform::Cell{' ', 0x4E}));
  EXPECT_EQ(screen.at(25, 78), (platform::Cell{' ', 0x07}));
  screen.Scroll(5, 5, 4, 4, 1, 0x4E);  // an empty rectangle changes nothing
  EXPECT_EQ(screen.at(4, 4), (platform::Cell{' ', 0x07}));
}

}  // namespace
