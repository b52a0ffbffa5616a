// The champions file: the first record, the day champion's update and its atomicity.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>

#include "game/tournament.h"
#include "records/records.h"
#include "tests/game/two_nodes.h"
#include "tests/support/test_door.h"
#include "vrl_lib/closing.h"
#include "vrl_lib/helpers.h"

namespace {

using game::Currency;

TEST(NewChampionsRecord, SetsUpTheTournamentOnTheDayOfTheFirstRun) {
  // The names come back space-padded to 30 characters. The last-month date is the first of the
  // current month, and LastUpdateDay is today's day of the month.
  cwtest::TestDoor t;
  t.clock.Set("03-17-2026", 43200.0);
  const game::ChampionsRecord c = game::NewChampionsRecord(t.door);
  EXPECT_EQ(c.LastMonthName, "No Champ" + std::string(22, ' '));
  EXPECT_EQ(c.LastMonthScore, Currency());
  EXPECT_EQ(c.LastMonthDate, "03-01-2026");
  EXPECT_EQ(c.AllTimeName, "Nobody" + std::string(24, ' '));
  EXPECT_EQ(c.AllTimeScore, Currency());
  EXPECT_EQ(c.AllTimeDate, "03-17-2026");
  EXPECT_EQ(c.CreatedDayNumber, vrl::DayNumber(t.door));
  EXPECT_EQ(c.LastUpdateDay, 17);
  for (int day = 1; day <= 31; ++day) {
    EXPECT_EQ(c.DayChampRecord[day], 0) << day;
    EXPECT_EQ(c.DayChampName[day], "Nobody Yet" + std::string(20, ' ')) << day;
    EXPECT_EQ(c.DayChampScore[day], Currency()) << day;
  }
}

class DayChampion : public ::testing::Test {
 protected:
  DayChampion() {
    // The file starts as a fresh record for 5 June, and both days are set to 5, so each update in
    // these tests lands on day 5's entry.
    t.clock.Set("06-05-2026", 43200.0);
    game::WriteChampions(t.door, game::NewChampionsRecord(t.door));
    tour.TodayDay = tour.PlayDay = 5;
  }
  // Sets the champion of day 5 in the file.
  void Holds(int16_t record, const std::string& name, int64_t points) {
    // Read, change, write, so the rest of the record stays as the previous step left it.
    game::ChampionsRecord c = game::ReadChampions(t.door);
    c.DayChampRecord[5] = record;
    c.DayChampName[5] = game::FixedText(name, 30);
    c.DayChampScore[5] = Currency::Points(points);
    game::WriteChampions(t.door, c);
  }
  // The caller (record `number`) leaves a hand of day 5 with `points` for the day.
  void Leaves(int number, const std::string& name, int64_t points) {
    tour.PlayerRecordNumber = number;
    tour.Player.Name = game::FixedText(name, 30);
    tour.Player.DayScore[5] = Currency::Points(points);
    game::UpdateDayChampion(t.door, tour);
  }
  // The record in the file.
  game::ChampionsRecord Stored() {
    const std::string file = t.dir.Read("CRTWALLS.CHP");
    return game::DecodeChampions(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
  }

  cwtest::TestDoor t;
  game::Tournament tour;
};

TEST_F(DayChampion, DecidesTheDayFromTheBestScore) {
  const struct {
    const char* what;
    int16_t holder;
    const char* holderName;
    int64_t best;
    int caller;
    int64_t score;
    int16_t record;
    const char* name;
    int64_t kept;
  } cases[] = {
      {"a first score wins the day", 0, "Nobody Yet", 0, 3, 700, 3, "JANE DOE", 700},
      {"nothing scored leaves nobody", 0, "Nobody Yet", 0, 3, 0, 0, "Nobody Yet", 0},
      {"a better score takes the day", 2, "JOHN ROE", 900, 3, 1200, 3, "JANE DOE", 1200},
      {"a lower score changes nothing", 2, "JOHN ROE", 900, 3, 600, 2, "JOHN ROE", 900},
      {"another's equal score is a tie", 2, "JOHN ROE", 900, 3, 900, 0, "Player's Tied", 900},
      {"the holder keeps the day", 3, "JANE DOE", 900, 3, 900, 3, "JANE DOE", 900},
      {"a tie matched stays a tie", 0, "Player's Tied", 900, 3, 900, 0, "Player's Tied", 900},
      {"a tie beaten has a champion", 0, "Player's Tied", 900, 3, 1000, 3, "JANE DOE", 1000},
  };
  for (const auto& c : cases) {
    // Each case sets day 5 afresh, so no case inherits the outcome of the one before.
    Holds(c.holder, c.holderName, c.best);
    Leaves(c.caller, "JANE DOE", c.score);
    const game::ChampionsRecord stored = Stored();
    EXPECT_EQ(stored.DayChampRecord[5], c.record) << c.what;
    EXPECT_EQ(stored.DayChampName[5], game::FixedText(c.name, 30)) << c.what;
    EXPECT_EQ(stored.DayChampScore[5], Currency::Points(c.kept)) << c.what;
    EXPECT_EQ(game::Encode(tour.Champions), game::Encode(stored))
        << c.what << ": the record in memory is the one in the file";
    // RetryCount is never reset, so this checks that no update in any case needed a retry.
    EXPECT_EQ(t.door.RetryCount, 0);
  }
}

TEST_F(DayChampion, TwoPlayersWithTheSameBestShareNoBonus) {
  Leaves(1, "JANE DOE", 900);
  // The second 900 comes from another record, so the day becomes a tie held by record 0, and
  // neither player gets a bonus. When record 2 later reaches 1000 it takes the day and earns 5000
  // points.
  Leaves(2, "JOHN ROE", 900);
  EXPECT_EQ(game::ChampionBonus(tour.Champions, 1), Currency());
  EXPECT_EQ(game::ChampionBonus(tour.Champions, 2), Currency());
  Leaves(2, "JOHN ROE", 1000);
  EXPECT_EQ(game::ChampionBonus(tour.Champions, 2), Currency::Points(5000));
}

TEST_F(DayChampion, ARecordNumberTheEntryCannotHoldIsNeverStoredCut) {
  // 65537 cut to 16 bits is record 1, 32768 a negative number: neither may name the day.
  for (const int number : {65537, 32768, 98305}) {
    Holds(0, "Nobody Yet", 0);
    // The month score of 900 beats the all-time score of 0, so the all-time name still changes
    // while the day's entry is left alone.
    tour.Player.MonthScore = Currency::Points(900);
    Leaves(number, "FAR DOWN", 900);
    EXPECT_EQ(Stored().DayChampRecord[5], 0) << number;
    EXPECT_EQ(Stored().DayChampName[5], game::FixedText("Nobody Yet", 30)) << number;
    EXPECT_EQ(Stored().AllTimeName, game::FixedText("FAR DOWN", 30)) << "the month still counts";
    Holds(2, "JOHN ROE", 900);
    Leaves(number, "FAR DOWN", 900);
    EXPECT_EQ(Stored().DayChampRecord[5], 2) << number << ": an equal score makes no tie";
    EXPECT_EQ(game::ChampionBonus(Stored(), number), Currency());
  }
  // The largest record number the entry holds still wins its day.
  Holds(0, "Nobody Yet", 0);
  // 32767 is the largest value a signed 16-bit entry can hold.
  Leaves(32767, "LAST FIT", 900);
  EXPECT_EQ(Stored().DayChampRecord[5], 32767);
  EXPECT_EQ(game::ChampionBonus(Stored(), 32767), Currency::Points(5000));
  // The bonus compares the full record number, so a number that would cut down to 32767 earns
  // nothing.
  EXPECT_EQ(game::ChampionBonus(Stored(), 32767 + 65536), Currency());
}

TEST_F(DayChampion, TheAllTimeChampionNeedsAStrictlyGreaterMonth) {
  tour.Player.MonthScore = Currency::Points(4000);
  Leaves(1, "JANE DOE", 0);
  EXPECT_EQ(Stored().AllTimeName, game::FixedText("JANE DOE", 30));
  EXPECT_EQ(Stored().AllTimeScore, Currency::Points(4000));
  EXPECT_EQ(Stored().AllTimeDate, "06-05-2026");

  // A new date lets the all-time date show which update last wrote it.
  t.clock.Set("06-06-2026", 43200.0);
  Leaves(2, "JOHN ROE", 0);  // the same month score
  EXPECT_EQ(Stored().AllTimeName, game::FixedText("JANE DOE", 30));
  EXPECT_EQ(Stored().AllTimeDate, "06-05-2026");

  // One raw unit above 4000 points is the smallest strictly greater month score.
  tour.Player.MonthScore = Currency::FromRaw(Currency::Points(4000).raw() + 1);
  Leaves(2, "JOHN ROE", 0);
  EXPECT_EQ(Stored().AllTimeName, game::FixedText("JOHN ROE", 30));
  EXPECT_EQ(Stored().AllTimeDate, "06-06-2026");
}

TEST_F(DayChampion, NeverWritesOverAFileWithoutAWholeRecord) {
  vrl::InstallErrorTrap(t.door);
  t.door.ErrorStage = 0;
  // The stored files are empty, 9 bytes, and one byte short of a record. Each is too short to
  // decode, so the update must leave it untouched and report it.
  for (const std::string& stored : {std::string(), std::string("cut short"),
                                    std::string(game::ChampionsRecord::kSize - 1, 'x')}) {
    SCOPED_TRACE(stored.size());
    t.dir.Write("CRTWALLS.CHP", stored);
    std::filesystem::remove(t.dir.path() / "CRTWALLS.ERR");
    tour.ChampionDue = true;
    Leaves(1, "JANE DOE", 700);  // the run goes on
    EXPECT_EQ(t.dir.Read("CRTWALLS.CHP"), stored) << "left for the next start's repair";
    EXPECT_FALSE(tour.ChampionDue);
    const std::string err = t.dir.Read("CRTWALLS.ERR");
    EXPECT_NE(err.find("Last Precedure Was: UpdateDayChampion\r\nReason: champions file "
                       "CRTWALLS.CHP holds no whole record (" +
                       std::to_string(stored.size()) + " bytes); day 5's champion was not written"),
              std::string::npos)
        << err;
    // No second "ERROR" anywhere in the file means the failure was reported exactly once.
    EXPECT_EQ(err.find("ERROR", err.find("ERROR") + 1), std::string::npos) << "one entry";
  }
  // A file that is not there is not made: only the maintenance sets one up.
  std::filesystem::remove(t.dir.path() / "CRTWALLS.CHP");
  Leaves(1, "JANE DOE", 700);
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "CRTWALLS.CHP"));
}

TEST_F(DayChampion, CrownsNobodyInAMonthAnotherNodeHasOpenedSince) {
  // The run's own record stays June's, with last-month date 06-01-2026, while the file on disk is
  // replaced by the July record another node made on 1 July.
  tour.Champions = game::NewChampionsRecord(t.door);  // the run started in June
  t.clock.Set("07-01-2026", 60.0);
  game::ChampionsRecord july = game::NewChampionsRecord(t.door);  // another node's start
  game::WriteChampions(t.door, july);
  const std::string before = t.dir.Read("CRTWALLS.CHP");
  tour.PlayDay = 30;
  tour.PlayerRecordNumber = 1;
  tour.Player.Name = game::FixedText("JUNE CALLER", 30);
  tour.Player.DayScore[30] = Currency::Points(900);
  tour.Player.MonthScore = Currency::Points(900);
  game::UpdateDayChampion(t.door, tour);
  EXPECT_EQ(t.dir.Read("CRTWALLS.CHP"), before) << "July's day 30 stays Nobody Yet";
  EXPECT_EQ(tour.Champions.LastMonthDate, "06-01-2026") << "the run keeps its own month";
  ASSERT_EQ(t.door.LogNotes.size(), 1u);
  EXPECT_EQ(t.door.LogNotes[0],
            "Day 30's champion left out: another node closed the month meanwhile");
}

TEST_F(DayChampion, TwoNodesUpdatingAtOnceLoseNoUpdate) {
  // Each node raises its own days again and again; a read-compare-write that another node's
  // write could interleave would put back a stale day.
  constexpr int kRounds = 150;
  // Both nodes share one door and its files, and a write that finds a file locked is retried.
  t.door.MultiNode = true;
  cwtest::RetryLockedFiles(t.door);
  auto node = [&](int record, int firstDay) {
    // The inner lambda copies record and firstDay because it runs after node's arguments are gone,
    // while t and kRounds are taken by reference.
    return [&, record, firstDay] {
      game::Tournament run;
      run.PlayerRecordNumber = record;
      run.Player.Name = "NODE " + std::to_string(record);
      for (int i = 1; i <= kRounds; ++i) {
        // Node 1 cycles through days 1 to 15 and node 2 through days 16 to 30, so the two nodes
        // never touch each other's days. Scores only rise, so each day's last round is its best.
        run.PlayDay = firstDay + i % 15;
        run.Player.DayScore[run.PlayDay] = Currency::Points(100 * i);
        run.Player.MonthScore = Currency::Points(100 * i + record);
        game::UpdateDayChampion(t.door, run);
      }
    };
  };
  ASSERT_TRUE(cwtest::RunOnTwoNodes(node(1, 1), node(2, 16)));
  const game::ChampionsRecord c = Stored();
  for (int day = 1; day <= 30; ++day) {
    const int record = day <= 15 ? 1 : 2;
    const int offset = day - (record == 1 ? 1 : 16);     // i % 15 of the rounds on this day
    // For example, day 2 has offset 1, and 150 - (149 % 15) = 136 is the last round with 136 % 15
    // == 1, so it should hold 13600 points.
    const int last = kRounds - (kRounds - offset) % 15;  // the last of those rounds
    EXPECT_EQ(c.DayChampRecord[day], record) << day;
    EXPECT_EQ(c.DayChampScore[day], Currency::Points(100 * last)) << day;
  }
  // The best month score is node 2's last round: 100 × 150 + 2 = 15002 points, which beats node
  // 1's 15001.
  EXPECT_EQ(c.AllTimeScore, Currency::Points(100 * kRounds + 2));
  EXPECT_EQ(c.AllTimeName, game::FixedText("NODE 2", 30));
}

}  // namespace
