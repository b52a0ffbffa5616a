// The player file: finding the caller, opening a day, saving, and new players on two nodes.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <vector>

#include "game/tournament.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "records/records.h"
#include "tests/game/two_nodes.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"

namespace {

using game::Currency;

// Each test starts on the 15th of June with no player file. Records are 504 bytes each, and record
// n starts at byte 504 × (n − 1).
class PlayerFile : public ::testing::Test {
 protected:
  PlayerFile() {
    t.clock.Set("06-15-2026", 43200.0);  // June has 30 days
    tour = Fresh();
  }

  // A run's tournament state on the 15th, before the caller is looked up.
  static game::Tournament Fresh() {
    // Every run starts from this state, so a test that builds its own run sees the same day and
    // the same three hands a day as Play.
    game::Tournament fresh;
    fresh.TodayDay = fresh.PlayDay = 15;
    fresh.HandsPerDay = 3;
    return fresh;
  }
  // A run of `name` that finds its record and opens today.
  game::Tournament Play(const std::string& name) {
    // FindPlayer only looks the name up; OpenPlayDay then opens day 15, and it appends the record
    // when FindPlayer left the record number at 0. The order matters because OpenPlayDay relies on
    // what FindPlayer found.
    game::Tournament run = Fresh();
    t.door.UserName = name;
    game::FindPlayer(t.door, run);
    game::OpenPlayDay(t.door, run);
    return run;
  }
  // Record n of the player file as stored.
  game::PlayerRecord Stored(int n) {
    const std::string file = t.dir.Read("CRTWALLS.DAT");
    // A record past the end of the file comes back as a default record, so a missing record fails
    // the comparisons instead of reading out of bounds.
    if (file.size() < 504u * n) return {};
    const auto* data = reinterpret_cast<const uint8_t*>(file.data()) + 504 * (n - 1);
    return game::DecodePlayer(std::span<const uint8_t>(data, 504));
  }

  cwtest::TestDoor t;
  game::Tournament tour;
};

TEST_F(PlayerFile, ACallerWhoOnlyLooksAroundLeavesNoRecord) {
  t.door.UserName = "Jane Doe";
  // With no file, FindPlayer builds an unsaved record. The name is padded to 30 characters (8 + 22
  // blanks). While the record number is 0, SavePlayer has nowhere to write.
  game::FindPlayer(t.door, tour);
  EXPECT_EQ(tour.PlayerRecordNumber, 0);
  EXPECT_EQ(tour.Player.Name, "Jane Doe" + std::string(22, ' '));
  EXPECT_EQ(tour.Player.LastVisitDate, std::string(10, ' '));
  EXPECT_EQ(tour.Player.HandsAllowed[1], 3);
  EXPECT_EQ(tour.Player.HandsAllowed[31], 3);
  game::SavePlayer(t.door, tour);
  EXPECT_FALSE(t.files.Exists("CRTWALLS.DAT")) << "neither finding nor saving creates the file";
}

TEST_F(PlayerFile, ANewPlayersFirstDayAppendsTheRecord) {
  tour = Play("Jane Doe");
  EXPECT_EQ(tour.PlayerRecordNumber, 1);
  ASSERT_EQ(t.dir.Read("CRTWALLS.DAT").size(), 504u);
  const game::PlayerRecord stored = Stored(1);
  EXPECT_EQ(game::Encode(stored), game::Encode(tour.Player)) << "the file holds the record";
  EXPECT_EQ(stored.DaysPlayed, 1);
  EXPECT_EQ(stored.LastVisitDate, "06-15-2026");
  EXPECT_EQ(stored.DayOpened[15], -1);
  EXPECT_EQ(stored.DayOpened[14], 0);
  EXPECT_EQ(stored.PastDaysToday, 0);
  for (int day = 1; day <= 31; ++day) {
    EXPECT_EQ(stored.HandsAllowed[day], 3) << "past and future days alike, day " << day;
  }
  EXPECT_TRUE(tour.MayPlay);
  // Fourteen missed days are the 1st to the 14th. The fifteen days ahead are the 16th to the 30th,
  // because June has only 30 days.
  EXPECT_EQ(tour.DaysMissed, 14);
  EXPECT_EQ(tour.DaysAhead, 15);
  EXPECT_EQ(tour.BonusSoFar, Currency());
  EXPECT_EQ(t.door.RetryCount, 0);

  EXPECT_EQ(Play("John Roe").PlayerRecordNumber, 2);
  EXPECT_EQ(Play("Jane Doe").PlayerRecordNumber, 1) << "found again, not appended";
  EXPECT_EQ(t.dir.Read("CRTWALLS.DAT").size(), 1008u);
}

TEST_F(PlayerFile, NamesMatchAfterTrimmingAndFoldingCase) {
  const std::string longName = "Bartholomew Fitzgerald-Worthington III";  // 38 characters
  const struct {
    std::string stored, caller;
    bool same;
  } cases[] = {
      {"John Smith", "  JOHN SMITH  ", true},
      {"JOHN SMITH", "john smith", true},
      {"  john smith", "John Smith", true},
      {"JOHN SMITH", "JOHN  SMITH", false},
      {"JOHN SMITH", "JOHN SMITHE", false},
      {longName, longName, true},
      {longName, "  " + longName, true},
      {longName, longName.substr(0, 30), true},
      {longName.substr(0, 29) + " X", longName, false},
  };
  for (const auto& c : cases) {
    // Emptying the file before each case makes the stored name always land in record 1.
    t.dir.Write("CRTWALLS.DAT", "");
    // Names are stored cut to 30 characters. For the last case, the first 29 characters plus " X"
    // is 31 characters; cut and trimmed, it becomes the first 29 characters. That no longer equals
    // the caller's first 30.
    ASSERT_EQ(Play(c.stored).PlayerRecordNumber, 1) << c.stored;
    t.door.UserName = c.caller;
    game::Tournament run = Fresh();
    game::FindPlayer(t.door, run);
    EXPECT_EQ(run.PlayerRecordNumber, c.same ? 1 : 0) << c.stored << " / " << c.caller;
  }
}

TEST_F(PlayerFile, ACallerWithALongNameFindsTheirRecordOnEveryRun) {
  const std::string longName = "Bartholomew Fitzgerald-Worthington III";
  EXPECT_EQ(Play(longName).PlayerRecordNumber, 1);
  // The second run below must match this cut name, not the full 38 characters, or it would append
  // a second record.
  EXPECT_EQ(Stored(1).Name, longName.substr(0, 30));
  t.clock.Set("06-16-2026", 43200.0);
  game::Tournament next = Fresh();
  next.TodayDay = next.PlayDay = 16;
  t.door.UserName = longName;
  game::FindPlayer(t.door, next);
  game::OpenPlayDay(t.door, next);
  EXPECT_EQ(next.PlayerRecordNumber, 1);
  EXPECT_EQ(next.Player.DaysPlayed, 2);
  EXPECT_EQ(t.dir.Read("CRTWALLS.DAT").size(), 504u) << "no second record";
}

TEST_F(PlayerFile, SaveRewritesOnlyTheCallersRecord) {
  Play("First Player");
  tour = Play("Second Player");
  const std::string before = t.dir.Read("CRTWALLS.DAT");
  tour.Player.DayScore[15] = Currency::Points(1500);
  tour.Player.MonthScore = Currency::Points(1500);
  game::SavePlayer(t.door, tour);
  const std::string after = t.dir.Read("CRTWALLS.DAT");
  ASSERT_EQ(after.size(), 1008u);
  // Record 1's bytes are compared whole, so any write that spills outside record 2 shows up here.
  EXPECT_EQ(after.substr(0, 504), before.substr(0, 504));
  EXPECT_EQ(Stored(2).MonthScore, Currency::Points(1500));
  EXPECT_EQ(t.door.RetryCount, 0);
}

TEST_F(PlayerFile, ADayOpenedBeforeDecidesMayPlayWithoutWriting) {
  const struct {
    const char* what;
    int16_t played, allowed;
    const char* lastVisit;
    bool mayPlay;
    int16_t pastDaysToday;
    const char* visitAfter;
  } cases[] = {
      {"hands left the same date", 1, 3, "06-15-2026", true, 2, "06-15-2026"},
      // Opened yesterday as a day ahead: today's first run starts today's count afresh.
      {"hands left, a new date", 1, 3, "06-14-2026", true, 0, "06-15-2026"},
      {"hands used up the same date", 3, 3, "06-15-2026", false, 2, "06-15-2026"},
      {"hands used up, a new date", 3, 3, "06-14-2026", false, 0, "06-15-2026"},
      {"won hands left", 4, 5, "06-15-2026", true, 2, "06-15-2026"},
  };
  for (const auto& c : cases) {
    t.dir.Write("CRTWALLS.DAT", "");
    // Play has already opened day 15. The OpenPlayDay call below therefore takes the path for a
    // day opened before, which only decides MayPlay and touches the counts in memory.
    tour = Play("Jane Doe");
    tour.Player.HandsPlayed[15] = c.played;
    tour.Player.HandsAllowed[15] = c.allowed;
    // When the last visit is a different date, PastDaysToday goes back to 0 and the visit date
    // moves to today. On the same date both stay as they were.
    tour.Player.LastVisitDate = c.lastVisit;
    tour.Player.PastDaysToday = 2;
    tour.Player.HandsWon = 9;  // shows whether the record is written
    const std::string before = t.dir.Read("CRTWALLS.DAT");
    // MayPlay follows played < allowed. In the last case, 4 < 5 is allowed even though it is above
    // the three hands a day.
    game::OpenPlayDay(t.door, tour);
    EXPECT_EQ(tour.MayPlay, c.mayPlay) << c.what;
    EXPECT_EQ(tour.Player.PastDaysToday, c.pastDaysToday) << c.what;
    EXPECT_EQ(tour.Player.LastVisitDate, c.visitAfter) << c.what;
    EXPECT_EQ(tour.Player.DaysPlayed, 1) << c.what;
    EXPECT_EQ(t.dir.Read("CRTWALLS.DAT"), before) << c.what << ": nothing written";
  }
}

TEST_F(PlayerFile, CountsMissedDaysAndDaysAhead) {
  tour = Play("Jane Doe");
  // Day 15 is already marked by Play. With days 1, 5, 20 and 30 added, each counts as opened,
  // since -1 marks an opened day.
  for (int day : {1, 5, 20, 30}) tour.Player.DayOpened[day] = -1;
  tour.Player.DayOpened[31] = 0;  // June has no 31st
  game::OpenPlayDay(t.door, tour);
  EXPECT_EQ(tour.DaysMissed, 12) << "days 1-15 less 1, 5 and 15";
  EXPECT_EQ(tour.DaysAhead, 13) << "days 16-30 less 20 and 30";
}

TEST_F(PlayerFile, BonusSoFarCountsTheDaysTheCallerHolds) {
  tour.Champions = game::NewChampionsRecord(t.door);
  // This is set before Jane's record exists. The record number 1 matches because OpenPlayDay
  // appends her as the file's first record.
  auto hold = [&](int day, int16_t record, const char* name) {
    tour.Champions.DayChampRecord[day] = record;
    tour.Champions.DayChampName[day] = name;
    tour.Champions.DayChampScore[day] = Currency::Points(800);
  };
  hold(3, 1, "JANE DOE");
  hold(7, 1, "JANE DOE");
  hold(9, 0, "Player's Tied");
  hold(10, 2, "JOHN ROE");
  t.door.UserName = "Jane Doe";
  game::FindPlayer(t.door, tour);
  game::OpenPlayDay(t.door, tour);
  ASSERT_EQ(tour.PlayerRecordNumber, 1);
  // Jane holds days 3 and 7, at 5,000 each. Day 9 is tied and day 10 belongs to record 2, so
  // neither counts toward her 10,000.
  EXPECT_EQ(tour.BonusSoFar, Currency::Points(10000));
  EXPECT_EQ(game::ChampionBonus(tour.Champions, 2), Currency::Points(5000));
  EXPECT_EQ(game::ChampionBonus(tour.Champions, 0), Currency()) << "a tied day is nobody's";
}

TEST_F(PlayerFile, ANewPlayerIsAppendedUnderTheExclusiveLock) {
  // Another node reading the file (a shared lock) holds the append back: it goes to the
  // error trap, which tries again once that node has closed the file.
  t.door.MultiNode = true;
  Play("First Player");
  // The shared lock lets FindPlayer read. The append in OpenPlayDay needs the exclusive lock, so
  // it fails with permission denied while this reader is open.
  auto reader = std::make_unique<platform::RecordFile>(
      t.files, "CRTWALLS.DAT", 504, platform::RecordFile::Mode::kRead, platform::Lock::kShared);
  std::vector<int> trapped;
  // Releasing the reader and returning makes the door retry the append. Any other error, or a
  // second denial after the reader is gone, is thrown again and ends the test.
  t.door.hooks.errorTrap = [&](const platform::RunError& e) {
    trapped.push_back(e.number());
    if (e.number() != platform::kPermissionDenied || !reader) throw e;
    reader.reset();
  };
  game::Tournament run = Fresh();
  t.door.UserName = "Second Player";
  game::FindPlayer(t.door, run);
  EXPECT_TRUE(trapped.empty()) << "finding shares the file with readers";
  game::OpenPlayDay(t.door, run);
  EXPECT_EQ(trapped, std::vector<int>{platform::kPermissionDenied});
  EXPECT_EQ(run.PlayerRecordNumber, 2);
  // The trap resolved the denial, so no retry is counted.
  EXPECT_EQ(t.door.RetryCount, 0);
}

TEST_F(PlayerFile, ARecordAnotherNodeStoredMeanwhileIsTakenNotDuplicated) {
  t.door.UserName = "Jane Doe";
  game::FindPlayer(t.door, tour);
  ASSERT_EQ(tour.PlayerRecordNumber, 0);

  // The same caller on another node opens the day first.
  cwtest::TestDoor other;
  other.files = platform::Files(t.dir.path());
  other.clock.Set("06-15-2026", 43200.0);
  other.door.UserName = "JANE DOE";
  game::Tournament elsewhere = Fresh();
  game::FindPlayer(other.door, elsewhere);
  game::OpenPlayDay(other.door, elsewhere);
  ASSERT_EQ(elsewhere.PlayerRecordNumber, 1);

  // This run found no record earlier, but OpenPlayDay looks the name up again before appending. It
  // takes the other node's record 1, and since day 15 is already open there, it does not count the
  // day twice.
  game::OpenPlayDay(t.door, tour);
  EXPECT_EQ(tour.PlayerRecordNumber, 1);
  EXPECT_EQ(tour.Player.DaysPlayed, 1) << "the day is not counted twice";
  EXPECT_TRUE(tour.MayPlay);
  EXPECT_EQ(t.dir.Read("CRTWALLS.DAT").size(), 504u);
}

TEST_F(PlayerFile, TwoNodesAppendingNewPlayersTakeDistinctRecords) {
  constexpr int kEach = 50;
  t.door.MultiNode = true;
  // Each node waits for locked files instead of going to the error trap. That way, every append
  // that meets the other node's lock eventually goes through.
  cwtest::RetryLockedFiles(t.door);
  auto node = [&](const char* prefix) {
    // The prefix is copied into the inner lambda, because the outer lambda's parameter is gone by
    // the time RunOnTwoNodes calls it.
    return [&, prefix] {
      for (int i = 0; i < kEach; ++i) {
        game::Tournament run = Fresh();
        t.door.UserName = std::string(prefix) + std::to_string(i);
        game::FindPlayer(t.door, run);
        game::OpenPlayDay(t.door, run);
        if (run.PlayerRecordNumber < 1) throw std::runtime_error("no record number");
      }
    };
  };
  ASSERT_TRUE(cwtest::RunOnTwoNodes(node("NODE ONE PLAYER "), node("NODE TWO PLAYER ")));
  // One hundred records of 504 bytes means no append overwrote or skipped a slot. The name set
  // below shows that no player took another's record.
  ASSERT_EQ(t.dir.Read("CRTWALLS.DAT").size(), 504u * 2 * kEach);
  std::set<std::string> names;
  for (int n = 1; n <= 2 * kEach; ++n) names.insert(game::NameKey(Stored(n).Name));
  EXPECT_EQ(names.size(), 2u * kEach) << "every player kept a record of their own";
}

}  // namespace

TEST_F(PlayerFile, NoNameMatchesAVacantRecordAndARemovedPlayerStartsAgainAsNew) {
  // Record 1 was BOB's until the sysop removed him; ANN is record 2.
  tourtest::WritePlayers(t.dir.path(), {game::VacantRecord(), tourtest::Player("ANN", 700)});
  game::Tournament blank = Fresh();
  t.door.UserName = "   ";
  // A name of blanks trims to nothing. A vacant record must not match it, or an anonymous caller
  // would take over the vacant slot.
  game::FindPlayer(t.door, blank);
  EXPECT_EQ(blank.PlayerRecordNumber, 0) << "a blank name does not find the vacant record";

  tour = Play("Bob");
  EXPECT_EQ(tour.PlayerRecordNumber, 3) << "appended as a new player";
  EXPECT_EQ(tour.Player.MonthScore, Currency());
  EXPECT_TRUE(game::IsVacant(Stored(1))) << "the vacant record keeps its place";
  EXPECT_EQ(Play("ann").PlayerRecordNumber, 2);
}
