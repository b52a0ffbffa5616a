// Where every shipped screen writes: each entry of screens/*.src declares its region in
// its header note ("| in: ... | out: ... | blank: ..."), and is rendered here the way its
// program shows it (the game's through ShowScreen to both screens, the configuration
// program's straight into the console cells) onto screens filled with a marker, so every
// cell it touches shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/screen_library.h"
#include "config/setup_screen.h"
#include "platform/console.h"
#include "platform/screen_buffer.h"
#include "tests/support/test_door.h"
#include "tools/screen_source.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace {

constexpr int kEntries = 95;
constexpr platform::Cell kMarker{0x01, 0x5D};  // a smiley no screen uses, in odd colours

// A block of cells, rows r1..r2 by columns c1..c2.
struct Rect {
  int r1, r2, c1, c2;
  bool Has(int r, int c) const { return r >= r1 && r <= r2 && c >= c1 && c <= c2; }
};
using Cells = std::set<std::pair<int, int>>;

// Reads "14-17/4-32" (or "14/4-32", "4-5/9") into a rectangle.
Rect ParseRect(const std::string& s) {
  auto range = [](const std::string& t, int& a, int& b) {
    size_t dash = t.find('-');
    a = std::stoi(t.substr(0, dash));
    b = dash == std::string::npos ? a : std::stoi(t.substr(dash + 1));
  };
  Rect r{};
  size_t slash = s.find('/');
  if (slash == std::string::npos) throw std::invalid_argument("no '/' in " + s);
  range(s.substr(0, slash), r.r1, r.r2);
  range(s.substr(slash + 1), r.c1, r.c2);
  return r;
}

// What a header note declares about its entry.
struct Declared {
  int number = 0;
  bool unused = false, setup = false;
  std::vector<Rect> in, out, blank;
  std::string text;
};

// Splits a header note at "|" and reads its parts.
Declared ReadNote(const slc::SourceEntry& e) {
  Declared d;
  d.number = e.number;
  d.text = e.text;
  std::stringstream note(e.note);
  std::string part;
  bool first = true;
  while (std::getline(note, part, '|')) {
    std::stringstream words(part);
    std::string word;
    words >> word;
    if (first && word == "unused") d.unused = true;
    first = false;
    if (word == "setup") d.setup = true;
    std::vector<Rect>* list = word == "in:"      ? &d.in
                              : word == "out:"   ? &d.out
                              : word == "blank:" ? &d.blank
                                                 : nullptr;
    if (!list) continue;
    for (std::string r; words >> r;) list->push_back(ParseRect(r));
  }
  return d;
}

// Reads a whole file.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The screen sources shipped with the game.
std::vector<slc::SourceFile> Sources() {
  std::vector<slc::SourceFile> files;
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(CW_SOURCE_DIR) / "screens")) {
    if (e.path().extension() == ".src") files.push_back({e.path().string(), ReadFile(e.path())});
  }
  return files;
}

// Every declared entry, by number.
const std::map<int, Declared>& AllDeclared() {
  static const std::map<int, Declared> all = [] {
    std::map<int, Declared> m;
    for (const auto& file : Sources()) {
      for (const auto& e : slc::ParseSource(file)) m[e.number] = ReadNote(e);
    }
    return m;
  }();
  return all;
}

// The library bytes compiled from the sources.
std::string Library() {
  const auto bytes = config::BuildLibrary(slc::CompileSource(Sources()));
  return std::string(bytes.begin(), bytes.end());
}

// What drawing one entry did to a screen filled with the marker.
struct Drawn {
  Cells written;                 // cells no longer holding the marker
  platform::ScreenBuffer cells;  // the screen afterwards
};

// The cells of `after` that differ from the marker.
Cells Changed(const platform::ScreenBuffer& after) {
  Cells c;
  for (int r = 1; r <= platform::kRows; ++r) {
    for (int col = 1; col <= platform::kCols; ++col) {
      if (!(after.at(r, col) == kMarker)) c.insert({r, col});
    }
  }
  return c;
}

// Fills a screen with the marker.
void Mark(platform::ScreenBuffer& s) {
  for (int r = 1; r <= platform::kRows; ++r) {
    for (int c = 1; c <= platform::kCols; ++c) s.at(r, c) = kMarker;
  }
}

// Shows a game entry with ShowScreen over marked screens, the colours left at blue on
// blue so text written before its own colours are set cannot be read. Returns what the
// caller's terminal shows and adds the local console's changed cells to `written`.
Drawn ShowGameEntry(const std::string& library, int entry, int graphicsMode) {
  cwtest::TestDoor t;
  t.dir.Write("CRTWALLS.SLB", library);
  t.door.GraphicsMode = graphicsMode;
  t.door.MidnightCutMinutes = 17;
  t.door.SysopName = "A Sysop With A Long Name Of Forty Chars.";
  t.door.BBSName = "A Board Whose Name Takes All Forty Chars";
  t.door.CommentLine = std::string(50, 'c');
  t.door.CopyrightLine = "Copyright (c) the makers of the game";
  vrl::ChangeColor(t.door, 1, 1);
  Drawn d;
  platform::AnsiInterpreter caller(d.cells);
  caller.Write(t.Sent());
  Mark(d.cells);
  for (int r = 1; r <= platform::kRows; ++r) {
    for (int c = 1; c <= platform::kCols; ++c) t.console.PutCell(r, c, kMarker);
  }
  vrl::ShowScreen(t.door, entry, false, "");
  caller.Write(t.Sent());
  d.written = Changed(d.cells);
  const Cells local = Changed(t.console.screen());
  d.written.insert(local.begin(), local.end());
  return d;
}

// Draws a configuration-program entry into a marked console from the bottom right corner
// in blue on blue, so an entry must place itself and set its colours first.
Drawn ShowSetupEntry(const std::string& library, int entry) {
  platform::Console console;
  for (int r = 1; r <= platform::kRows; ++r) {
    for (int c = 1; c <= platform::kCols; ++c) console.PutCell(r, c, kMarker);
  }
  const std::vector<uint8_t> bytes(library.begin(), library.end());
  config::DrawSetupText(console, config::ReadEntry(bytes, entry), {platform::kRows, 80, 1, 1});
  return {Changed(console.screen()), console.screen()};
}

// Cells of the game's screens that the program itself writes, which the entries shown
// with them must leave alone, whatever their notes declare.
std::vector<Rect> ProgramFields(int entry) {
  // The board screen: name, day, champion, scores, minute counters, the 16 cells, the
  // current card, the hand counters and the time warning.
  std::vector<Rect> board = {{3, 3, 11, 30},   {4, 4, 15, 29},   {7, 7, 11, 29},
                             {8, 8, 18, 32},   {10, 10, 18, 32}, {12, 12, 18, 32},
                             {18, 18, 16, 17}, {18, 18, 30, 31}, {20, 22, 21, 25},
                             {23, 23, 22, 23}, {23, 23, 27, 28}, {23, 23, 51, 69}};
  for (int row : {6, 10, 14, 18}) {
    for (int col : {44, 52, 60, 68}) board.push_back({row, row + 2, col, col + 5});
  }
  switch (entry) {
    case 27:
    case 29:
      board.push_back({20, 22, 12, 25});  // blanked for every new board
      return board;
    case 28:
    case 33:
    case 41:
    case 42:
    case 43:
    case 45:
    case 47:
    case 48:
    case 49:
    case 51:
      return board;
    case 39:
    case 40:
      board.push_back({14, 14, 11, 12});  // the number of hands left
      return board;
    case 30:  // the month, the days, the limit, the question rows, the time warning
      return {
          {6, 6, 50, 70}, {10, 15, 46, 73}, {17, 17, 45, 46}, {21, 22, 51, 80}, {23, 23, 51, 69}};
    case 26:  // champion lines, players, and the prompt row
    case 90:  // the league's: the same
      return {{3, 3, 1, 80}, {5, 5, 1, 80}, {10, 21, 1, 80}, {23, 23, 25, 80}};
    case 91:  // the league's day champions and the prompt row
      return {{5, 20, 1, 80}, {23, 23, 25, 80}};
    case 18:  // the pages and their prompts
      return {{4, 21, 1, 80}, {23, 23, 1, 80}};
    case 34:  // the shuffle's progress lines
      return {{14, 18, 1, 80}};
    case 19:
    case 20:
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
      return {{24, 25, 1, 80}};
    default:
      return {};
  }
}

// Game entries that blank an area must leave it black, like the program's own clearing.
void ExpectBlankedWhole(const Declared& d, const Drawn& drawn) {
  for (const Rect& b : d.blank) {
    for (int r = b.r1; r <= b.r2; ++r) {
      for (int c = b.c1; c <= b.c2; ++c) {
        ASSERT_TRUE(drawn.written.count({r, c}))
            << "entry " << d.number << " leaves " << r << "," << c << " of its blanked area";
        EXPECT_EQ(drawn.cells.Bg(r, c), 0) << "entry " << d.number << " at " << r << "," << c;
      }
    }
  }
}

// Every cell written lies in the declared region and outside the given fields.
void ExpectInside(const Declared& d, const Drawn& drawn, const std::vector<Rect>& fields,
                  const std::string& how) {
  for (const auto& [r, c] : drawn.written) {
    const bool in =
        std::any_of(d.in.begin(), d.in.end(), [&](const Rect& x) { return x.Has(r, c); });
    const bool out =
        std::any_of(d.out.begin(), d.out.end(), [&](const Rect& x) { return x.Has(r, c); });
    const bool field =
        std::any_of(fields.begin(), fields.end(), [&](const Rect& x) { return x.Has(r, c); });
    ASSERT_TRUE(in && !out && !field)
        << "entry " << d.number << " (" << how << ") writes " << r << "," << c;
  }
}

// Every glyph that shows something can be told from its background.
void ExpectReadable(const Declared& d, const Drawn& drawn, const std::string& how) {
  for (const auto& [r, c] : drawn.written) {
    const uint8_t ch = drawn.cells.at(r, c).ch;
    if (ch == ' ' || ch == 0 || ch == 0xFF) continue;
    ASSERT_NE(drawn.cells.Fg(r, c), drawn.cells.Bg(r, c))
        << "entry " << d.number << " (" << how << ") hides its glyph at " << r << "," << c;
  }
}

std::vector<int> Numbers(bool setup) {
  std::vector<int> n;
  for (const auto& [number, d] : AllDeclared()) {
    if (!d.unused && d.setup == setup) n.push_back(number);
  }
  return n;
}

TEST(ScreenLayout, EveryNumberUpToTheLastIsDeclaredUsedOrUnused) {
  const auto& all = AllDeclared();
  const auto entries = slc::CompileSource(Sources());
  EXPECT_EQ(entries.size(), static_cast<size_t>(kEntries));
  for (int n = 1; n <= kEntries; ++n) {
    ASSERT_TRUE(all.count(n)) << "entry " << n << " has no header";
    const Declared& d = all.at(n);
    if (d.unused) {
      EXPECT_TRUE(d.text.empty()) << "unused entry " << n << " has a text";
      EXPECT_TRUE(d.in.empty()) << "unused entry " << n;
    } else {
      EXPECT_FALSE(d.text.empty()) << "entry " << n << " is empty";
      EXPECT_FALSE(d.in.empty()) << "entry " << n << " declares no region";
    }
  }
  // The configuration program's entries are exactly 56 to 81 and its later pop-up 55.
  for (const auto& [n, d] : all) {
    if (!d.unused) {
      EXPECT_EQ(d.setup, n >= 55 && n <= 81) << "entry " << n;
    }
  }
}

TEST(ScreenLayout, GameEntriesUseNoControlGlyphsButTheSuits) {
  // Bytes below 32 other than the suits would act on some callers' terminals (bell, form
  // feed, flow control), so the game's screens show none, outside their own commands.
  for (int n : Numbers(false)) {
    const std::string& text = AllDeclared().at(n).text;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b == 0x1B) {
        const char cmd = i + 1 < text.size() ? text[i + 1] : 0;
        i += cmd == 'P' ? 3 : (cmd == 'F' || cmd == 'B' || cmd == 'J') ? 2 : 0;
        continue;
      }
      EXPECT_TRUE(b >= 32 || (b >= 3 && b <= 6))
          << "entry " << n << " byte " << int(b) << " at " << i;
    }
  }
}

class GameScreen : public ::testing::TestWithParam<int> {};

TEST_P(GameScreen, WritesOnlyItsRegionReadablyInColourAndMonochrome) {
  const Declared& d = AllDeclared().at(GetParam());
  const std::string library = Library();
  for (int mode : {1, 2}) {
    const std::string how = mode == 1 ? "colour" : "monochrome";
    const Drawn drawn = ShowGameEntry(library, d.number, mode);
    ASSERT_FALSE(drawn.written.empty()) << "entry " << d.number;
    ExpectInside(d, drawn, ProgramFields(d.number), how);
    ExpectBlankedWhole(d, drawn);
    ExpectReadable(d, drawn, how);
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedLibrary, GameScreen, ::testing::ValuesIn(Numbers(false)),
                         [](const auto& info) { return "Entry" + std::to_string(info.param); });

class SetupScreen : public ::testing::TestWithParam<int> {};

TEST_P(SetupScreen, StartsPlacedAndWritesOnlyItsRegionReadably) {
  const Declared& d = AllDeclared().at(GetParam());
  const Drawn drawn = ShowSetupEntry(Library(), d.number);
  ASSERT_FALSE(drawn.written.empty()) << "entry " << d.number;
  ExpectInside(d, drawn, {}, "setup");
  ExpectBlankedWhole(d, drawn);
  ExpectReadable(d, drawn, "setup");
  EXPECT_EQ(d.text.find('@'), std::string::npos) << "entry " << d.number << " shows an @";
}

INSTANTIATE_TEST_SUITE_P(ShippedLibrary, SetupScreen, ::testing::ValuesIn(Numbers(true)),
                         [](const auto& info) { return "Entry" + std::to_string(info.param); });

// ---- Screens shown over one another --------------------------------------------------

// The cells entry `n` writes in colour.
Cells WrittenBy(const std::string& library, int n) {
  return ShowGameEntry(library, n, 1).written;
}

// The cells both sets hold.
Cells Common(const Cells& a, const Cells& b) {
  Cells c;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(c, c.begin()));
  return c;
}

TEST(ScreenLayout, OpeningQuestionsHaveRoomOfTheirOwnAboveThePrompt) {
  const std::string lib = Library();
  const Cells opening = WrittenBy(lib, 1), cut = WrittenBy(lib, 3), colour = WrittenBy(lib, 9);
  EXPECT_TRUE(Common(opening, cut).empty());
  EXPECT_TRUE(Common(opening, colour).empty());
  EXPECT_TRUE(Common(cut, colour).empty());
  // Row 23 waits for the press-any-key prompt, from column 26.
  for (const Cells* c : {&opening, &cut, &colour}) {
    for (const auto& [r, col] : *c) EXPECT_LT(r, 23) << "column " << col;
  }
}

TEST(ScreenLayout, MenuPromptsShareOneAreaThatEachBlanksWholeAndTheMenusLeaveFree) {
  const std::string lib = Library();
  Cells area;
  for (int n : {35, 36, 37, 38}) {
    const Cells c = WrittenBy(lib, n);
    area.insert(c.begin(), c.end());
  }
  EXPECT_TRUE(area.count({11, 49}) && area.count({11, 50})) << "the day's input field";
  for (int n : {35, 36, 37, 38}) EXPECT_EQ(WrittenBy(lib, n), area) << "entry " << n;
  EXPECT_TRUE(Common(WrittenBy(lib, 25), area).empty());
  EXPECT_TRUE(Common(WrittenBy(lib, 46), area).empty());
  // A league's menus leave the same area free.
  EXPECT_TRUE(Common(WrittenBy(lib, 88), area).empty());
  EXPECT_TRUE(Common(WrittenBy(lib, 89), area).empty());
}

TEST(ScreenLayout, WonAndBlockedBannersLieWhereTheBoardLayerAndANewBoardBlank) {
  const std::string lib = Library();
  const Cells won = WrittenBy(lib, 48), blocked = WrittenBy(lib, 49);
  const Cells board = WrittenBy(lib, 33), fresh = WrittenBy(lib, 45);
  for (const Cells* banner : {&won, &blocked}) {
    for (const auto& cell : *banner) {
      EXPECT_TRUE(board.count(cell) && fresh.count(cell)) << cell.first << "," << cell.second;
      const Rect messages{14, 17, 4, 32};
      EXPECT_FALSE(messages.Has(cell.first, cell.second)) << "in the message area";
    }
  }
  // Entry 33 blanks the banner cells: none of them keeps a glyph.
  const Drawn layer = ShowGameEntry(lib, 33, 1);
  for (const auto& [r, c] : won) EXPECT_EQ(layer.cells.at(r, c).ch, ' ') << r << "," << c;
}

TEST(ScreenLayout, CalendarLeavesTheQuestionRowsToItsQuestions) {
  const std::string lib = Library();
  const Cells calendar = WrittenBy(lib, 30);
  for (int n : {31, 32}) {
    const Cells q = WrittenBy(lib, n);
    EXPECT_TRUE(Common(calendar, q).empty()) << "entry " << n;
    EXPECT_TRUE(q.count({21, 72}) && q.count({21, 73})) << "entry " << n << " and the day's field";
  }
}

TEST(ScreenLayout, NothingShowsThroughTheMessagesBeforeANewBoardOrPlacingAgain) {
  // Entry 45 keeps row 16, columns 10-27 for "Preparing Board...": the messages it can
  // follow without the area being cleared (the hand's keys, the full board) leave it blank.
  const std::string lib = Library();
  for (int n : {28, 47}) {
    const Drawn d = ShowGameEntry(lib, n, 1);
    for (int c = 10; c <= 27; ++c)
      EXPECT_EQ(d.cells.at(16, c).ch, ' ') << "entry " << n << " column " << c;
  }
}

TEST(ScreenLayout, HelpFrameAndPagesFitTogether) {
  const std::string lib = Library();
  const Cells frame = WrittenBy(lib, 18);
  for (int n = 82; n <= 87; ++n) {
    for (const auto& [r, c] : WrittenBy(lib, n)) {
      EXPECT_TRUE(r >= 4 && r <= 21) << "entry " << n << " at " << r << "," << c;
      EXPECT_FALSE(frame.count({r, c}));
    }
  }
}

// ---- The configuration program's display --------------------------------------------

// Draws `text` into a blank console from the top left in light grey on black.
platform::Console Draw(const std::string& text, config::SetupPen* end = nullptr) {
  platform::Console console;
  const config::SetupPen pen = config::DrawSetupText(console, text);
  if (end) *end = pen;
  return console;
}

TEST(SetupText, ShowsEveryByteButTheCommandsAsAGlyph) {
  config::SetupPen end;
  const platform::Console c = Draw(
      "\x1BP\x03\x05\x1B"
      "F\x0E\x1B"
      "B\x01@FN@\r\x1BQ!",
      &end);
  EXPECT_EQ(cwtest::ConsoleText(c, 3, 5, 7), std::string("@FN@\rQ!"));
  for (int col = 5; col <= 11; ++col) EXPECT_EQ(c.CellAt(3, col).attr, 0x1E) << col;
  EXPECT_EQ(end.row, 3);
  EXPECT_EQ(end.col, 12);
  EXPECT_EQ(c.row(), 1) << "the cursor stays";
  EXPECT_EQ(c.col(), 1);
}

TEST(SetupText, ColourZeroIsWrittenAsTheCharacterZeroAndBlinkIsTheHighBit) {
  const platform::Console c = Draw(
      "\x1BP\x01\x01\x1B"
      "F0\x1B"
      "B\x07"
      "a\x1B"
      "F\x14\x1B"
      "B0b");
  EXPECT_EQ(c.CellAt(1, 1).attr, 0x70);
  EXPECT_EQ(c.CellAt(1, 2).attr, 0x84) << "foreground 20 is red, blinking";
}

TEST(SetupText, SkipWritesBlanksAndTheScreenEdgeCutsText) {
  platform::Console c;
  for (int col = 1; col <= 80; ++col) c.PutCell(2, col, {'x', 0x07});
  config::SetupPen end = config::DrawSetupText(c,
                                               "\x1BP\x02\x4E"
                                               "ab\x1BJ\x02"
                                               "cdef");
  EXPECT_EQ(cwtest::ConsoleText(c, 2, 76, 5), "xxab ");
  EXPECT_EQ(c.CellAt(2, 80).ch, ' ');
  EXPECT_EQ(cwtest::ConsoleRow(c, 3), "") << "nothing wraps";
  EXPECT_EQ(end.col, 86);
}

TEST(SetupText, ACommandCutOffByTheEndIsDropped) {
  const platform::Console c = Draw(
      "\x1BP\x02\x02"
      "ab\x1BP\x05");
  EXPECT_EQ(cwtest::ConsoleText(c, 2, 2, 3), "ab ");
  EXPECT_EQ(cwtest::ConsoleRow(c, 5), "");
}

}  // namespace
