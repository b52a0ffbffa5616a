// Many callers at once on the real program: 32 nodes of one multi-node door start together
// on a fresh data directory (so the first run's maintenance happens while the others
// wait for it), each caller a new player who plays one whole hand and leaves. Afterwards
// every caller has one whole record with the hand counted, the champions record agrees
// with the records, and the log holds one normal exit per caller.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/node_table.h"
#include "game/tournament.h"
#include "platform/clock.h"
#include "records/records.h"
#include "tests/game/caller_binary.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"
#include "vrl_lib/helpers.h"

namespace {

namespace fs = std::filesystem;
using callertest::CallerSession;

constexpr int kCallers = 32;
// How long all callers together may take before the test gives up.
constexpr double kAllowedSeconds = 300;
// Quiet time on a caller's line after which the caller looks at the board and goes on.
constexpr auto kQuiet = std::chrono::milliseconds(400);

// One pass over the board: a blank (place, or mark in the removal phase) on every cell,
// row by row, then "+" to end a removal phase. On the prompt after a hand every one of
// these keys is ignored, so a pass sent as the hand ends does nothing there.
std::string Pass() {
  std::string keys;
  for (int row = 0; row < 4; ++row) keys += std::string(" 6 6 6 6") + "2";
  return keys + "+";
}

// The player name of caller n.
std::string PlayerName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "PLAYER %02d", n);
  return name;
}

// Where a caller stands in the run.
enum class Step { kOpening, kMenu, kDealing, kPlaying, kLeaving, kClosing, kDone };

// One caller and what it has seen.
struct Caller {
  std::unique_ptr<CallerSession> session;
  Step step = Step::kOpening;
  std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
  int passes = 0;
  int status = -1;
};

// A multi-node door directory: configuration, screen library, a node table whose nodes
// use standard input/output and keep their drop files in N01/ to N32/, and nothing else.
class ManyCallers : public ::testing::Test {
 protected:
  ManyCallers() {
    const std::vector<std::string> config = {
        "The Court BBS", "Sy Sop", "Y", "LOG", "Wildcat", "DOOR.SYS", "", "",
        "Welcome",       "CWNODE", "",  "3",   "0",       "31"};
    std::string text;
    for (const std::string& line : config) text += line + "\r\n";
    dir.Write("CRTWALLS.CFG", text);
    fs::copy_file(fs::path(CW_BINARY_DIR) / "data" / "CRTWALLS.SLB", dir.path() / "CRTWALLS.SLB");

    std::string table;
    for (int n = 1; n <= kCallers; ++n) {
      char node[8];
      std::snprintf(node, sizeof node, "N%02d", n);
      config::NodeRecord record;
      record.DropDir = std::string(node) + "/";
      const platform::Bytes bytes = record.Encode();
      table.append(bytes.begin(), bytes.end());

      std::string doorSys;
      for (int line = 1; line <= 36; ++line) {
        std::string value;
        if (line == 1) value = "COM1:";
        if (line == 2) value = "38400";
        if (line == 10) value = PlayerName(n);
        if (line == 19) value = "60";
        if (line == 20) value = "GR";
        doorSys += value + "\r\n";
      }
      fs::create_directory(dir.path() / node);
      dir.Write(std::string(node) + "/DOOR.SYS", doorSys);
    }
    dir.Write(config::kNodeTableName, table);
  }

  // Reads what every caller's program sent and moves each caller on; false once all are done.
  bool Turn(std::vector<Caller>& callers) {
    std::vector<pollfd> fds;
    for (const Caller& c : callers) {
      if (c.step != Step::kDone) fds.push_back({c.session->master(), POLLIN, 0});
    }
    if (fds.empty()) return false;
    poll(fds.data(), fds.size(), 50);
    const auto now = std::chrono::steady_clock::now();
    for (Caller& c : callers) {
      if (c.step == Step::kDone) continue;
      CallerSession& s = *c.session;
      if (s.ReadWaiting()) c.lastActivity = now;
      const bool quiet = now - c.lastActivity >= kQuiet;
      const auto row = [&](int r, const char* text) {
        return s.screen.Row(r).find(text) != std::string::npos;
      };
      switch (c.step) {
        case Step::kOpening:
          if (row(23, "Press Any Key to continue")) Send(c, " ", Step::kMenu);
          break;
        case Step::kMenu:
          if (row(5, "Play the board")) Send(c, "1", Step::kDealing);
          break;
        case Step::kDealing:
          if (row(17, "end removal")) c.step = Step::kPlaying;
          break;
        case Step::kPlaying:
          if (row(17, "leave the board")) {
            Send(c, "q", Step::kLeaving);
          } else if (quiet) {
            ++c.passes;
            Send(c, Pass(), Step::kPlaying);
          }
          break;
        case Step::kLeaving:
          if (row(15, "See the scores first?")) Send(c, "n", Step::kClosing);
          break;
        case Step::kClosing:
        case Step::kDone:
          break;
      }
      if (s.Ended(c.status)) {
        s.ReadWaiting();
        c.step = Step::kDone;
      }
    }
    return true;
  }

  // Types keys for a caller and notes its next step.
  static void Send(Caller& c, const std::string& keys, Step next) {
    c.session->Type(keys);
    c.step = next;
    c.lastActivity = std::chrono::steady_clock::now();
  }

  cwtest::TempDir dir;
};

TEST_F(ManyCallers, ThirtyTwoNewPlayersAtOnceEachKeepAWholeRecord) {
  const auto start = std::chrono::steady_clock::now();
  platform::SystemClock clock;
  const int today = vrl::ParseDate(clock.Date()).day;

  std::vector<Caller> callers(kCallers);
  for (int n = 1; n <= kCallers; ++n) {
    callers[n - 1].session =
        std::make_unique<CallerSession>(dir.path(), std::vector<std::string>{},
                                        std::vector<std::string>{"CWNODE=" + std::to_string(n)});
  }
  while (Turn(callers)) {
    if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(kAllowedSeconds)) {
      break;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int passes = 0;
  for (int n = 1; n <= kCallers; ++n) {
    const Caller& c = callers[n - 1];
    EXPECT_EQ(c.step, Step::kDone)
        << "caller " << n << " stuck at step " << static_cast<int>(c.step) << "\n"
        << c.session->Dump();
    EXPECT_EQ(c.status, 0) << "caller " << n;
    passes += c.passes;
  }
  std::printf("[ figures  ] %d callers at once, %d passes over the board, %.1f s\n", kCallers,
              passes, seconds);

  // Exactly one whole record per caller, each with its one hand counted.
  const std::string file = tourtest::ReadFile(dir.path(), "CRTWALLS.DAT");
  ASSERT_EQ(file.size(), kCallers * game::PlayerRecord::kSize);
  std::vector<game::PlayerRecord> records;
  std::map<std::string, int> seen;
  for (size_t at = 0; at < file.size(); at += game::PlayerRecord::kSize) {
    records.push_back(game::DecodePlayer(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(file.data()) + at, game::PlayerRecord::kSize)));
    const game::PlayerRecord& p = records.back();
    ++seen[p.Name];
    EXPECT_EQ(p.HandsPlayed[today], 1) << p.Name;
    EXPECT_GT(p.DayScore[today], game::Currency()) << p.Name;
    EXPECT_EQ(p.MonthScore, p.DayScore[today]) << p.Name;
  }
  for (int n = 1; n <= kCallers; ++n) {
    EXPECT_EQ(seen[game::FixedText(PlayerName(n), game::PlayerRecord::kNameWidth)], 1)
        << PlayerName(n);
  }

  // The day's champion is the best day score, or the tie when several share it.
  const game::ChampionsRecord champions = tourtest::StoredChampions(dir.path());
  game::Currency best;
  std::vector<int> holders;
  for (size_t i = 0; i < records.size(); ++i) {
    const game::Currency score = records[i].DayScore[today];
    if (score > best) holders.clear(), best = score;
    if (score == best) holders.push_back(static_cast<int>(i) + 1);
  }
  EXPECT_EQ(champions.DayChampScore[today], best);
  if (holders.size() == 1) {
    EXPECT_EQ(champions.DayChampRecord[today], holders[0]);
    EXPECT_EQ(champions.DayChampName[today], records[holders[0] - 1].Name);
  } else {
    EXPECT_EQ(champions.DayChampRecord[today], 0);
    EXPECT_EQ(champions.DayChampName[today],
              game::FixedText(game::kPlayersTied, game::ChampionsRecord::kNameWidth));
  }
  game::Currency bestMonth;
  for (const game::PlayerRecord& p : records) bestMonth = std::max(bestMonth, p.MonthScore);
  EXPECT_EQ(champions.AllTimeScore, bestMonth);

  const std::string log = tourtest::ReadFile(dir.path(), "CRTWALLS.LOG");
  size_t normalExits = 0;
  for (size_t at = log.find(" Normal Exit\r\n"); at != std::string::npos;
       at = log.find(" Normal Exit\r\n", at + 1)) {
    ++normalExits;
  }
  EXPECT_EQ(normalExits, static_cast<size_t>(kCallers)) << log;
}

}  // namespace
