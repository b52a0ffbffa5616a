// Day maintenance: the first run, new days, damaged hands files, the closing of a month,
// a closing stopped at any step and finished by the next start, and nodes that start at
// the same time.
#include "game/maintenance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "game/tournament.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "tests/game/two_nodes.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"
#include "vrl_lib/closing.h"

namespace {

using game::Currency;
using game::RolloverStep;
using tourtest::ReadFile;

// Drives the day maintenance through a fixture that sets a test door's virtual clock to noon of a
// given date, runs DayMaintenance on a fresh Tournament and gathers all the output sent to the
// caller, even when the run throws. A probe called at each RolloverStep lets a test throw Killed,
// exit the process or save a record in the middle of a closing. A later Start on the same
// directory must then finish the closing exactly as CloseMonth predicts, checked byte for byte
// through game::Encode. The multi-node cases hold the lock file exclusively, drive the virtual
// clock with timed callbacks, and coordinate two doors over one directory through pipes.
constexpr const char* kLock = "CRTWALLS.TMP";
// A run killed right after its commit leaves this file behind, and ExpectMayClosed requires it
// gone once a closing is complete.
constexpr const char* kClosing = "CRTWALLS.OLD";

// A champions record of the month of `lastMonthDate`, last maintained on `lastUpdateDay`.
game::ChampionsRecord MonthRecord(const std::string& lastMonthDate, int lastUpdateDay) {
  // A throwaway door whose clock reads noon of lastMonthDate, so whatever NewChampionsRecord takes
  // from the door's clock comes from that date before the two fields are overwritten.
  cwtest::TestDoor any;
  any.clock.Set(lastMonthDate, 43200);
  game::ChampionsRecord c = game::NewChampionsRecord(any.door);
  c.LastMonthDate = lastMonthDate;
  c.LastUpdateDay = static_cast<int16_t>(lastUpdateDay);
  return c;
}

// May's tournament as the first start in June finds it: three players, two of whom
// scored, the first holding days 3 and 17, day 9 tied.
struct MayTournament {
  // Record numbers are 1-based positions in this vector: DayChampRecord value 1 is ANN and 3 is
  // CY, as the results below confirm.
  std::vector<game::PlayerRecord> players;
  game::ChampionsRecord champions;

  // Builds May's records.
  MayTournament() {
    // BOB's zero score keeps him out of the results. CY's 12000 plus one day's bonus of 5000 makes
    // 17000, the month's best against ANN's 3000 plus 10000.
    players = {tourtest::Player("ANN", 3000), tourtest::Player("BOB", 0),
               tourtest::Player("CY", 12000)};
    players[0].DaysPlayed = 4;
    players[0].HandsWon = 1;
    players[2].DaysPlayed = 2;
    champions = MonthRecord("05-01-2026", 30);
    // Days 3 and 17 go to record 1 (ANN) and day 5 to record 3 (CY). Day 9 holds record 0 with the
    // tied name, which earns no one a bonus.
    champions.DayChampRecord[3] = 1;
    champions.DayChampRecord[17] = 1;
    champions.DayChampRecord[5] = 3;
    champions.DayChampRecord[9] = 0;
    champions.DayChampName[9] = game::FixedText(game::kPlayersTied, 30);
    champions.DayChampScore[9] = Currency::Points(700);
    // An all-time best of 16000 is below CY's 17000, so a closing replaces it unless a test raises
    // it.
    champions.AllTimeName = game::FixedText("OLD HAND", 30);
    champions.AllTimeScore = Currency::Points(16000);
  }
  // Writes May's files into `dir`.
  void Write(const std::filesystem::path& dir) const {
    tourtest::WritePlayers(dir, players);
    tourtest::WriteChampions(dir, champions);
    // Hands for 31 days, the length of May, the month this record belongs to.
    tourtest::WriteHands(dir, 31);
  }
  // What closing May on the 1st of June must give.
  game::MonthClose Closed() const { return game::CloseMonth(champions, players, "06-01-2026"); }
};

// The bytes of a champions record, for comparing whole records.
platform::Bytes Bytes(const game::ChampionsRecord& c) {
  // Comparing whole encoded records catches a difference in any field, not just the fields a test
  // names.
  return game::Encode(c);
}

// Each test starts from a temporary data directory holding only the token library, so every other
// file is there only because a test wrote it or a run made it.
class Maintenance : public ::testing::Test {
 protected:
  // A door with the test library and no tournament files yet.
  Maintenance() { tourtest::WriteTokenLibrary(t.dir); }

  // Starts a run on `date` (noon) and runs the maintenance.
  void Start(const std::string& date, const game::RolloverProbe& probe = {}) {
    // A fresh Tournament keeps a previous Start's fields from reaching this run.
    t.clock.Set(date, 43200);
    tour = game::Tournament{};
    // The output is collected before rethrowing, so a run ended by Killed or EndOfRun still shows
    // what it sent, for example whether the please-wait screen appeared.
    try {
      game::DayMaintenance(t.door, tour, probe);
    } catch (...) {
      sent += t.Sent();
      throw;
    }
    sent += t.Sent();
  }
  // Starts a run on `date` that must end: the reason it ended with, -1 when it went on.
  int EndReason(const std::string& date) {
    // Only EndOfRun is turned into its reason; any other exception reaches the test.
    try {
      Start(date);
    } catch (const vrl::EndOfRun& end) {
      return end.reason();
    }
    return -1;
  }
  // True when the please-wait screen was shown.
  bool ShowedPleaseWait() const { return sent.find(tourtest::Token(34)) != std::string::npos; }
  // True when the data directory holds the file.
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(t.dir.path() / name);
  }
  // Checks that May was closed on the 1st of June exactly as `may` says.
  void ExpectMayClosed(const MayTournament& may) {
    // The expected outcome comes from CloseMonth on the untouched May records, so a stopped and
    // resumed closing must reach the same bytes as one clean pass.
    const game::MonthClose closed = may.Closed();
    EXPECT_EQ(Bytes(tourtest::StoredChampions(t.dir.path())), Bytes(closed.champions));
    const std::vector<game::ResultRecord> results = tourtest::StoredResults(t.dir.path());
    // ASSERT stops the test on a size mismatch before the loop indexes past the shorter vector.
    ASSERT_EQ(results.size(), closed.results.size());
    for (size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(game::Encode(results[i]), game::Encode(closed.results[i])) << i;
    }
    // After a closing the players file is gone and the hands are sound for June's 30 days.
    EXPECT_FALSE(Exists("CRTWALLS.DAT"));
    EXPECT_FALSE(Exists(kClosing));
    EXPECT_TRUE(tourtest::HandsSound(t.dir.path(), 30));
  }

  cwtest::TestDoor t;
  game::Tournament tour;
  // Collects output across every Start; tests clear it to look at the next run alone.
  std::string sent;
};

// ---- Closing a month ------------------------------------------------------------------

TEST(CloseMonth, ListsOnlyPlayersWhoScoredInTheOrderOfFirstPlay) {
  // BOB scored nothing and is left out. ANN is record 1 and CY record 3, and the results keep that
  // order. ANN's MonthTotal is her 3000 alone; the 10000 bonus is kept apart in MonthBonus.
  const MayTournament may;
  const game::MonthClose closed = may.Closed();
  ASSERT_EQ(closed.results.size(), 2u);
  EXPECT_EQ(closed.results[0].Name, game::FixedText("ANN", 30));
  EXPECT_EQ(closed.results[0].MonthTotal, Currency::Points(3000)) << "without the bonus";
  EXPECT_EQ(closed.results[0].DaysPlayed, 4);
  EXPECT_EQ(closed.results[0].HandsWon, 1);
  EXPECT_EQ(closed.results[1].Name, game::FixedText("CY", 30));
}

// ChampDays holds two digits per day won, padded with spaces to 62 characters. ANN's days 3 and 17
// give "0317" plus 58 spaces and a bonus of 2 × 5000. CY's day 5 gives "05" and 5000. Day 9, tied,
// counts for nobody.
TEST(CloseMonth, CountsTheDaysWonAndTheirBonusButNoTiedDay) {
  const game::MonthClose closed = MayTournament().Closed();
  EXPECT_EQ(closed.results[0].ChampDays, "0317" + std::string(58, ' '));
  EXPECT_EQ(closed.results[0].MonthBonus, Currency::Points(10000));
  EXPECT_EQ(closed.results[1].ChampDays, "05" + std::string(60, ' '));
  EXPECT_EQ(closed.results[1].MonthBonus, Currency::Points(5000));
}

// At 9000 ANN has 19000 with her 10000 bonus, above CY's 17000, and the stored winning score
// includes the bonus.
TEST(CloseMonth, TheWinnersScoreIncludesTheBonus) {
  MayTournament may;
  may.players[0].MonthScore = Currency::Points(9000);  // 19000 with days 3 and 17
  const game::ChampionsRecord c = may.Closed().champions;
  EXPECT_EQ(c.LastMonthName, game::FixedText("ANN", 30));
  EXPECT_EQ(c.LastMonthScore, Currency::Points(19000));
}

// DEE, record 4 with 17000, equals CY's 12000 + 5000, and the earlier record wins, so CY. After
// the swap DEE is record 3 and CY record 4. Day 5 is repointed to 4 so CY keeps the bonus, and now
// DEE comes first.
TEST(CloseMonth, EqualTotalsGoToThePlayerWhoCameFirst) {
  MayTournament may;
  may.players.push_back(tourtest::Player("DEE", 17000));  // CY has 12000 + 5000
  EXPECT_EQ(may.Closed().champions.LastMonthName, game::FixedText("CY", 30));
  std::swap(may.players[2], may.players[3]);
  may.champions.DayChampRecord[5] = 4;  // CY's day goes with CY's record
  EXPECT_EQ(may.Closed().champions.LastMonthName, game::FixedText("DEE", 30));
}

// CY's month total with bonus is 17000. An all-time best equal to it stays. One point lower is
// replaced, and the closing date becomes the all-time date.
TEST(CloseMonth, TheAllTimeChampionChangesOnlyOnAStrictlyBetterMonth) {
  const struct {
    int64_t allTime;
    bool changes;
  } cases[] = {{17000, false}, {16999, true}};
  for (const auto& c : cases) {
    MayTournament may;
    may.champions.AllTimeScore = Currency::Points(c.allTime);
    may.champions.AllTimeDate = "01-31-2026";
    const game::ChampionsRecord closed = may.Closed().champions;  // CY: 17000 with the bonus
    EXPECT_EQ(closed.AllTimeName, game::FixedText(c.changes ? "CY" : "OLD HAND", 30)) << c.allTime;
    EXPECT_EQ(closed.AllTimeScore, Currency::Points(c.changes ? 17000 : c.allTime));
    EXPECT_EQ(closed.AllTimeDate, c.changes ? "06-01-2026" : "01-31-2026");
  }
}

// Every day slot from 1 to 31 is reset to record 0, the Nobody Yet name and a zero score. The
// record is dated the closing day, with update day 1.
TEST(CloseMonth, StartsEveryDayAgainAndNamesTheNewMonth) {
  const game::ChampionsRecord c = MayTournament().Closed().champions;
  EXPECT_EQ(c.LastMonthDate, "06-01-2026");
  EXPECT_EQ(c.LastUpdateDay, 1);
  for (int day = 1; day <= 31; ++day) {
    EXPECT_EQ(c.DayChampRecord[day], 0) << day;
    EXPECT_EQ(c.DayChampName[day], game::FixedText("Nobody Yet", 30)) << day;
    EXPECT_EQ(c.DayChampScore[day], Currency()) << day;
  }
}

// With no players the month gets the No Champ name and a zero score, replacing the previous
// month's champion, while the all-time best is untouched. The closing date is taken as given, not
// moved to the 1st.
TEST(CloseMonth, AMonthWithoutPlayersHasNoChampion) {
  MayTournament may;
  may.champions.LastMonthName = game::FixedText("APRIL KING", 30);
  may.champions.LastMonthScore = Currency::Points(9000);
  const game::MonthClose closed = game::CloseMonth(may.champions, {}, "06-03-2026");
  EXPECT_TRUE(closed.results.empty());
  EXPECT_EQ(closed.champions.LastMonthName, game::FixedText("No Champ", 30));
  EXPECT_EQ(closed.champions.LastMonthScore, Currency());
  EXPECT_EQ(closed.champions.LastMonthDate, "06-03-2026");
  EXPECT_EQ(closed.champions.AllTimeScore, Currency::Points(16000));
}

// Only month and year decide. The 30th of the same month is not new, while the same month a year
// later is.
TEST(IsNewMonth, ComparesMonthAndYear) {
  const game::ChampionsRecord c = MonthRecord("06-01-2025", 1);
  EXPECT_FALSE(game::IsNewMonth(c, "06-30-2025"));
  EXPECT_TRUE(game::IsNewMonth(c, "07-01-2025"));
  EXPECT_TRUE(game::IsNewMonth(c, "06-01-2026")) << "the same month a year later";
}

// ---- What a start does ----------------------------------------------------------------

enum class Hands { kSound, kMissing, kEmpty, kWrongSize, kNotADeck };

// Each case writes a champions record dated lastMonthDate and maintained on lastUpdateDay, a hands
// file in the given state, and a one-player file, then starts on today. The flags say whether the
// start must close the month and whether it must rebuild the hands.
struct StartCase {
  const char* name;
  const char* lastMonthDate;
  int lastUpdateDay;
  Hands hands;
  const char* today;
  bool rollover;
  bool handsRebuilt;
};

class StartOfRun : public Maintenance, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartOfRun, DoesWhatTheFilesNeed) {
  const StartCase& c = GetParam();
  const std::filesystem::path dir = t.dir.path();
  tourtest::WriteChampions(dir, MonthRecord(c.lastMonthDate, c.lastUpdateDay));
  tourtest::WritePlayers(dir, {tourtest::Player("ANN", 100)});
  // Hands are written for the length of the month the champions record names: 31 for May, 30 for
  // the June dates the other cases use.
  const int fileMonthDays = std::string(c.lastMonthDate).starts_with("05") ? 31 : 30;
  switch (c.hands) {
    case Hands::kSound:
      tourtest::WriteHands(dir, fileMonthDays);
      break;
    case Hands::kMissing:
      break;
    case Hands::kEmpty:
      t.dir.Write("CRTWALLS.HND", "");
      break;
    case Hands::kWrongSize:
      // Hands for 31 days beside a June record is the wrong length for a 30-day month.
      tourtest::WriteHands(dir, 31);
      break;
    case Hands::kNotADeck: {
      tourtest::WriteHands(dir, 30);
      // Day 12, hand 4: position 8's card also at position 7.
      std::string bytes = ReadFile(dir, "CRTWALLS.HND");
      // Days are numbered from 1, so day 12 starts 11 records in. Entries are two bytes at 2 × (11
      // × position + hand) within the day, so this copies position 8's hand-4 card over position
      // 7's, leaving a deck with a repeated card.
      const size_t day12 = game::HandsRecord::kSize * 11;
      bytes.replace(day12 + 2 * (11 * 7 + 4), 2, bytes.substr(day12 + 2 * (11 * 8 + 4), 2));
      t.dir.Write("CRTWALLS.HND", bytes);
      break;
    }
  }
  // Snapshots taken before the run, so files that must stay unchanged can be compared byte for
  // byte.
  const std::string championsBefore = ReadFile(dir, "CRTWALLS.CHP");
  const std::string handsBefore = ReadFile(dir, "CRTWALLS.HND");

  Start(c.today);

  // Dates are MM-DD-YYYY, so characters 3 and 4 are the day: 15 from 06-15-2026.
  const int today = std::stoi(std::string(c.today).substr(3, 2));
  EXPECT_EQ(tour.TodayDay, today);
  EXPECT_EQ(tour.PlayDay, today);
  const game::ChampionsRecord stored = tourtest::StoredChampions(dir);
  EXPECT_EQ(Bytes(tour.Champions), Bytes(stored)) << "the record in memory is the file's";
  EXPECT_EQ(stored.LastUpdateDay, today);
  // A closing redates the record to today; otherwise the month date stays as it was.
  EXPECT_EQ(stored.LastMonthDate, c.rollover ? c.today : c.lastMonthDate);
  // A closing removes the players file and writes the results file. A plain day keeps the players
  // and writes no results.
  EXPECT_EQ(Exists("CRTWALLS.DAT"), !c.rollover);
  EXPECT_EQ(Exists("CRTWALLS.RES"), c.rollover);
  // The please-wait screen shows only on a closing or a rebuild of the hands; a plain new day
  // shows nothing.
  EXPECT_EQ(ShowedPleaseWait(), c.rollover || c.handsRebuilt);
  // Every case ends in June, so the hands must be sound for 30 days whatever state they began in.
  EXPECT_TRUE(tourtest::HandsSound(dir, 30));
  if (!c.rollover && !c.handsRebuilt) {
    EXPECT_EQ(ReadFile(dir, "CRTWALLS.HND"), handsBefore);
  }
  // On the day already maintained, without a closing, the champions file must not be rewritten at
  // all.
  if (!c.rollover && c.lastUpdateDay == today) {
    EXPECT_EQ(ReadFile(dir, "CRTWALLS.CHP"), championsBefore);
  }
  EXPECT_FALSE(Exists(kLock)) << "a single node never makes the lock file";
}

// NewMonthWithHandsMissing expects no separate rebuild because the closing shuffles for the new
// month anyway. SameDayOfALaterMonth shows that a matching update day does not hide a change of
// month.
INSTANTIATE_TEST_SUITE_P(
    Maintenance, StartOfRun,
    ::testing::Values(
        StartCase{"SameDay", "06-01-2026", 15, Hands::kSound, "06-15-2026", false, false},
        StartCase{"NewDay", "06-01-2026", 14, Hands::kSound, "06-15-2026", false, false},
        StartCase{"NewMonth", "05-01-2026", 31, Hands::kSound, "06-01-2026", true, false},
        StartCase{"SameMonthAYearLater", "06-01-2025", 14, Hands::kSound, "06-15-2026", true,
                  false},
        StartCase{"SameDayOfALaterMonth", "05-01-2026", 15, Hands::kSound, "06-15-2026", true,
                  false},
        StartCase{"HandsMissing", "06-01-2026", 15, Hands::kMissing, "06-15-2026", false, true},
        StartCase{"HandsEmpty", "06-01-2026", 15, Hands::kEmpty, "06-15-2026", false, true},
        StartCase{"HandsOfAnotherMonthLength", "06-01-2026", 15, Hands::kWrongSize, "06-15-2026",
                  false, true},
        StartCase{"HandsNotADeck", "06-01-2026", 15, Hands::kNotADeck, "06-15-2026", false, true},
        StartCase{"HandsMissingOnANewDay", "06-01-2026", 3, Hands::kMissing, "06-15-2026", false,
                  true},
        StartCase{"NewMonthWithHandsMissing", "05-01-2026", 31, Hands::kMissing, "06-01-2026", true,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter is the champions file's content; an empty one means no file is written.
class FirstRun : public Maintenance, public ::testing::WithParamInterface<const char*> {};

TEST_P(FirstRun, SetsTheTournamentUpOnThe17th) {
  const std::string champions = GetParam();
  if (!champions.empty()) t.dir.Write("CRTWALLS.CHP", champions);
  // A leftover players file and a 5-day hands file, both of which a first run must replace.
  tourtest::WritePlayers(t.dir.path(), {tourtest::Player("LEFT OVER", 500)});
  tourtest::WriteHands(t.dir.path(), 5);

  Start("03-17-2026");

  const game::ChampionsRecord c = tourtest::StoredChampions(t.dir.path());
  EXPECT_EQ(c.LastMonthName, game::FixedText("No Champ", 30));
  // A first run dates the month to its 1st and the all-time date to today.
  EXPECT_EQ(c.LastMonthDate, "03-01-2026");
  EXPECT_EQ(c.AllTimeDate, "03-17-2026");
  EXPECT_EQ(c.LastUpdateDay, 17);
  // The rewritten file is exactly one record long, whatever short content was there before.
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.CHP").size(), game::ChampionsRecord::kSize);
  EXPECT_EQ(Bytes(tour.Champions), Bytes(c));
  EXPECT_FALSE(Exists("CRTWALLS.DAT"));
  EXPECT_FALSE(Exists("CRTWALLS.RES"));
  // March has 31 days, so the 5-day hands file cannot stand.
  EXPECT_TRUE(tourtest::HandsSound(t.dir.path(), 31));
  EXPECT_TRUE(ShowedPleaseWait());
  EXPECT_EQ(tour.TodayDay, 17);
}

INSTANTIATE_TEST_SUITE_P(Maintenance, FirstRun, ::testing::Values("", "shorter than one record"),
                         [](const auto& info) {
                           // Only the first character is tested: the empty string gives
                           // NoChampions.
                           return std::string(*info.param ? "ChampionsTooShort" : "NoChampions");
                         });

// Thrown from the probe: the run stops there, as if the node had been killed.
struct Killed {};

// ---- A damaged champions file -----------------------------------------------------------

// A player of the month who last visited on `visit`, with day scores (day, points).
game::PlayerRecord Visitor(const std::string& name, const std::string& visit,
                           std::vector<std::pair<int, int64_t>> days) {
  // Each listed day adds its points to the month score and the day count and marks the day opened
  // with -1. A day of 0 points still counts as played.
  game::PlayerRecord p = tourtest::Player(name, 0);
  p.LastVisitDate = visit;
  for (const auto& [day, points] : days) {
    p.DayScore[day] = Currency::Points(points);
    p.MonthScore += Currency::Points(points);
    p.DayOpened[day] = -1;
    ++p.DaysPlayed;
  }
  return p;
}

// Day 3: ANN's 900 beats BOB's 400, record 1. Day 4: ANN and BOB both have 500, above CY's 200, so
// a tie at 500 with record 0. Day 5: BOB alone, record 2. Day 6: both scored 0, which makes nobody
// champion. Day 7, which no one played, is reset even though the record said 2.
TEST(SetDayChampions, AUniqueBestWinsAnEqualBestTiesNothingScoredIsNobody) {
  const std::vector<game::PlayerRecord> players = {
      Visitor("ANN", "06-10-2026", {{3, 900}, {4, 500}, {6, 0}}),
      Visitor("BOB", "06-12-2026", {{3, 400}, {4, 500}, {5, 100}, {6, 0}}),
      Visitor("CY", "06-09-2026", {{4, 200}}),
  };
  game::ChampionsRecord c = MonthRecord("06-01-2026", 15);
  c.DayChampRecord[7] = 2;  // whatever the damaged record said is not kept
  game::SetDayChampions(c, players);
  const struct {
    int day;
    int16_t record;
    const char* name;
    int64_t score;
  } days[] = {
      {3, 1, "ANN", 900},      {4, 0, "Player's Tied", 500}, {5, 2, "BOB", 100},
      {6, 0, "Nobody Yet", 0}, {7, 0, "Nobody Yet", 0},
  };
  for (const auto& e : days) {
    EXPECT_EQ(c.DayChampRecord[e.day], e.record) << e.day;
    EXPECT_EQ(c.DayChampName[e.day], game::FixedText(e.name, 30)) << e.day;
    EXPECT_EQ(c.DayChampScore[e.day], Currency::Points(e.score)) << e.day;
  }
}

// The latest usable visit is BOB's 01-02-2026, so the month is January 2026 even though ANN
// visited in December. The blank date is skipped.
TEST(PlayersMonth, IsTheMonthOfTheLatestVisit) {
  const std::optional<vrl::DateParts> month = game::PlayersMonth(
      {
          Visitor("ANN", "12-30-2025", {}),
          Visitor("BOB", "01-02-2026", {}),
          Visitor("CY", "          ", {}),
      },
      "01-15-2026");
  ASSERT_TRUE(month);
  EXPECT_EQ(month->month, 1);
  EXPECT_EQ(month->year, 2026);
  // No usable visit, or no players at all, gives no month.
  EXPECT_FALSE(game::PlayersMonth({Visitor("NEW", "          ", {})}, "06-15-2026"));
  EXPECT_FALSE(game::PlayersMonth({}, "06-15-2026"));
}

// Dates after today, impossible days and unreadable text are set aside and listed as name plus
// date, in the order met. Blank dates are skipped without being listed. Today itself counts, so
// GUS keeps the month at June.
TEST(PlayersMonth, NeverTakesAVisitAfterTodayOrAnUnreadableDate) {
  std::vector<std::string> unusable;
  const std::optional<vrl::DateParts> month = game::PlayersMonth(
      {
          Visitor("ANN", "06-10-2026", {}),
          Visitor("BOB", "07-02-2026", {}),  // a clock that once ran ahead
          Visitor("CY", "06-15-9999", {}),   // a damaged year
          Visitor("DOT", "06-16-2026", {}),  // tomorrow
          Visitor("EVA", "06-31-2026", {}),  // no such day
          Visitor("FLO", "xx-yy-zzzz", {}), Visitor("GUS", "06-15-2026", {}),  // today counts
          Visitor("NEW", "          ", {}),  // never visited: nothing to say
      },
      "06-15-2026", &unusable);
  ASSERT_TRUE(month);
  EXPECT_EQ(month->month, 6);
  EXPECT_EQ(month->year, 2026);
  EXPECT_EQ(unusable, (std::vector<std::string>{"BOB 07-02-2026", "CY 06-15-9999", "DOT 06-16-2026",
                                                "EVA 06-31-2026", "FLO xx-yy-zzzz"}));
  // A single visit after today leaves no usable date, so there is no month.
  EXPECT_FALSE(game::PlayersMonth({Visitor("BOB", "07-02-2026", {})}, "06-15-2026"));
}

// June's players as a start finds them beside a champions file cut short.
class DamagedChampions : public Maintenance, public ::testing::WithParamInterface<const char*> {
 protected:
  // ANN holds day 3 and BOB day 5, and day 4 is tied at 500. GetParam in the constructor supplies
  // the damaged champions content, empty or cut short.
  DamagedChampions() {
    players = {Visitor("ANN", "06-10-2026", {{3, 900}, {4, 500}}),
               Visitor("BOB", "06-12-2026", {{4, 500}, {5, 100}})};
    tourtest::WritePlayers(t.dir.path(), players);
    t.dir.Write("CRTWALLS.CHP", GetParam());
    tourtest::WriteHands(t.dir.path(), 30);
  }
  // The record a repair on `today` must build for June, before any closing.
  game::ChampionsRecord Rebuilt(const std::string& today) {
    cwtest::TestDoor any;
    any.clock.Set(today, 43200);
    game::ChampionsRecord c = game::NewChampionsRecord(any.door);
    c.LastMonthDate = "06-01-2026";
    game::SetDayChampions(c, players);
    return c;
  }
  std::vector<game::PlayerRecord> players;
};

// A repair in the same month keeps the players and hands untouched and stores exactly Rebuilt,
// whose all-time name is the fresh record's Nobody. One day won is worth 5000. The error log names
// the procedure and the reason and says the two records go on.
TEST_P(DamagedChampions, InTheSameMonthKeepsThePlayersAndRebuildsTheChampions) {
  const std::string playersBefore = ReadFile(t.dir.path(), "CRTWALLS.DAT");
  const std::string handsBefore = ReadFile(t.dir.path(), "CRTWALLS.HND");
  Start("06-15-2026");
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.DAT"), playersBefore) << "the month goes on";
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.HND"), handsBefore) << "the same decks";
  EXPECT_FALSE(Exists("CRTWALLS.RES"));
  const game::ChampionsRecord c = tourtest::StoredChampions(t.dir.path());
  EXPECT_EQ(Bytes(c), Bytes(Rebuilt("06-15-2026")));
  EXPECT_EQ(Bytes(tour.Champions), Bytes(c));
  EXPECT_EQ(c.AllTimeName, game::FixedText("Nobody", 30));
  EXPECT_EQ(c.LastUpdateDay, 15);
  EXPECT_EQ(game::ChampionBonus(c, 1), Currency::Points(5000));
  const std::string err = ReadFile(t.dir.path(), "CRTWALLS.ERR");
  EXPECT_NE(err.find("Last Precedure Was: DayMaintenance\r\nReason: champions file"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("2 player records of 06-2026, which go on\r\n"), std::string::npos) << err;
}

TEST_P(DamagedChampions, InALaterMonthClosesThePlayersMonthFirst) {
  // July 2nd is past the players' June, so the repaired June is closed. ANN's 1400 plus 5000 beats
  // BOB's 600 plus 5000, both results carry a 5000 bonus, and the hands are reshuffled for July's
  // 31 days.
  const game::MonthClose closed = game::CloseMonth(Rebuilt("07-02-2026"), players, "07-02-2026");
  Start("07-02-2026");
  EXPECT_EQ(Bytes(tourtest::StoredChampions(t.dir.path())), Bytes(closed.champions));
  EXPECT_EQ(tourtest::StoredChampions(t.dir.path()).LastMonthName, game::FixedText("ANN", 30));
  const std::vector<game::ResultRecord> results = tourtest::StoredResults(t.dir.path());
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].MonthBonus, Currency::Points(5000));
  EXPECT_EQ(results[0].ChampDays, game::FixedText("03", 62));
  EXPECT_EQ(results[1].MonthBonus, Currency::Points(5000));
  EXPECT_FALSE(Exists("CRTWALLS.DAT"));
  EXPECT_TRUE(tourtest::HandsSound(t.dir.path(), 31));
  EXPECT_NE(ReadFile(t.dir.path(), "CRTWALLS.ERR").find("which are closed now"), std::string::npos);
}

TEST_P(DamagedChampions, AClosingStoppedAfterTheRepairIsFinishedNextTime) {
  const game::MonthClose closed = game::CloseMonth(Rebuilt("07-02-2026"), players, "07-02-2026");
  // Killed once the results are written, the second start must find the repair done and finish the
  // closing with exactly two results, not four.
  EXPECT_THROW(Start("07-02-2026",
                     [](RolloverStep step) {
                       if (step == RolloverStep::kResultsWritten) throw Killed{};
                     }),
               Killed);
  Start("07-02-2026");
  EXPECT_EQ(Bytes(tourtest::StoredChampions(t.dir.path())), Bytes(closed.champions));
  EXPECT_EQ(tourtest::StoredResults(t.dir.path()).size(), 2u);
  EXPECT_FALSE(Exists(kClosing));
}

// BOB's visit after today is set aside, so ANN's 06-10 decides June and the month goes on, with
// BOB's date listed in the log.
TEST_P(DamagedChampions, AVisitDateAfterTodayNeverClosesTheMonth) {
  players[1].LastVisitDate = "07-02-2026";  // BOB's visit on a clock that ran ahead
  tourtest::WritePlayers(t.dir.path(), players);
  const std::string playersBefore = ReadFile(t.dir.path(), "CRTWALLS.DAT");
  Start("06-15-2026");
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.DAT"), playersBefore) << "June goes on";
  EXPECT_FALSE(Exists("CRTWALLS.RES"));
  EXPECT_EQ(Bytes(tourtest::StoredChampions(t.dir.path())), Bytes(Rebuilt("06-15-2026")));
  const std::string err = ReadFile(t.dir.path(), "CRTWALLS.ERR");
  EXPECT_NE(err.find("of 06-2026, which go on; visit dates after today or unreadable were not "
                     "taken: BOB 07-02-2026\r\n"),
            std::string::npos)
      << err;
}

TEST_P(DamagedChampions, ACallersDayChampionBeforeTheRepairLeavesItToTheRepair) {
  // A run on the 12th ends at a hand's prompt: its closing brings the day's champion up to
  // date, which must not make the damaged file whole with a record naming no month.
  vrl::InstallErrorTrap(t.door);
  t.door.ErrorStage = 0;
  t.clock.Set("06-12-2026", 43200);
  game::Tournament run;
  run.TodayDay = run.PlayDay = 12;
  run.PlayerRecordNumber = 2;
  run.Player = players[1];
  run.Player.DayScore[12] = Currency::Points(700);
  run.ChampionDue = true;
  // BOB's 700 on day 12 is due as champion. With the champions file damaged the update must leave
  // its bytes as they were, so the later Start still sees the damage and repairs it from the
  // players.
  game::UpdateDayChampionIfDue(t.door, run);
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.CHP"), GetParam());
  const std::string playersBefore = ReadFile(t.dir.path(), "CRTWALLS.DAT");
  Start("06-15-2026");
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.DAT"), playersBefore) << "June goes on";
  EXPECT_FALSE(Exists("CRTWALLS.RES"));
  EXPECT_EQ(tourtest::StoredChampions(t.dir.path()).LastMonthDate, "06-01-2026");
}

// With no usable visit date, the players are taken to belong to today's month. Nothing is closed,
// and both bad dates appear in the log.
TEST_P(DamagedChampions, WithoutAUsableVisitDateThePlayersBelongToTheCurrentMonth) {
  players[0].LastVisitDate = "06-15-9999";
  players[1].LastVisitDate = "13-45-2026";
  tourtest::WritePlayers(t.dir.path(), players);
  const std::string playersBefore = ReadFile(t.dir.path(), "CRTWALLS.DAT");
  Start("06-15-2026");
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.DAT"), playersBefore);
  EXPECT_FALSE(Exists("CRTWALLS.RES"));
  EXPECT_EQ(tourtest::StoredChampions(t.dir.path()).LastMonthDate, "06-01-2026");
  EXPECT_NE(ReadFile(t.dir.path(), "CRTWALLS.ERR").find("ANN 06-15-9999, BOB 13-45-2026"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Maintenance, DamagedChampions, ::testing::Values("", "cut short"),
                         [](const auto& info) {
                           return std::string(*info.param ? "CutShort" : "Empty");
                         });

// Temporaries in the data and bulletin directories are removed when nobody holds them. The
// players-file temporary is held open with an exclusive lock below and must survive.
TEST_F(Maintenance, RemovesTheTemporariesOfKilledWritersButNotOfLiveOnes) {
  tourtest::WriteChampions(t.dir.path(), MonthRecord("06-01-2026", 14));
  tourtest::WriteHands(t.dir.path(), 30);
  std::filesystem::create_directory(t.dir.path() / "bull");
  // The bulletin paths point into bull, one written with a backslash and capitals; the temporary
  // inside bull must still be removed.
  t.door.AnsiBulletinPath = "BULL\\CW.ANS";
  t.door.PlainBulletinPath = "bull/cw.txt";
  t.dir.Write(".CRTWALLS.CHP.4242.1.0.tmp", "killed while the month was closed");
  t.dir.Write(".CRTWALLS.HND.4243.2.0.tmp", "killed while shuffling");
  t.dir.Write("bull/.CW.ANS.4244.3.0.tmp", "killed while the bulletins were written");
  t.dir.Write(".CRTWALLS.DAT.4245.4.0.tmp", "another node writing right now");
  // Holding this file open with an exclusive lock stands for a writer still alive, whose temporary
  // the sweep must leave.
  platform::RecordFile live(t.door.files, ".CRTWALLS.DAT.4245.4.0.tmp", 1,
                            platform::RecordFile::Mode::kReadWrite, platform::Lock::kExclusive);
  Start("06-15-2026");
  EXPECT_FALSE(Exists(".CRTWALLS.CHP.4242.1.0.tmp"));
  EXPECT_FALSE(Exists(".CRTWALLS.HND.4243.2.0.tmp"));
  EXPECT_FALSE(Exists("bull/.CW.ANS.4244.3.0.tmp"));
  EXPECT_TRUE(Exists(".CRTWALLS.DAT.4245.4.0.tmp"));
  // The sweep does not get in the way of the day's update.
  EXPECT_EQ(tourtest::StoredChampions(t.dir.path()).LastUpdateDay, 15);
}

TEST_F(Maintenance, TheHandsFileLosesItsGroupAndOtherBitsAtTheNextStart) {
  tourtest::WriteChampions(t.dir.path(), MonthRecord("06-01-2026", 14));
  tourtest::WriteHands(t.dir.path(), 30);
  const auto hands = t.dir.path() / "CRTWALLS.HND";
  // Group and other bits are set so the run can be seen to cut them down to owner-only 0600.
  std::filesystem::permissions(hands, std::filesystem::perms(0664));
  Start("06-15-2026");
  EXPECT_EQ(std::filesystem::status(hands).permissions(), std::filesystem::perms(0600));
}

TEST_F(Maintenance, ClosesTheMonthOnItsFirstStart) {
  const MayTournament may;
  may.Write(t.dir.path());
  // A start on the 1st of June finds May's record, closes it and announces the shuffle for June.
  Start("06-01-2026");
  ExpectMayClosed(may);
  EXPECT_TRUE(ShowedPleaseWait());
  EXPECT_NE(sent.find("Shuffling Hands For June"), std::string::npos);
  EXPECT_EQ(Bytes(tour.Champions), Bytes(may.Closed().champions));
}

// There is no players file at all, yet the closing still writes a results file, empty, and dates
// the record the closing day, the 2nd.
TEST_F(Maintenance, ClosingAMonthWithoutPlayersLeavesAnEmptyResultsFile) {
  tourtest::WriteChampions(t.dir.path(), MonthRecord("05-01-2026", 30));
  tourtest::WriteHands(t.dir.path(), 31);
  Start("06-02-2026");
  EXPECT_TRUE(Exists("CRTWALLS.RES"));
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.RES"), "");
  const game::ChampionsRecord c = tourtest::StoredChampions(t.dir.path());
  EXPECT_EQ(c.LastMonthName, game::FixedText("No Champ", 30));
  EXPECT_EQ(c.LastMonthDate, "06-02-2026");
  EXPECT_FALSE(Exists(kClosing));
}

// ---- A closing stopped half way -------------------------------------------------------

class StoppedClosing : public Maintenance, public ::testing::WithParamInterface<RolloverStep> {};

// Each step in turn throws Killed from the probe. The door's Closing flag must be off after the
// throw. The next start must reach exactly the clean closing's bytes, and a third start must find
// nothing left: no please-wait and unchanged champions and results.
TEST_P(StoppedClosing, IsFinishedByTheNextStartWithoutLosingOrDoublingAnything) {
  const MayTournament may;
  may.Write(t.dir.path());
  const RolloverStep stop = GetParam();
  EXPECT_THROW(Start("06-01-2026",
                     [stop](RolloverStep step) {
                       if (step == stop) throw Killed{};
                     }),
               Killed);
  EXPECT_FALSE(t.door.Closing);

  Start("06-01-2026");
  ExpectMayClosed(may);

  // And the start after that has nothing left to do.
  const std::string champions = ReadFile(t.dir.path(), "CRTWALLS.CHP");
  const std::string results = ReadFile(t.dir.path(), "CRTWALLS.RES");
  sent.clear();
  Start("06-01-2026");
  EXPECT_FALSE(ShowedPleaseWait());
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.CHP"), champions);
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.RES"), results);
}

// Every step the probe reports is covered, from the copying of the players to the removal of the
// closing file. Cases are named by the steps' numeric values.
INSTANTIATE_TEST_SUITE_P(
    Maintenance, StoppedClosing,
    ::testing::Values(RolloverStep::kPlayersCopied, RolloverStep::kPlayersMovedAside,
                      RolloverStep::kResultsWritten, RolloverStep::kHandsShuffled,
                      RolloverStep::kLateSavesDiscarded, RolloverStep::kCommitted,
                      RolloverStep::kClosingFileRemoved),
    [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

// Killed right after the commit, the run leaves the closing file in place. The next start only
// deletes it, without rewriting results or reshuffling, and shows no please-wait.
TEST_F(Maintenance, AClosingStoppedAfterItsCommitOnlyRemovesTheLeftoverNextTime) {
  const MayTournament may;
  may.Write(t.dir.path());
  EXPECT_THROW(Start("06-01-2026",
                     [](RolloverStep step) {
                       if (step == RolloverStep::kCommitted) throw Killed{};
                     }),
               Killed);
  ASSERT_TRUE(Exists(kClosing));
  const std::string results = ReadFile(t.dir.path(), "CRTWALLS.RES");
  const std::string hands = ReadFile(t.dir.path(), "CRTWALLS.HND");
  sent.clear();
  Start("06-01-2026");
  EXPECT_FALSE(Exists(kClosing));
  EXPECT_FALSE(ShowedPleaseWait());
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.RES"), results);
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.HND"), hands);
}

// At kResultsWritten a caller of May saves CY's record with 99000 points. The closing must discard
// that save, so the outcome still matches May as written.
TEST_F(Maintenance, ARecordSavedDuringTheClosingIsDiscarded) {
  const MayTournament may;
  may.Write(t.dir.path());
  Start("06-01-2026", [&](RolloverStep step) {
    if (step != RolloverStep::kResultsWritten) return;
    // A caller of May still on line saves record 3.
    game::Tournament late;
    late.Player = may.players[2];
    late.Player.MonthScore = Currency::Points(99000);
    late.PlayerRecordNumber = 3;
    game::SavePlayer(t.door, late);
  });
  ExpectMayClosed(may);
}

// A forked child runs the closing and calls _exit at kHandsShuffled, skipping unwinding and
// destructors as a killed process would; exit status 1 means it never got there. The parent's
// start must not be held by the dead child, must finish the closing, and leaves the lock file with
// its line.
TEST_F(Maintenance, AKilledNodeLeavesNoLockAndTheNextNodeFinishesItsClosing) {
  const MayTournament may;
  may.Write(t.dir.path());
  t.door.MultiNode = true;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      Start("06-01-2026", [](RolloverStep step) {
        if (step == RolloverStep::kHandsShuffled) _exit(0);
      });
    } catch (...) {
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the node died at its step";
  ASSERT_TRUE(Exists(kClosing));

  Start("06-01-2026");
  ExpectMayClosed(may);
  EXPECT_EQ(ReadFile(t.dir.path(), kLock), game::kLockLine) << "the lock file stays";
}

// ---- Several nodes --------------------------------------------------------------------

// Holds the maintenance lock as a node that maintains does.
std::unique_ptr<platform::RecordFile> HoldLock(const platform::Files& files) {
  // The record length is the lock line's length. Opening it exclusively stands for a node in the
  // middle of its maintenance.
  return std::make_unique<platform::RecordFile>(files, kLock, std::strlen(game::kLockLine),
                                                platform::RecordFile::Mode::kReadWrite,
                                                platform::Lock::kExclusive);
}

class Nodes : public Maintenance {
 protected:
  // A multi-node door in June, last maintained on the 14th.
  Nodes() {
    // The record already names June and was maintained on the 14th, so a start on the 15th is a
    // plain new day once the lock is free.
    t.door.MultiNode = true;
    tourtest::WriteChampions(t.dir.path(), MonthRecord("06-01-2026", 14));
    tourtest::WriteHands(t.dir.path(), 30);
  }
};

// With the lock held throughout, the start waits 15 seconds of virtual time, then ends through
// closeDoor with the maintenance-lock reason and ExitReason 99, leaving the champions file
// untouched.
TEST_F(Nodes, ANodeWaitsFifteenSecondsForAnotherNodesMaintenanceThenGivesUp) {
  const auto held = HoldLock(t.files);
  const std::string champions = ReadFile(t.dir.path(), "CRTWALLS.CHP");
  int closings = 0;
  t.door.hooks.closeDoor = [&] { ++closings; };
  EXPECT_EQ(EndReason("06-15-2026"), vrl::kMaintenanceLock) << "-1: the run went on";
  EXPECT_EQ(closings, 1) << "ended through the closing sequence";
  EXPECT_EQ(t.door.ExitReason, 99);
  EXPECT_DOUBLE_EQ(t.clock.waited(), 15.0);
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.CHP"), champions);
}

// How a waiting node's caller goes away: the line drops, or a hang-up or termination
// request comes.
enum class WaitLoss { kCarrier, kHangUp, kTerminate };

class NodeLosesItsCaller : public Nodes, public ::testing::WithParamInterface<WaitLoss> {};

// The caller is lost 2.5 seconds into the wait and the loss is noticed at the 3-second check.
// Every kind of loss ends as a dropped carrier, through closeDoor once, with nothing written and
// the Closing flag off.
TEST_P(NodeLosesItsCaller, WhileWaitingForTheMaintenanceLockAndEndsAtOnce) {
  const auto held = HoldLock(t.files);
  const std::string champions = ReadFile(t.dir.path(), "CRTWALLS.CHP");
  // The watch, set as the door's signals, is where the raised SIGHUP and SIGTERM are seen.
  platform::SignalWatch watch;
  t.door.signals = &watch;
  t.clock.After(2.5, [&] {
    if (GetParam() == WaitLoss::kCarrier) t.line.DropCarrier();
    if (GetParam() == WaitLoss::kHangUp) raise(SIGHUP);
    if (GetParam() == WaitLoss::kTerminate) raise(SIGTERM);
  });
  int closings = 0;
  t.door.hooks.closeDoor = [&] { ++closings; };
  EXPECT_EQ(EndReason("06-15-2026"), vrl::kCarrierDropped) << "-1: the run went on";
  EXPECT_EQ(closings, 1) << "ended through the closing sequence, as a hang-up does";
  EXPECT_DOUBLE_EQ(t.clock.waited(), 3.0) << "the pass after the loss";
  EXPECT_EQ(ReadFile(t.dir.path(), "CRTWALLS.CHP"), champions) << "nothing was done";
  EXPECT_FALSE(t.door.Closing) << "the deferring is over";
}

INSTANTIATE_TEST_SUITE_P(Maintenance, NodeLosesItsCaller,
                         ::testing::Values(WaitLoss::kCarrier, WaitLoss::kHangUp,
                                           WaitLoss::kTerminate),
                         [](const auto& info) {
                           return std::string(info.param == WaitLoss::kCarrier  ? "Carrier"
                                              : info.param == WaitLoss::kHangUp ? "HangUp"
                                                                                : "Terminate");
                         });

// At 3.5 seconds the other node writes its record and releases the lock. The waiting node gets
// through at its 4-second check and uses the record from the file, not one read before the wait.
TEST_F(Nodes, AWaitingNodeGoesOnWithTheRecordTheOtherNodeLeft) {
  auto held = HoldLock(t.files);
  t.clock.After(3.5, [&] {
    game::ChampionsRecord other = MonthRecord("06-01-2026", 15);
    other.AllTimeName = game::FixedText("SET BY THE OTHER NODE", 30);
    tourtest::WriteChampions(t.dir.path(), other);
    held.reset();
  });
  Start("06-15-2026");
  EXPECT_EQ(tour.Champions.AllTimeName, game::FixedText("SET BY THE OTHER NODE", 30));
  EXPECT_EQ(tour.Champions.LastUpdateDay, 15);
  EXPECT_DOUBLE_EQ(t.clock.waited(), 4.0);
}

// A lock file on disk with no holder costs no wait and is left as it is.
TEST_F(Nodes, ALockFileNobodyHoldsIsNoObstacle) {
  t.dir.Write(kLock, game::kLockLine);
  Start("06-15-2026");
  EXPECT_EQ(tourtest::StoredChampions(t.dir.path()).LastUpdateDay, 15);
  EXPECT_DOUBLE_EQ(t.clock.waited(), 0.0);
  EXPECT_EQ(ReadFile(t.dir.path(), kLock), game::kLockLine);
}

// After a multi-node start the lock file holds its line, and taking it exclusively again shows the
// run let it go.
TEST_F(Nodes, TheLockFileIsMadeWithItsLineAndKept) {
  Start("06-15-2026");
  EXPECT_EQ(ReadFile(t.dir.path(), kLock), game::kLockLine);
  EXPECT_NE(HoldLock(t.files), nullptr) << "and let go";
}

// Waits up to 30 seconds for one byte on `fd`; false when none came (a node went astray).
bool AwaitByte(int fd) {
  // poll returns 1 only when fd becomes readable within 30000 ms; the byte read is thrown away.
  pollfd p{fd, POLLIN, 0};
  char c;
  return poll(&p, 1, 30000) == 1 && read(fd, &c, 1) == 1;
}

// Sends one byte on `fd`.
void SendByte(int fd) {
  (void)!write(fd, "x", 1);
}

// A door of its own over a shared data directory, as another node is.
struct Node {
  // A multi-node door on the 1st of June over `dir`.
  explicit Node(const std::filesystem::path& dir)
      : clock("06-01-2026", 43200), files(dir), door(vrl::DoorSeams{clock, console, local, files}) {
    // The file base makes the node use the CRTWALLS files in the shared directory.
    door.FileBase = "CRTWALLS";
    door.GameTitle = "Court Walls";
    door.MultiNode = true;
  }
  // True when the node showed the please-wait screen or shuffled.
  bool Rebuilt() const {
    // Looks through all 25 console rows for the {34} marker or the shuffling message, either of
    // which means the node did rebuilding work.
    for (int row = 1; row <= 25; ++row) {
      const std::string text = cwtest::ConsoleRow(console, row);
      if (text.find("{34}") != std::string::npos || text.find("Shuffling") != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  // Declared before door, so clock, console, terminal and files are built before door is made from
  // them.
  platform::VirtualClock clock;
  platform::Console console;
  cwtest::ScriptedTerminal local;
  platform::Files files;
  vrl::Door door;
  game::Tournament t;
};

// The first node stops at kPlayersMovedAside with the lock held and signals on locked. The second,
// once waiting for the lock, signals go at 1.5 virtual seconds and blocks until the first reports
// done. It must then read June's record, rebuild nothing, and have waited 2 seconds.
TEST(TwoNodes, TheSecondNodeWaitsForTheFirstNodesClosingAndDoesNotRepeatIt) {
  cwtest::TempDir dir;
  tourtest::WriteTokenLibrary(dir);
  const MayTournament may;
  may.Write(dir.path());
  // Three pipes, each with read end [0] and write end [1]: locked and done run from the first node
  // to the second, go from the second to the first.
  int locked[2], go[2], done[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);

  const auto first = [&] {
    Node a(dir.path());
    game::DayMaintenance(a.door, a.t, [&](RolloverStep step) {
      if (step != RolloverStep::kPlayersMovedAside) return;
      SendByte(locked[1]);
      if (!AwaitByte(go[0])) throw std::runtime_error("the second node never waited");
    });
    SendByte(done[1]);
  };
  const auto second = [&] {
    if (!AwaitByte(locked[0])) throw std::runtime_error("the first node never took the lock");
    Node b(dir.path());
    // While waiting, lets the first node finish and waits until it has.
    b.clock.After(1.5, [&] {
      SendByte(go[1]);
      if (!AwaitByte(done[0])) throw std::runtime_error("the first node never finished");
    });
    game::DayMaintenance(b.door, b.t);
    // The second node's findings go to a file in the shared directory and are read back after both
    // nodes finish.
    std::ofstream out(dir.path() / "second.out");
    out << b.t.Champions.LastMonthDate << ' ' << b.Rebuilt() << ' ' << b.clock.waited();
  };
  ASSERT_TRUE(cwtest::RunOnTwoNodes(first, second));

  EXPECT_EQ(ReadFile(dir.path(), "second.out"), "06-01-2026 0 2")
      << "the second node re-read the new month after two waits and rebuilt nothing";
  EXPECT_EQ(Bytes(tourtest::StoredChampions(dir.path())), Bytes(may.Closed().champions));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / kClosing));
}

// ---- A caller lost during the maintenance ---------------------------------------------

// How the caller goes: the line drops in a remote run, or a hang-up arrives in a local one.
enum class Loss { kCarrier, kHangUpSignal };

class LostDuringMaintenance : public Maintenance, public ::testing::WithParamInterface<Loss> {};

// The caller is gone before the start: a dropped carrier, or a SIGHUP raised in local mode and
// held by the watch. The run must first finish the closing, then end as a dropped carrier through
// closeDoor once; the hook records whether the closing was complete at that moment.
TEST_P(LostDuringMaintenance, EndsTheRunOnlyAfterTheMaintenance) {
  const MayTournament may;
  may.Write(t.dir.path());
  platform::SignalWatch watch;
  if (GetParam() == Loss::kCarrier) {
    t.line.DropCarrier();
  } else {
    t.MakeLocal();
    t.door.signals = &watch;
    raise(SIGHUP);  // blocked: it waits in the watch
  }
  bool closedWhenDone = false;
  int closings = 0;
  t.door.hooks.closeDoor = [&] {
    ++closings;
    closedWhenDone =
        !Exists(kClosing) && tourtest::StoredChampions(t.dir.path()).LastMonthDate == "06-01-2026";
  };
  EXPECT_EQ(EndReason("06-01-2026"), vrl::kCarrierDropped) << "-1: the run went on";
  EXPECT_EQ(closings, 1);
  EXPECT_TRUE(closedWhenDone);
  ExpectMayClosed(may);
}

INSTANTIATE_TEST_SUITE_P(Maintenance, LostDuringMaintenance,
                         ::testing::Values(Loss::kCarrier, Loss::kHangUpSignal),
                         [](const auto& info) {
                           return std::string(info.param == Loss::kCarrier ? "Carrier" : "HangUp");
                         });

// A run with no loss leaves the Closing flag off and does not switch to local mode.
TEST_F(Maintenance, AMaintenanceWithoutLossLeavesTheDoorAsItWas) {
  tourtest::WriteChampions(t.dir.path(), MonthRecord("06-01-2026", 14));
  tourtest::WriteHands(t.dir.path(), 30);
  Start("06-15-2026");
  EXPECT_FALSE(t.door.Closing);
  EXPECT_FALSE(t.door.LocalMode);
}

}  // namespace
