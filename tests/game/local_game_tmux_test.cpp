// The real crtwalls program played locally in a tmux terminal, as a sysop plays it: a data
// directory prepared by the play command's script, a crafted hand of today, the opening
// screen and picture, the main menu, one hand to its block, and the way out; then the
// record files the run left.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "game/cards.h"
#include "game/tournament.h"
#include "platform/clock.h"
#include "records/records.h"
#include "tests/game/board_door.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"
#include "vrl_lib/helpers.h"

namespace {

namespace fs = std::filesystem;
using boardtest::Code;
using boardtest::Deck;

// Longest wait for the program to show what the player expects next.
constexpr auto kPatience = std::chrono::seconds(30);

// Quotes a text for the shell.
std::string Quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// Runs a shell command and gives its standard output.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

// Row `row` (1-based) of a captured screen as code points, so columns count characters.
std::u32string RowCells(const std::string& screen, int row) {
  size_t start = 0;
  for (int r = 1; r < row && start != std::string::npos; ++r) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  std::u32string cells;
  if (start == std::string::npos) return cells;
  for (size_t i = start; i < screen.size() && screen[i] != '\n';) {
    const auto b = static_cast<unsigned char>(screen[i]);
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra && i + k < screen.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(screen[i + k]) & 0x3F);
    }
    cells += c;
    i += 1 + extra;
  }
  return cells;
}

// The characters of a captured screen from (row, col), `len` of them, blanks at both ends
// removed (ASCII only; anything else shows as "?").
std::string CellsText(const std::string& screen, int row, int col, int len) {
  const std::u32string cells = RowCells(screen, row);
  std::string text;
  for (int c = col; c < col + len; ++c) {
    const char32_t ch = c - 1 < static_cast<int>(cells.size()) ? cells[c - 1] : U' ';
    text += ch < 0x80 ? static_cast<char>(ch) : '?';
  }
  return vrl::TrimBlanks(text);
}

// A tmux server of its own, its socket in a directory of its own, with one 80 x 25 window:
// nothing of the user's tmux is touched.
class TmuxTerminal {
 public:
  TmuxTerminal() : socket_((socketDir_.path() / "tmux").string()) {}
  ~TmuxTerminal() { std::system((Tmux() + " kill-server >/dev/null 2>&1").c_str()); }
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // Starts `command` in `dir`; true when the window came up.
  bool Start(const fs::path& dir, const std::string& command) {
    return std::system((Tmux() + " new-session -d -s game -x 80 -y 25 -c " + Quoted(dir.string()) +
                        " " + Quoted(command))
                           .c_str()) == 0;
  }
  // Presses one key by its tmux name ("Space", "1", "Q").
  void Press(const std::string& key) {
    std::system((Tmux() + " send-keys -t game " + Quoted(key)).c_str());
  }
  // The window's rows as text.
  std::string Screen() { return Output(Tmux() + " capture-pane -p -t game"); }
  // Waits, polling the window, until `shown` holds for its text; false after the patience.
  bool WaitFor(const std::function<bool(const std::string&)>& shown) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      if (shown(Screen())) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      poll(nullptr, 0, 100);
    }
  }
  // Waits until the window shows `text`.
  bool WaitForText(const std::string& text) {
    return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
  // Presses a key and waits until its effect shows: the program has taken the key and waits
  // for the next one (the local keyboard drops keys typed ahead of a key wait).
  bool PressAndWait(const std::string& key, const std::function<bool(const std::string&)>& shown) {
    Press(key);
    return WaitFor(shown);
  }

 private:
  // The tmux command line for this server, without reading any tmux configuration.
  // The tmux command line for this server, without reading any tmux configuration.
  std::string Tmux() const { return "tmux -u -f /dev/null -S " + Quoted(socket_); }
  cwtest::TempDir socketDir_;  // the server's socket, gone with the test
  std::string socket_;
};

// True when tmux can be run.
bool HaveTmux() {
  return std::system("tmux -V >/dev/null 2>&1") == 0;
}

class LocalGame : public ::testing::Test {
 protected:
  LocalGame() {
    platform::SystemClock clock;
    date = clock.Date();
    today = vrl::ParseDate(date).day;
  }

  // Prepares the data directory as the play command does, then this month's tournament
  // files with today's first hand crafted: four number cards, then a king with no corner.
  void Prepare() {
    const std::string script = (fs::path(CW_SOURCE_DIR) / "scripts" / "prepare-data.sh").string();
    ASSERT_EQ(std::system(("bash " + Quoted(script) + " " + Quoted(CW_BINARY_DIR) + " " +
                           Quoted(dir.path().string()))
                              .c_str()),
              0);
    ASSERT_TRUE(fs::exists(dir.path() / "CRTWALLS.CFG"));
    ASSERT_TRUE(fs::exists(dir.path() / "CRTWALLS.ANS"));
    // Two hands a day instead of the default three, to see the setting reach the game.
    const std::string text = dir.Read("CRTWALLS.CFG");
    config::ConfigFile cfg = config::ConfigFile::Parse(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    cfg.HandsPerDay = "2";
    const platform::Bytes bytes = cfg.Serialize();
    dir.Write("CRTWALLS.CFG", std::string(bytes.begin(), bytes.end()));

    cwtest::TestDoor helper;
    helper.clock.Set(date, 12 * 3600.0);
    const vrl::DateParts parts = vrl::ParseDate(date);
    tourtest::WriteHands(dir.path(), vrl::MonthLength(parts.month, parts.year));
    tourtest::WriteChampions(dir.path(), game::NewChampionsRecord(helper.door));
    const std::vector<int> deck =
        Deck({Code(2, 'H'), Code(3, 'H'), Code(4, 'H'), Code(5, 'H'), Code(13, 'H')});
    std::string file = dir.Read("CRTWALLS.HND");
    for (int q = 1; q <= 52; ++q) {
      const size_t at = 1166 * static_cast<size_t>(today - 1) + 22 * q + 2 * 1;
      file[at] = static_cast<char>(deck[q - 1] & 0xFF);
      file[at + 1] = static_cast<char>(deck[q - 1] >> 8);
    }
    dir.Write("CRTWALLS.HND", file);
  }

  cwtest::TempDir dir;
  std::string date;
  int today = 0;
};

TEST_F(LocalGame, FromTheOpeningScreenThroughAHandToTheEnd) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  Prepare();
  const std::string program = (fs::path(CW_BINARY_DIR) / "game" / "crtwalls").string();
  ASSERT_TRUE(fs::exists(program));

  TmuxTerminal tmux;
  ASSERT_TRUE(tmux.Start(dir.path(), Quoted(program) + " LOCAL; echo CRTWALLS-EXIT-$?; sleep 120"));

  // The opening screen with the sysop's status lines.
  ASSERT_TRUE(tmux.WaitForText("Press Any Key to continue")) << tmux.Screen();
  const std::string opening = tmux.Screen();
  EXPECT_NE(opening.find("Court Walls"), std::string::npos) << opening;
  EXPECT_NE(opening.find("KeyBrd"), std::string::npos) << opening;
  EXPECT_NE(opening.find("User: [SYSOP "), std::string::npos) << opening;
  tmux.Press("Space");

  // The opening picture, then the main menu (a key cuts the picture's pause short).
  ASSERT_TRUE(tmux.WaitForText("Kings to the corners")) << tmux.Screen();
  tmux.Press("Space");
  ASSERT_TRUE(tmux.WaitForText("Play the board")) << tmux.Screen();

  // The board with the crafted hand: 2, 3, 4 and 5 of hearts go into the four corners. Each
  // key waits for its effect: the cursor mark in its cell, or the day's score grown.
  auto cursorAt = [](int cell) {
    return [cell](const std::string& s) {
      const std::u32string cells = RowCells(s, game::CursorRowOf(cell));
      const size_t col = static_cast<size_t>(game::CursorColOf(cell));
      return cells.size() >= col && cells[col - 1] == U'\u25A0';
    };
  };
  auto dayScore = [](const std::string& points) {
    return [points](const std::string& s) { return CellsText(s, 10, 18, 15) == points; };
  };
  tmux.Press("1");
  ASSERT_TRUE(tmux.WaitFor(cursorAt(1))) << tmux.Screen();
  const std::vector<std::pair<const char*, std::function<bool(const std::string&)>>> moves = {
      {"Space", dayScore("100")}, {"6", cursorAt(2)},  {"6", cursorAt(3)},  {"6", cursorAt(4)},
      {"Space", dayScore("200")}, {"2", cursorAt(8)},  {"2", cursorAt(12)}, {"2", cursorAt(16)},
      {"Space", dayScore("300")}, {"4", cursorAt(15)}, {"4", cursorAt(14)}, {"4", cursorAt(13)},
  };
  for (const auto& [key, shown] : moves) {
    ASSERT_TRUE(tmux.PressAndWait(key, shown)) << key << "\n" << tmux.Screen();
  }
  // The last one shows the king of hearts, which has no corner left: the hand is blocked.
  tmux.Press("Space");
  ASSERT_TRUE(tmux.WaitForText("BLOCKED")) << tmux.Screen();
  EXPECT_EQ(CellsText(tmux.Screen(), 10, 18, 15), "400");
  ASSERT_TRUE(tmux.WaitForText("leave the board")) << tmux.Screen();
  tmux.Press("Q");
  ASSERT_TRUE(tmux.WaitForText("See the scores first?")) << tmux.Screen();
  tmux.Press("N");
  ASSERT_TRUE(tmux.WaitForText("CRTWALLS-EXIT-0")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Closing the Court Walls Door"), std::string::npos)
      << "the last screen stays on the terminal";

  // The record files.
  const std::string stored = dir.Read("CRTWALLS.DAT");
  ASSERT_EQ(stored.size(), game::PlayerRecord::kSize);
  const game::PlayerRecord player = game::DecodePlayer(std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(stored.data()), game::PlayerRecord::kSize));
  EXPECT_EQ(vrl::TrimBlanks(player.Name), "SYSOP");
  EXPECT_EQ(player.DayScore[today].Whole(), 400);
  EXPECT_EQ(player.MonthScore.Whole(), 400);
  EXPECT_EQ(player.HandsPlayed[today], 1);
  EXPECT_EQ(player.HandsAllowed[today], 2) << "hands per day from the configuration";
  EXPECT_EQ(player.DaysPlayed, 1);
  EXPECT_EQ(player.DayOpened[today], -1);

  const game::ChampionsRecord champions = tourtest::StoredChampions(dir.path());
  EXPECT_EQ(vrl::TrimBlanks(champions.DayChampName[today]), "SYSOP");
  EXPECT_EQ(champions.DayChampScore[today].Whole(), 400);

  const std::string log = dir.Read("CRTWALLS.LOG");
  EXPECT_NE(log.find("IN: SYSOP "), std::string::npos) << log;
  EXPECT_NE(log.find(" Local Color"), std::string::npos) << log;
  EXPECT_NE(log.find("Normal Exit"), std::string::npos) << log;
  EXPECT_NE(dir.Read("CWBULL.ASC").find("SYSOP"), std::string::npos);
  EXPECT_NE(dir.Read("CWBULL.ANS").find("SYSOP"), std::string::npos);
  EXPECT_EQ(dir.Read("CRTWALLS.ERR"), "");
}

}  // namespace
