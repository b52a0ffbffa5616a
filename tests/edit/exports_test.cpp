// The exports for scripts and web pages: the same standings as the record library ranks
// them, CSV and JSON as written, and the real cw_edit's command line.
#include "edit/exports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "records/text.h"
#include "tests/edit/edit_fixture.h"
#include "tests/support/tmux_session.h"

namespace {

using edit::ExportKind;

// The crafted month: ties, bonuses and a vacant record.
class ExportMonth : public edittest::EditFixture {
 protected:
  // CY's score is raised to ANN's 1200 to make a tie. Record 4 is vacant and DEE is record 5, and
  // the day 15 scores of ANN and DEE appear as today_score in the expected rows.
  ExportMonth() {
    // ANN 1,200 + BOB's days 3 to 5 as in the fixture; CY ties ANN's total later in the
    // file; record 4 is vacant; DEE has a name a spreadsheet must quote.
    players[2].MonthScore = game::Currency::Points(1200);
    players.push_back(game::VacantRecord());
    players.push_back(tourtest::Player("Dee \"Ace\", Jr. \x82", 300));
    players[4].DayScore[15] = game::Currency::Points(300);
    players[0].DayScore[15] = game::Currency::Points(150);
    Store();
  }

  // The export as CSV.
  std::string Csv(ExportKind kind) const {
    // Each call reads the files afresh, so a Store made in a test is seen.
    return edit::WriteCsv(edit::BuildExport(kind, edit::ReadTournament(files), edittest::kToday));
  }
};

TEST_F(ExportMonth, StandingsFollowTheRecordLibrarysRanking) {
  const edit::Table t =
      edit::BuildExport(ExportKind::kStandings, edit::ReadTournament(files), edittest::kToday);
  const std::vector<game::Standing> ranked = game::RankStandings(champions, players);
  ASSERT_EQ(t.rows.size(), ranked.size());
  ASSERT_EQ(t.rows.size(), 4u) << "the vacant record is left out";
  for (size_t i = 0; i < ranked.size(); ++i) {
    // recordNumber is 1-based, so the record sits at index recordNumber - 1 of the fixture's
    // vector.
    const game::PlayerRecord& p = players[static_cast<size_t>(ranked[i].recordNumber - 1)];
    EXPECT_EQ(t.rows[i][0].text, std::to_string(ranked[i].place));
    EXPECT_EQ(t.rows[i][3].text, ranked[i].bonus.Text());
    EXPECT_EQ(t.rows[i][4].text, ranked[i].total.Text());
    // The total is month score plus bonus: BOB's 2200 plus 15000 for days 3 to 5 gives 17200.
    EXPECT_EQ(t.rows[i][4].text, (p.MonthScore + ranked[i].bonus).Text());
  }
  // ANN and CY both total 1200. ANN comes first as the earlier record, and each gets a rank of its
  // own, 2 and 3. DEE's name is quoted with its inner quotes doubled, and every row ends in CRLF.
  EXPECT_EQ(Csv(ExportKind::kStandings),
            "rank,name,month_score,bonus,total,hands_won,days_played,today_score\r\n"
            "1,Bob,2200,15000,17200,0,0,0\r\n"
            "2,Ann,1200,0,1200,0,0,150\r\n"
            "3,Cy,1200,0,1200,0,0,0\r\n"
            "4,\"Dee \"\"Ace\"\", Jr. \xC3\xA9\",300,0,300,0,0,300\r\n");
}

TEST_F(ExportMonth, JsonHasTheSameKeysAndNumbersAsNumbers) {
  const std::string json = edit::WriteJson(
      edit::BuildExport(ExportKind::kStandings, edit::ReadTournament(files), edittest::kToday));
  // The text up to the start of the second object holds the first object: its keys match the CSV
  // header and its numbers are unquoted.
  EXPECT_EQ(json.substr(0, json.find("\n  {", 2) + 1),
            "[\n  {\"rank\": 1, \"name\": \"Bob\", \"month_score\": 2200, \"bonus\": 15000, "
            "\"total\": 17200, \"hands_won\": 0, \"days_played\": 0, \"today_score\": 0},\n");
  EXPECT_NE(json.find("\"name\": \"Dee \\\"Ace\\\", Jr. \xC3\xA9\""), std::string::npos) << json;
  EXPECT_EQ(json.substr(json.size() - 4), "}\n]\n");
  // A table with a header and no rows writes an empty array, not an empty string.
  EXPECT_EQ(edit::WriteJson(edit::Table{{"rank"}, {}}), "[]\n");
}

TEST_F(ExportMonth, PlayersChampionsAndResultsNameTheirColumns) {
  const std::string players = Csv(ExportKind::kPlayers);
  EXPECT_EQ(players.substr(0, players.find("\r\n")),
            "record,name,month_score,bonus,hands_won,days_played,extra_hands,last_visit");
  // Rows carry record numbers as stored, so DEE stays 5 and the vacant 4 is absent rather than
  // renumbered.
  EXPECT_NE(players.find("\r\n5,\"Dee"), std::string::npos) << "record numbers as stored";
  EXPECT_EQ(players.find("\r\n4,"), std::string::npos) << "no vacant record";

  const std::string champs = Csv(ExportKind::kChampions);
  // Champion rows read kind, day, name, score, record and an empty date. The month's day 30 is
  // listed and day 31 is not.
  EXPECT_NE(champs.find("day,3,Bob,800,2,\r\n"), std::string::npos) << champs;
  EXPECT_NE(champs.find("day,6,Player's Tied,300,0,\r\n"), std::string::npos);
  EXPECT_NE(champs.find("day,30,Nobody Yet,0,0,\r\n"), std::string::npos);
  EXPECT_EQ(champs.find("day,31,"), std::string::npos) << "June has 30 days";
  EXPECT_NE(champs.find("last_month,,No Champ,0,,06-01-2026\r\n"), std::string::npos);
  EXPECT_NE(champs.find("all_time,,Nobody,0,,06-15-2026\r\n"), std::string::npos);

  game::ResultRecord low{game::FixedText("Low", 30),
                         game::Currency::Points(900),
                         game::Currency::Points(0),
                         game::FixedText("", 62),
                         4,
                         1};
  game::ResultRecord high{game::FixedText("High", 30),
                          game::Currency::Points(100),
                          game::Currency::Points(10000),
                          game::FixedText("0317", 62),
                          9,
                          2};
  // Results are ranked by total: High's 100 + 10000 = 10100 comes ahead of Low's 900, though Low's
  // month score is higher. High's day field gives two days, so its days_won is 2.
  tourtest::WriteResults(dir.path(), {low, high});
  EXPECT_EQ(Csv(ExportKind::kResults),
            "rank,name,month_score,bonus,total,days_won,champ_days,days_played,hands_won\r\n"
            "1,High,100,10000,10100,2,3 17,9,2\r\n"
            "2,Low,900,0,900,0,,4,1\r\n");
}

// Runs the real cw_edit in `dir` with `args`; its standard output, or its standard error
// when `errors`.
cwtest::CommandResult CwEdit(const std::filesystem::path& dir, const std::string& args,
                             bool errors = false) {
  const std::string program = std::string(CW_BINARY_DIR) + "/edit/cw_edit";
  // With errors set, 2>&1 is applied before >/dev/null, so standard error reaches the captured
  // output and standard output is dropped. The reverse order would drop both.
  return cwtest::RunCommand({"sh", "-c",
                             "cd '" + dir.string() + "' && '" + program + "' " + args +
                                 (errors ? " 2>&1 >/dev/null" : "")});
}

TEST(CwEditCommandLine, ExportsWithoutATerminal) {
  cwtest::TempDir dir;
  // No configuration: status 2 and one line on standard error.
  const cwtest::CommandResult none = CwEdit(dir.path(), "export standings", true);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(std::count(none.out.begin(), none.out.end(), '\n'), 1) << none.out;
  EXPECT_NE(none.out.find("CRTWALLS.CFG"), std::string::npos);

  // A month without a player file yet: the header only.
  dir.Write("CRTWALLS.CFG", "BBS\r\nSYSOP\r\nN\r\n");
  const cwtest::CommandResult empty = CwEdit(dir.path(), "export standings");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "rank,name,month_score,bonus,total,hands_won,days_played,today_score\r\n");
  EXPECT_EQ(CwEdit(dir.path(), "export results --json").out, "[]\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "CRTWALLS.DAT")) << "an export creates nothing";

  tourtest::WritePlayers(dir.path(), {tourtest::Player("Ann", 1234567)});
  EXPECT_NE(CwEdit(dir.path(), "export players").out.find("1,Ann,1234567,0,"), std::string::npos);

  const cwtest::CommandResult help = CwEdit(dir.path(), "--help");
  EXPECT_EQ(help.status, 0);
  for (const char* columns :
       {"rank,name,month_score,bonus,total,hands_won,days_played,today_score",
        "record,name,month_score,bonus,hands_won,days_played,extra_hands,",
        "kind,day,name,score,record,date",
        "rank,name,month_score,bonus,total,days_won,champ_days,days_played,"}) {
    EXPECT_NE(help.out.find(columns), std::string::npos) << columns;
  }
  // An unknown export kind and an unknown command both end with status 2.
  EXPECT_EQ(CwEdit(dir.path(), "export scores").status, 2);
  EXPECT_EQ(CwEdit(dir.path(), "nonsense").status, 2);

  // A damaged record whose total passes the money's range: one line and status 1, as the
  // game's overflow error, never a crash.
  game::PlayerRecord huge = tourtest::Player("Max", 0);
  // The raw maximum leaves no room for the 5000 that day 1 adds to record 1, so the total cannot
  // be formed.
  huge.MonthScore = game::Currency::FromRaw(INT64_MAX);
  game::ChampionsRecord champions = game::NewChampionsRecord("06-15-2026");
  champions.DayChampRecord[1] = 1;
  tourtest::WritePlayers(dir.path(), {huge});
  dir.Write("CRTWALLS.CHP",
            std::string(reinterpret_cast<const char*>(game::Encode(champions).data()),
                        game::ChampionsRecord::kSize));
  const cwtest::CommandResult overflow = CwEdit(dir.path(), "export standings", true);
  EXPECT_EQ(overflow.status, 1);
  EXPECT_EQ(std::count(overflow.out.begin(), overflow.out.end(), '\n'), 1) << overflow.out;
  EXPECT_NE(overflow.out.find("Overflow"), std::string::npos) << overflow.out;
}

}  // namespace
