// The score screens: standings, a day's score card, the month's day champions and last
// month's summary, with their columns, pages and the files they read.
#include "game/score_screens.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/files.h"
#include "platform/local_terminal.h"
#include "records/records.h"
#include "tests/support/library_files.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"

namespace {

using game::Currency;

// A caller on the 15th of June 2026 in front of the score screens.
struct ScreenDoor : cwtest::TestDoor {
  // The door, its library and the initial champions record.
  ScreenDoor() {
    clock.Set("06-15-2026", 43200);
    // The screens draw their texts, such as {26}, from this library, so it must be written before
    // any screen runs.
    tourtest::WriteTokenLibrary(dir);
    cwtest::StartInput(*this);
    // Today and the playing day are both 15, so day 15 is what the score card offers and what the
    // DayScore column reads.
    tour.TodayDay = tour.PlayDay = 15;
    // A fresh champions record, so champion names and scores start from the record's own defaults.
    tour.Champions = game::NewChampionsRecord(door);
  }
  // Types the caller's keys, runs a screen and returns what it sent.
  std::string Run(const std::string& keys, const std::function<void()>& screen) {
    // The keys are queued before the screen starts, so its prompts read them as already typed;
    // Sent returns everything the screen produced.
    line.Type(keys);
    screen();
    return Sent();
  }

  game::Tournament tour;
};

// How often `part` occurs in `text`.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  // Each search resumes one past the last match, so overlapping matches count: "aa" occurs twice
  // in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Text preceded by blanks to `width` columns.
std::string Right(const std::string& text, size_t width) {
  // Requires text to be no wider than width; Right("900", 11) gives eight blanks and then "900".
  return std::string(width - text.size(), ' ') + text;
}

// `n` players, the first with the best month and day, each earning less than the one
// before.
std::vector<game::PlayerRecord> Players(int n) {
  std::vector<game::PlayerRecord> players;
  for (int i = 1; i <= n; ++i) {
    // Scores fall by 100 per player; with n = 3 they are 300, 200 and 100, so file order is also
    // rank order.
    game::PlayerRecord p = tourtest::Player("PLAYER " + std::to_string(i), 100 * (n - i + 1));
    // Day 15's score equals the month's, so any list by today's score keeps the same order.
    p.DayScore[15] = p.MonthScore;
    players.push_back(p);
  }
  return players;
}

// `n` results, the first with the best total.
std::vector<game::ResultRecord> Results(int n) {
  std::vector<game::ResultRecord> results;
  for (int i = 1; i <= n; ++i) {
    game::ResultRecord r;
    r.Name = game::FixedText("PLAYER " + std::to_string(i), 30);
    r.MonthTotal = Currency::Points(100 * (n - i + 1));
    // A blank champion-days field counts as no days, so no bonus disturbs the order.
    r.ChampDays = game::FixedText("", 62);
    results.push_back(r);
  }
  return results;
}

// ---- Standings ------------------------------------------------------------------------

TEST(Standings, AnEmptyMonthShowsTheHeadingsAndNoRows) {
  ScreenDoor t;
  // "x" answers the screen's last key prompt.
  const std::string sent = t.Run("x", [&] { game::StandingsScreen(t.door, t.tour, false); });
  EXPECT_EQ(t.caller.Row(1), "{26}");
  for (int row = 10; row <= 21; ++row) EXPECT_EQ(t.caller.Row(row), "") << row;
  EXPECT_NE(sent.find("Any Key "), std::string::npos);
  EXPECT_EQ(t.caller.Row(23), "") << "the last prompt is blanked";
  // No player file was written, and showing the screen does not create one.
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "CRTWALLS.DAT")) << "reading made no file";
}

TEST(Standings, RanksByMonthlyScoreWithTheBonusAndShowsEveryColumn) {
  ScreenDoor t;
  game::PlayerRecord ann = tourtest::Player("ANN", 16000);
  ann.HandsWon = 3;
  ann.DaysPlayed = 4;
  ann.DayScore[15] = Currency::Points(2000);
  tourtest::WritePlayers(t.dir.path(), {tourtest::Player("BOB", 20000), ann});
  t.tour.Champions.DayChampRecord[3] = 2;  // ANN holds day 3
  t.Run("x", [&] { game::StandingsScreen(t.door, t.tour, false); });

  // ANN's 16,000 plus 5,000 for her one champion day gives 21,000, which outranks BOB's 20,000.
  // After the place and a 20-column name come columns of 11, 9, 12, 4, 6 and 10.
  EXPECT_EQ(t.caller.Row(10), "   1.  " + game::FixedText("ANN", 20) + Right("16,000", 11) +
                                  Right("5,000", 9) + Right("21,000", 12) + Right("3", 4) +
                                  Right("4", 6) + Right("2,000", 10));
  EXPECT_EQ(t.caller.Row(11), "   2.  " + game::FixedText("BOB", 20) + Right("20,000", 11) +
                                  Right("0", 9) + Right("20,000", 12) + Right("0", 4) +
                                  Right("0", 6) + Right("0", 10));
  EXPECT_EQ(t.caller.Fg(10, 4), 15);   // place
  EXPECT_EQ(t.caller.Fg(10, 8), 14);   // name
  EXPECT_EQ(t.caller.Fg(10, 35), 15);  // monthly score, bonus and total
  EXPECT_EQ(t.caller.Fg(10, 63), 14);  // hands won and days played
  EXPECT_EQ(t.caller.Fg(10, 75), 15);  // today's score
}

TEST(Standings, AVacantRecordTakesNoPlaceAndItsNumberNoBonus) {
  ScreenDoor t;
  // Record 2 is a removed player's; a day still naming it gives nobody a bonus.
  tourtest::WritePlayers(t.dir.path(), {tourtest::Player("ANN", 100), game::VacantRecord(),
                                        tourtest::Player("CY", 300)});
  t.tour.Champions.DayChampRecord[4] = 2;
  t.Run("x", [&] { game::StandingsScreen(t.door, t.tour, false); });
  // The vacant record takes no place, so CY's 300 ranks first and ANN's 100 second.
  EXPECT_EQ(t.caller.Row(10).substr(0, 10), "   1.  CY ");
  EXPECT_EQ(t.caller.Row(11).substr(0, 10), "   2.  ANN");
  EXPECT_EQ(t.caller.Row(12), "") << "no third line";
}

TEST(Standings, SavesTheCallersRecordFirstWhenAsked) {
  ScreenDoor t;
  tourtest::WritePlayers(t.dir.path(), {tourtest::Player("ANN", 100)});
  t.tour.Player = tourtest::Player("ANN", 900);
  t.tour.PlayerRecordNumber = 1;
  // true writes t.tour.Player over record 1 before the list is read, so 900 shows instead of the
  // file's 100.
  t.Run("x", [&] { game::StandingsScreen(t.door, t.tour, true); });
  EXPECT_EQ(t.caller.Text(10, 28, 11), Right("900", 11));
}

TEST(Standings, CentresTheChampionLinesWithHalvesToEven) {
  const struct {
    const char* name;
    int64_t score;
    int allTimeCol;  // 40 - (name + score text + 27) / 2
  } cases[] = {
      {"Nobody", 0, 23},         // 34 wide
      {"JANE DOE", 17500, 20},   // 41: 19.5 goes up to 20
      {"JANE DOES", 17500, 19},  // 42
      {"JANE DOESS", 17500, 18}  // 43: 18.5 goes down to 18
  };
  // A new door for each case, so no case reads another's screen.
  for (const auto& c : cases) {
    ScreenDoor t;
    t.tour.Champions.AllTimeName = game::FixedText(c.name, 30);
    t.tour.Champions.AllTimeScore = Currency::Points(c.score);
    t.Run("x", [&] { game::StandingsScreen(t.door, t.tour, false); });
    // Reads from one column before allTimeCol to take in the blank that leads the heading.
    EXPECT_EQ(t.caller.Text(3, c.allTimeCol - 1, 19), " All Time Champion ") << c.name;
    EXPECT_EQ(t.caller.Fg(3, c.allTimeCol), 14);
    // "No Champ" with 0 and the 30 columns of its texts: 39 wide, 20.5 goes down to 20.
    EXPECT_EQ(t.caller.Row(5), std::string(19, ' ') + "Last Months Champion is No Champ with 0");
  }
}

TEST(Standings, ReadsThePlayerFileAndLetsItGoBeforeTheFirstPagePrompt) {
  ScreenDoor t;
  t.door.MultiNode = true;
  // Thirteen players is one more than the twelve a standings page holds, so the screen stops at a
  // page prompt.
  tourtest::WritePlayers(t.dir.path(), Players(13));
  std::optional<bool> lockable;
  // Runs once the screen has waited 2 on the clock. The exclusive open of the player file succeeds
  // only if the screen no longer holds it, and "xx" then answers the page and last prompts.
  t.clock.After(2, [&] {
    try {
      platform::RecordFile file(t.files, "CRTWALLS.DAT", 504, platform::RecordFile::Mode::kRead,
                                platform::Lock::kExclusive);
      lockable = true;
    } catch (const platform::RunError&) {
      lockable = false;
    }
    t.line.Type("xx");
  });
  t.Run("", [&] { game::StandingsScreen(t.door, t.tour, false); });
  // Left unset, the callback never ran, meaning the screen never waited on the clock.
  ASSERT_TRUE(lockable.has_value()) << "the prompt never waited";
  EXPECT_TRUE(*lockable);
}

// ---- Pages of all three lists ---------------------------------------------------------

enum class Screen { kStandings, kScoreCard, kSummary };

struct PageCase {
  const char* name;
  Screen screen;
  // The count of records written to the listed file.
  int rows;
  // The page prompts expected before the last page.
  int prompts;
};

class Pages : public ::testing::TestWithParam<PageCase> {
 protected:
  // Writes the file the screen lists, runs it with enough keys and returns what it sent.
  std::string RunScreen(const std::string& keys) {
    const PageCase& c = GetParam();
    if (c.screen == Screen::kSummary) {
      // The summary lists last month's results file; the other two list the player file.
      tourtest::WriteResults(t.dir.path(), Results(c.rows));
    } else {
      tourtest::WritePlayers(t.dir.path(), Players(c.rows));
    }
    switch (c.screen) {
      case Screen::kStandings:
        return t.Run(keys, [&] { game::StandingsScreen(t.door, t.tour, false); });
      case Screen::kScoreCard:
        // The leading "\r" accepts the day the score card offers, which is today.
        return t.Run("\r" + keys, [&] { EXPECT_TRUE(game::DayScoreCard(t.door)); });
      case Screen::kSummary:
        return t.Run(keys, [&] { game::MonthlySummary(t.door); });
    }
    // Not reached for the three enum values; it keeps every path returning.
    return "";
  }
  // The text that shows a page prompt in what the screen sent.
  const char* PromptText() const {
    // The standings prompt is a library token; the other two send literal text containing this
    // part.
    return GetParam().screen == Screen::kStandings ? "{19}" : "ontinue   [";
  }
  // The row of the first listed player.
  int FirstRow() const { return GetParam().screen == Screen::kStandings ? 10 : 6; }

  ScreenDoor t;
};

TEST_P(Pages, PromptOnlyWhenMorePlayersFollow) {
  const PageCase& c = GetParam();
  // One key per page prompt, plus one for the last prompt.
  const std::string sent = RunScreen(std::string(c.prompts + 1, 'x'));
  EXPECT_EQ(Count(sent, PromptText()), c.prompts);
  EXPECT_FALSE(t.line.CharsWaiting()) << "every key was read";
  const std::string lastRank = std::to_string(c.rows) + ".";
  // Pages hold 12 standings rows, 14 score-card rows or 16 summary rows. Without a prompt the last
  // rank is on the last listed row; with prompts it opens the last page, as 13 standings put "13."
  // on row 10.
  EXPECT_NE(t.caller.Row(FirstRow() + (c.prompts ? 0 : c.rows - 1)).find(lastRank),
            std::string::npos)
      << "the last player stands where the last page starts";
  if (c.prompts) {
    // Each prompting case leaves one row on its last page, so the row below is empty only if the
    // page was cleared.
    EXPECT_EQ(t.caller.Row(FirstRow() + 1), "") << "the page was cleared";
  }
}

// Reuses the Pages fixture and its RunScreen with cases of its own.
class Aborts : public Pages {};

TEST_P(Aborts, StopTheList) {
  // "A" at the first page prompt aborts the list; "z" is left queued to show that no key is read
  // afterwards.
  const std::string sent = RunScreen("Az");
  EXPECT_EQ(Count(sent, PromptText()), 1);
  // Neither form of the last prompt is sent after an abort.
  EXPECT_EQ(Count(sent, "ontinue..."), 0) << "no last prompt";
  EXPECT_EQ(Count(sent, "to continue"), 0) << "no last prompt";
  EXPECT_TRUE(t.line.CharsWaiting()) << "no key read after the abort";
}

INSTANTIATE_TEST_SUITE_P(ScoreScreens, Pages,
                         ::testing::Values(PageCase{"Standings12", Screen::kStandings, 12, 0},
                                           PageCase{"Standings13", Screen::kStandings, 13, 1},
                                           PageCase{"Standings25", Screen::kStandings, 25, 2},
                                           PageCase{"ScoreCard14", Screen::kScoreCard, 14, 0},
                                           PageCase{"ScoreCard15", Screen::kScoreCard, 15, 1},
                                           PageCase{"Summary16", Screen::kSummary, 16, 0},
                                           PageCase{"Summary17", Screen::kSummary, 17, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(ScoreScreens, Aborts,
                         ::testing::Values(PageCase{"Standings", Screen::kStandings, 13, 1},
                                           PageCase{"ScoreCard", Screen::kScoreCard, 15, 1},
                                           PageCase{"Summary", Screen::kSummary, 17, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Score card -----------------------------------------------------------------------

TEST(ScoreCard, ListsTheDaysScoresAndThoseWhoDidNotPlayLastInFileOrder) {
  ScreenDoor t;
  std::vector<game::PlayerRecord> players;
  // Only day 12 is set, and ADA and CAL score 0 on it.
  for (const auto& [name, score] : {std::pair{"ADA", 0}, {"BEN", 500}, {"CAL", 0}, {"DOT", 1900}}) {
    game::PlayerRecord p = tourtest::Player(name, 5000);
    p.DayScore[12] = Currency::Points(score);
    players.push_back(p);
  }
  tourtest::WritePlayers(t.dir.path(), players);
  bool shown = false;
  // "12" and return pick day 12; "x" answers the last prompt.
  t.Run("12\rx", [&] { shown = game::DayScoreCard(t.door); });
  EXPECT_TRUE(shown);
  EXPECT_EQ(t.caller.Row(1), std::string(27, ' ') + "* June 12th Score Card *");
  EXPECT_EQ(t.caller.Row(3), std::string(17, ' ') + "Rank         Player                   Score");
  const std::string blanks(17, ' ');
  // Ranked by the day's score, 1,900 above 500. The zero scores follow as "Not Played" in file
  // order, ADA before CAL, after 17 blanks, a 7-column rank, a 24-column name and a 14-column
  // score.
  EXPECT_EQ(t.caller.Row(6), blanks + "  1.   " + game::FixedText("DOT", 24) + Right("1,900", 14));
  EXPECT_EQ(t.caller.Row(7), blanks + "  2.   " + game::FixedText("BEN", 24) + Right("500", 14));
  EXPECT_EQ(t.caller.Row(8),
            blanks + "  3.   " + game::FixedText("ADA", 24) + Right("Not Played", 14));
  EXPECT_EQ(t.caller.Row(9),
            blanks + "  4.   " + game::FixedText("CAL", 24) + Right("Not Played", 14));
  EXPECT_EQ(t.caller.Fg(6, 25), 11);
  EXPECT_EQ(t.caller.Fg(6, 60), 15);
}

TEST(ScoreCard, LeavesAVacantRecordOut) {
  ScreenDoor t;
  game::PlayerRecord ann = tourtest::Player("ANN", 100);
  ann.DayScore[12] = Currency::Points(100);
  tourtest::WritePlayers(t.dir.path(), {game::VacantRecord(), ann});
  t.Run("12\rx", [&] { game::DayScoreCard(t.door); });
  const std::string blanks(17, ' ');
  EXPECT_EQ(t.caller.Row(6), blanks + "  1.   " + game::FixedText("ANN", 24) + Right("100", 14));
  EXPECT_EQ(t.caller.Row(7), "") << "no \"Not Played\" line for the vacant record";
}

TEST(ScoreCard, RefusesADayOutsideTheMonth) {
  for (const char* typed : {"0\r", "31\r"}) {  // June has 30 days
    ScreenDoor t;
    bool shown = true;
    const std::string sent = t.Run(typed, [&] { shown = game::DayScoreCard(t.door); });
    EXPECT_FALSE(shown) << typed;
    // A refused day sends token {37}, draws no card and returns false.
    EXPECT_NE(sent.find("{37}"), std::string::npos) << typed;
    EXPECT_EQ(sent.find("Score Card"), std::string::npos) << typed;
  }
}

TEST(ScoreCard, OffersTodayAndAsksAgainAfterASysopChat) {
  ScreenDoor t;
  // The F7 press at the local keyboard comes while the day question waits.
  t.local.Press(platform::scan::kF7);  // the sysop chats while the question waits
  bool shown = false;
  // The return after the chat still accepts today, so the card shows and {37} is never sent.
  const std::string sent = t.Run("\rx", [&] { shown = game::DayScoreCard(t.door); });
  EXPECT_TRUE(shown) << "the chat is no answer";
  EXPECT_EQ(sent.find("{37}"), std::string::npos);
  EXPECT_NE(t.caller.Row(1).find("June 15th Score Card"), std::string::npos);
}

// ---- Month champions ------------------------------------------------------------------

TEST(MonthChampions, ShowsEveryDayOfTheMonthInTwoColumnsWithTheUnplayedMark) {
  ScreenDoor t;
  game::ChampionsRecord& c = t.tour.Champions;
  c.DayChampName[1] = game::FixedText("ANN", 30);
  c.DayChampScore[1] = Currency::Points(1200);
  c.DayChampName[2] = game::FixedText("Player's Tied", 30);
  c.DayChampScore[2] = Currency::Points(700);
  // Day 2's DayOpened of -1 takes away the mark that day 1 still shows.
  t.tour.Player.DayOpened[2] = -1;
  t.Run("x", [&] { game::MonthChampions(t.door, t.tour); });

  EXPECT_EQ(t.caller.Row(1), std::string(26, ' ') + "* Monthly Champs For June *");
  // Days pair across a row, odd on the left and even on the right. Each half is the ordinal, the
  // mark, a 20-column name and a 10-column score.
  EXPECT_EQ(t.caller.Row(5), " 1st  * " + game::FixedText("ANN", 20) + Right("1,200", 10) +
                                 "   2nd    " + game::FixedText("Player's Tied", 20) +
                                 Right("700", 10));
  EXPECT_EQ(t.caller.Fg(5, 7), 2);    // the mark
  EXPECT_EQ(t.caller.Fg(5, 9), 11);   // the name
  EXPECT_EQ(t.caller.Fg(5, 30), 12);  // the score
  // Rows 5 to 19 hold fifteen pairs, so day 30 ends row 19 and row 20 stays empty.
  EXPECT_EQ(t.caller.Text(19, 42, 4), "30th");
  EXPECT_EQ(t.caller.Row(20), "") << "June has no 31st";
  EXPECT_EQ(t.caller.Row(22), std::string(21, ' ') + "* Denotes days you have not played.");
}

// ---- Monthly summary ------------------------------------------------------------------

TEST(MonthlySummary, BeforeTheFirstClosingSaysThereIsNoneForThreeSeconds) {
  ScreenDoor t;
  // No results file exists, so the screen reports none and waits 3.0 on the clock.
  t.Run("", [&] { game::MonthlySummary(t.door); });
  EXPECT_EQ(t.caller.Row(12), std::string(19, ' ') + "Monthly Summary For May Not Available...");
  EXPECT_EQ(t.caller.Fg(12, 40), 15);
  EXPECT_DOUBLE_EQ(t.clock.waited(), 3.0);
}

TEST(MonthlySummary, RanksLastMonthByTotalWithEveryColumn) {
  ScreenDoor t;
  game::ResultRecord ann;
  ann.Name = game::FixedText("ANN", 30);
  ann.MonthTotal = Currency::Points(3000);
  ann.MonthBonus = Currency::Points(10000);
  // "0317" holds two two-digit entries, shown as 2 champion days in ANN's row.
  ann.ChampDays = game::FixedText("0317", 62);
  ann.DaysPlayed = 4;
  ann.HandsWon = 1;
  game::ResultRecord cy;
  cy.Name = game::FixedText("CY", 30);
  cy.MonthTotal = Currency::Points(12000);
  cy.MonthBonus = Currency::Points(5000);
  cy.ChampDays = game::FixedText("05", 62);
  cy.DaysPlayed = 2;
  // ANN is written first, so the order shown comes from ranking, not from the file.
  tourtest::WriteResults(t.dir.path(), {ann, cy});
  t.Run("x", [&] { game::MonthlySummary(t.door); });

  EXPECT_EQ(t.caller.Row(1), std::string(20, ' ') + "* Court Walls Monthly Summary For May *");
  // CY's 12,000 + 5,000 = 17,000 beats ANN's 3,000 + 10,000 = 13,000, so the sum ranks, not the
  // bonus. The last three columns are champion days, days played and hands won.
  EXPECT_EQ(t.caller.Row(6), "   1. " + game::FixedText("CY", 20) + Right("12,000", 9) +
                                 Right("5,000", 10) + Right("17,000", 11) + Right("1", 6) +
                                 Right("2", 8) + Right("0", 7));
  EXPECT_EQ(t.caller.Row(7), "   2. " + game::FixedText("ANN", 20) + Right("3,000", 9) +
                                 Right("10,000", 10) + Right("13,000", 11) + Right("2", 6) +
                                 Right("4", 8) + Right("1", 7));
  EXPECT_EQ(t.caller.Fg(6, 8), 14);
  EXPECT_EQ(t.caller.Fg(6, 60), 14);
}

TEST(CountChampDays, CountsUpToTheFirstEmptyEntry) {
  std::string all;
  // "01" to "31": 31 two-digit entries filling all 62 characters.
  for (int day = 1; day <= 31; ++day) all += (day < 10 ? "0" : "") + std::to_string(day);
  const struct {
    std::string days;
    int count;
  } cases[] = {{game::FixedText("0317", 62), 2},
               {std::string(62, ' '), 0},
               {"", 0},
               {"0300" + std::string(58, ' '), 1},
               {"03  17", 1},
               {all, 31}};
  // "0300" counts one day because "00" ends the list; "03  17" counts one because the blank entry
  // ends it before 17 is read.
  for (const auto& c : cases) EXPECT_EQ(game::CountChampDays(c.days), c.count) << c.days;
}

}  // namespace
