// The month's closing of the real program killed at each of its file system calls in turn.
// The door's directory holds last month's files; a run that starts there closes the month
// after the opening picture, before the main menu. Each run is killed at one call, the next run
// completes what was left, and the results and champions files must then be byte for byte those of
// an uninterrupted closing, with no file left over and none missing.
//
// The kill comes from outside: strace's fault injection (--inject=SYSCALL:signal=KILL:
// when=N) kills the program as it enters the Nth call of one system call, so the program
// runs unchanged, with no hook built in. strace counts each system call on its own, so
// every call is reached as one (call, N) pair, read from the log of an uninterrupted traced
// run. The calls are those on the door's files that change the directory or make a change
// lasting (opening and creating, writing, syncing, renaming, removing, cutting, locking,
// closing), from the program's start to the removal of the moved-aside player file, the
// closing's last step. A kill at a call that only reads, or that writes to the caller's
// terminal, leaves the directory as the kill at the next file call does. Should the count of
// terminal writes differ from run to run (a write cut short), a kill at a write lands at a
// neighbouring call: still a kill of the closing, judged the same way.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/tournament.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/records.h"
#include "tests/game/caller_binary.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"
#include "vrl_lib/door.h"
#include "vrl_lib/helpers.h"

namespace {

namespace fs = std::filesystem;
using callertest::CallerSession;

// The system calls a kill is tried at (see above).
const std::vector<std::string> kCalls = {
    "openat",    "write",  "pwrite64", "fsync",     "fdatasync", "rename", "renameat",
    "renameat2", "unlink", "unlinkat", "ftruncate", "fchmod",    "fchown", "fcntl",
    "close",     "link",   "linkat",   "mkdir",     "fallocate"};

// The call set as strace writes it.
std::string CallSet() {
  std::string set;
  for (const std::string& call : kCalls) set += (set.empty() ? "" : ",") + call;
  return set;
}

// The date text of the first day of the month before `today` (mm-dd-yyyy).
std::string LastMonth(const std::string& today) {
  const vrl::DateParts t = vrl::ParseDate(today);
  const int month = t.month == 1 ? 12 : t.month - 1;
  const int year = t.month == 1 ? t.year - 1 : t.year;
  char text[32];
  std::snprintf(text, sizeof text, "%02d-01-%04d", month, year);
  return text;
}

// The names in a directory (hidden ones included).
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Last month's door directory, kept aside and copied for every run.
class ClosingKilled : public ::testing::Test {
 protected:
  ClosingKilled() {
    const std::vector<std::string> config = {
        "The Court BBS", "Sy Sop", "Y", "LOG", "Wildcat", "DOOR.SYS", "", "",
        "Welcome",       "",       "",  "3",   "0",       "31"};
    std::string text;
    for (const std::string& line : config) text += line + "\r\n";
    original.Write("CRTWALLS.CFG", text);
    fs::copy_file(fs::path(CW_BINARY_DIR) / "data" / "CRTWALLS.SLB",
                  original.path() / "CRTWALLS.SLB");
    original.Write("DOOR.SYS", callertest::AnnLeesDoorSys());

    // Last month: three players, two who scored, a day champion and an all-time champion.
    platform::SystemClock clock;
    const std::string month = LastMonth(clock.Date());
    const vrl::DateParts m = vrl::ParseDate(month);
    cwtest::TestDoor any;
    any.clock.Set(month, 43200);
    game::ChampionsRecord champions = game::NewChampionsRecord(any.door);
    champions.LastUpdateDay = 20;
    champions.DayChampRecord[3] = 1;
    champions.DayChampName[3] = game::FixedText("ANN", game::ChampionsRecord::kNameWidth);
    champions.DayChampScore[3] = game::Currency::Points(700);
    champions.DayChampRecord[5] = 3;
    champions.DayChampName[5] = game::FixedText("CY", game::ChampionsRecord::kNameWidth);
    champions.DayChampScore[5] = game::Currency::Points(900);
    champions.AllTimeName = game::FixedText("OLD HAND", game::ChampionsRecord::kNameWidth);
    champions.AllTimeScore = game::Currency::Points(4000);
    std::vector<game::PlayerRecord> players = {
        tourtest::Player("ANN", 3000), tourtest::Player("BOB", 0), tourtest::Player("CY", 12000)};
    players[0].DaysPlayed = 4;
    players[2].DaysPlayed = 2;
    tourtest::WritePlayers(original.path(), players);
    tourtest::WriteChampions(original.path(), champions);
    tourtest::WriteHands(original.path(), vrl::MonthLength(m.month, m.year));
  }

  // A fresh copy of last month's directory.
  std::unique_ptr<cwtest::TempDir> Copy() const {
    auto dir = std::make_unique<cwtest::TempDir>();
    for (const auto& entry : fs::directory_iterator(original.path())) {
      fs::copy_file(entry.path(), dir->path() / entry.path().filename());
    }
    return dir;
  }

  // Runs the program in `dir` (through `launcher` when given) past the opening picture, after
  // which the month is closed, to the main menu, then hangs up; or until it ends on its own
  // (killed). True when the main menu came.
  static bool Run(const fs::path& dir, const std::vector<std::string>& launcher = {}) {
    CallerSession caller(dir, {}, {}, launcher);
    int status = 0;
    const auto shows = [&](int row, const char* text) {
      return caller.screen.Row(row).find(text) != std::string::npos;
    };
    caller.WaitFor([&] { return shows(23, "Press Any Key to continue") || caller.Ended(status); });
    bool menu = false;
    if (!caller.Ended(status)) {
      caller.Type(" ");
      // The new month's decks are announced with a pause a key cuts short.
      caller.WaitFor([&] {
        return shows(18, "Finished...") || shows(5, "Play the board") || caller.Ended(status);
      });
      if (shows(18, "Finished...") && !caller.Ended(status)) caller.Type(" ");
      caller.WaitFor([&] { return shows(5, "Play the board") || caller.Ended(status); });
      menu = shows(5, "Play the board");
    }
    caller.HangUp();
    caller.Finish();
    return menu;
  }

  // The files a closing is judged by.
  struct Outcome {
    std::string results, champions;
    std::set<std::string> names;
  };
  static Outcome OutcomeOf(const fs::path& dir) {
    return {tourtest::ReadFile(dir, "CRTWALLS.RES"), tourtest::ReadFile(dir, "CRTWALLS.CHP"),
            Names(dir)};
  }

  cwtest::TempDir original;
};

// One place to kill the program: the nth call of a system call.
struct KillPoint {
  std::string call;
  int n = 0;
};

// The calls of an uninterrupted traced run (a strace log) that act on the door's files, up
// to and including the removal of the moved-aside player file: calls naming a file by a
// path in the door's directory (relative paths, or under `dir`), and calls on a descriptor
// opened from such a path. Writes to the caller's terminal and the loading of the program
// change no file, so killing there shows nothing the kills at the file calls do not.
std::vector<KillPoint> FileCalls(const fs::path& trace, const fs::path& dir) {
  const auto inDirectory = [&](const std::string& path) {
    return !path.starts_with("/") || path.starts_with(dir.string());
  };
  std::vector<KillPoint> points;
  std::map<std::string, int> seen;  // invocations of each call so far
  std::set<int> doorFds;            // descriptors opened from the door's files
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    const size_t paren = line.find('(');
    if (paren == std::string::npos || line.starts_with("---") || line.starts_with("+++")) {
      continue;
    }
    const std::string call = line.substr(0, paren);
    const int n = ++seen[call];
    const size_t quote = line.find('"');
    const std::string path = quote == std::string::npos
                                 ? ""
                                 : line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
    const size_t result = line.rfind(" = ");
    const int returned = result == std::string::npos ? -1 : std::atoi(line.c_str() + result + 3);
    bool door = false;
    if (call == "openat") {
      door = inDirectory(path);
      if (door && returned >= 0) doorFds.insert(returned);
    } else if (!path.empty() && line.compare(paren + 1, 1, "\"") == 0) {
      door = inDirectory(path);  // rename, unlink: the path is the first argument
    } else if (call.starts_with("rename") || call.starts_with("unlink") ||
               call.starts_with("link")) {
      door = !path.empty() && inDirectory(path);  // the *at forms: a directory descriptor first
    } else {
      const int fd = std::atoi(line.c_str() + paren + 1);
      door = doorFds.contains(fd);
      if (call == "close") doorFds.erase(fd);
    }
    if (door) points.push_back({call, n});
    if (call.starts_with("unlink") && line.find("CRTWALLS.OLD\"") != std::string::npos) {
      return points;
    }
  }
  ADD_FAILURE() << "the traced run never removed CRTWALLS.OLD (trace in " << trace << ")";
  return {};
}

TEST_F(ClosingKilled, AtEveryFileSystemCallEndsLikeAnUninterruptedClosing) {
  ASSERT_EQ(std::system("strace -V >/dev/null 2>&1"), 0)
      << "strace is needed (scripts/deps.sh installs it)";
  const auto start = std::chrono::steady_clock::now();

  // The uninterrupted closing.
  const auto reference = Copy();
  ASSERT_TRUE(Run(reference->path()));
  const Outcome expected = OutcomeOf(reference->path());
  ASSERT_EQ(expected.champions.size(), game::ChampionsRecord::kSize);
  std::string listing;
  for (const std::string& name : expected.names) listing += name + " ";
  ASSERT_EQ(expected.results.size(), 2 * game::ResultRecord::kSize)
      << "ANN and CY scored; files: " << listing
      << "\nlog: " << tourtest::ReadFile(reference->path(), "CRTWALLS.LOG")
      << "\nerrors: " << tourtest::ReadFile(reference->path(), "CRTWALLS.ERR");
  ASSERT_FALSE(expected.names.contains("CRTWALLS.OLD"));

  // The calls of an uninterrupted traced run.
  const auto counted = Copy();
  const cwtest::TempDir traceDir;
  const fs::path trace = traceDir.path() / "calls.trace";
  ASSERT_TRUE(
      Run(counted->path(), {"strace", "-qq", "-o", trace.string(), "-e", "trace=" + CallSet()}));
  const std::vector<KillPoint> points = FileCalls(trace, counted->path());
  ASSERT_FALSE(points.empty());
  std::map<std::string, int> perCall;
  for (const KillPoint& p : points) ++perCall[p.call];
  std::string calls;
  for (const auto& [call, count] : perCall) calls += " " + call + " " + std::to_string(count);
  std::printf("[ figures  ] file system calls up to the closing's end:%s\n", calls.c_str());
  std::fflush(stdout);

  for (const KillPoint& p : points) {
    const std::string at = p.call + " " + std::to_string(p.n);
    const auto dir = Copy();
    const std::string inject = p.call + ":signal=KILL:when=" + std::to_string(p.n);
    EXPECT_FALSE(Run(dir->path(), {"strace", "-qq", "-o", "/dev/null", "-e", "trace=" + p.call,
                                   "-e", "inject=" + inject}))
        << "not killed at " << at;
    ASSERT_TRUE(Run(dir->path())) << "the run after the kill at " << at;
    const Outcome got = OutcomeOf(dir->path());
    EXPECT_EQ(got.results, expected.results) << "results after the kill at " << at;
    EXPECT_EQ(got.champions, expected.champions) << "champions after the kill at " << at;
    EXPECT_EQ(got.names, expected.names) << "files after the kill at " << at;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[ figures  ] %zu kills of the month's closing, each run again after, %.1f s\n",
              points.size(), seconds);
}

}  // namespace
