// Vacant records (removed players) in the tournament's rules: left out of the standings,
// the bulletins and the month's closing; and a day's champion worked out again from the
// records with the game's tie rules.
#include <gtest/gtest.h>

#include "records/bulletins.h"
#include "records/month_close.h"
#include "records/text.h"
#include "records/tournament_data.h"

namespace {

using game::Currency;

// A player with a name, a monthly score and one day's score.
game::PlayerRecord Player(const std::string& name, int64_t month, int day = 0, int64_t score = 0) {
  game::PlayerRecord p = game::NewPlayerRecord(name, 3);
  p.MonthScore = Currency::Points(month);
  if (day > 0) p.DayScore[day] = Currency::Points(score);
  return p;
}

TEST(VacantRecord, IsBlankWithZeroScoresAndCountsAndNoNameMatchesIt) {
  const game::PlayerRecord v = game::VacantRecord();
  EXPECT_TRUE(game::IsVacant(v));
  const platform::Bytes bytes = game::Encode(v);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 30), std::string(30, ' '));
  EXPECT_TRUE(game::IsVacant(game::DecodePlayer(platform::Bytes(504, 0))))
      << "a record of zero bytes (past the end of the file) is vacant too";
  EXPECT_FALSE(game::IsVacant(Player("A", 0)));
}

TEST(VacantRecord, TheStandingsAndTheBulletinsLeaveItOut) {
  game::ChampionsRecord c = game::NewChampionsRecord("06-15-2026");
  c.DayChampRecord[2] = 2;  // a day entry still naming the vacant record
  const std::vector<game::PlayerRecord> players = {Player("ANN", 100), game::VacantRecord(),
                                                   Player("CY", 300)};
  const std::vector<game::Standing> s = game::RankStandings(c, players);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].recordNumber, 3);
  EXPECT_EQ(s[1].recordNumber, 1);
  EXPECT_EQ(s[1].place, 2);

  const game::Bulletins b = game::BuildBulletins(c, players, 15);
  EXPECT_NE(b.plain.find("  1.  CY"), std::string::npos) << b.plain;
  EXPECT_NE(b.plain.find("  2.  ANN"), std::string::npos);
  EXPECT_EQ(b.plain.find("  3."), std::string::npos) << "no line for the vacant record";
}

TEST(VacantRecord, TheMonthsClosingLeavesItOut) {
  game::ChampionsRecord c = game::NewChampionsRecord("05-20-2026");
  c.DayChampRecord[7] = 1;  // the removed player's day, still in the record
  const game::MonthClose only = game::CloseMonth(c, {game::VacantRecord()}, "06-01-2026");
  EXPECT_TRUE(only.results.empty());
  EXPECT_EQ(game::TrimBlanks(only.champions.LastMonthName), "No Champ")
      << "a month of vacant records has no champion, not a blank one";

  const game::MonthClose month =
      game::CloseMonth(c, {game::VacantRecord(), Player("ANN", 50)}, "06-01-2026");
  ASSERT_EQ(month.results.size(), 1u);
  EXPECT_EQ(game::TrimBlanks(month.results[0].Name), "ANN");
  EXPECT_EQ(month.results[0].MonthBonus, Currency());
  EXPECT_EQ(game::TrimBlanks(month.champions.LastMonthName), "ANN");
}

TEST(RecomputeDayChampion, FollowsTheGamesTieRules) {
  const struct {
    std::vector<int64_t> scores;  // day 9's score of records 1, 2, 3
    int record;
    const char* name;
    int64_t best;
  } cases[] = {
      {{0, 0, 0}, 0, "Nobody Yet", 0},
      {{200, 500, 100}, 2, "P2", 500},
      {{500, 500, 100}, 0, "Player's Tied", 500},
      {{100, 0, 100}, 0, "Player's Tied", 100},
  };
  for (const auto& k : cases) {
    std::vector<game::PlayerRecord> players;
    for (size_t i = 0; i < k.scores.size(); ++i) {
      players.push_back(Player("P" + std::to_string(i + 1), 0, 9, k.scores[i]));
    }
    game::ChampionsRecord c = game::NewChampionsRecord("06-15-2026");
    game::RecomputeDayChampion(c, 9, players);
    EXPECT_EQ(c.DayChampRecord[9], k.record) << k.name;
    EXPECT_EQ(game::TrimBlanks(c.DayChampName[9]), k.name);
    EXPECT_EQ(c.DayChampScore[9], Currency::Points(k.best)) << k.name;
  }
  // A vacant record takes no part even with scores left in it.
  game::PlayerRecord ghost = game::VacantRecord();
  ghost.DayScore[9] = Currency::Points(900);
  game::ChampionsRecord c = game::NewChampionsRecord("06-15-2026");
  game::RecomputeDayChampion(c, 9, {ghost, Player("P2", 0, 9, 10)});
  EXPECT_EQ(c.DayChampRecord[9], 2);
}

}  // namespace
