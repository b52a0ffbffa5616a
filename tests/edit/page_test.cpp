// The tournament's web page: the standings screen's order and totals, every record text
// escaped and in its Unicode form, the day champions, the league's page, and the real
// cw_edit writing it whole or not at all.
#include "edit/page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "records/text.h"
#include "tests/edit/edit_fixture.h"
#include "tests/edit/page_rows.h"
#include "tests/league/league_fixture.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using pagetest::TableRows;

// Every page in this file is written with this fixed stamp, so the page's time element can be
// matched exactly.
const edit::PageStamp kStamp{edittest::kToday, "10:11:12"};

// The fixture's month with a tie, a vacant record and the names a web page must not
// trust: markup, a character reference, quotes, and code-page-437 letters, blocks and a
// card suit.
class PageMonth : public edittest::EditFixture {
 protected:
  PageMonth() {
    players[2].MonthScore = game::Currency::Points(1200);  // CY ties ANN, later in the file
    // The vacant record is stored with the others but must not reach the page, which is why the
    // standings test expects seven rows and not eight.
    players.push_back(game::VacantRecord());
    players.push_back(tourtest::Player("<script>alert(1)</script>", 300));
    players.push_back(tourtest::Player("&amp;", 250));
    players.push_back(tourtest::Player("Dee \"Ace\" O'Neil", 200));
    // The score of 1,234,567 puts this name first and tests the thousands separators. Its
    // code-page-437 bytes, including the control byte 0x03, must come out as their UTF-8 forms, as
    // the expected names show.
    players.push_back(tourtest::Player("Zo\x89 \xB0\xB1\xB2\xDB \x03 \xDF\xCD", 1234567));
    // Store runs after every change to the records, because Page reads the tournament back from
    // the files and sees only what was stored.
    Store();
  }

  // The page of the month as written now.
  std::string Page() const {
    // The board name holds an apostrophe and angle brackets, so the title is also checked for
    // escaping.
    return edit::WriteStandingsPage(edit::ReadTournament(files), "Joe's <BBS>", kStamp);
  }
};

TEST_F(PageMonth, StandingsFollowTheScreensOrderWithTheBulletinsTotals) {
  const std::vector<std::vector<std::string>> rows = TableRows(Page(), "standings");
  // The page must follow RankStandings, the order the standings screen uses, row for row.
  const std::vector<game::Standing> ranked = game::RankStandings(champions, players);
  ASSERT_EQ(rows.size(), 7u) << "every player but the vacant record";
  ASSERT_EQ(rows.size(), ranked.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    // recordNumber counts from 1, so record 1 is players[0].
    const game::PlayerRecord& p = players[static_cast<size_t>(ranked[i].recordNumber - 1)];
    // The columns checked are: 0 rank, 1 name, 2 month score, 3 bonus, 4 total and 7 today's
    // score.
    ASSERT_EQ(rows[i].size(), 8u);
    // The rank cell is the position plus a dot, for example "1." for the first row.
    EXPECT_EQ(rows[i][0], std::to_string(i + 1) + ".");
    EXPECT_EQ(rows[i][2], game::ThousandsText(p.MonthScore.Text()));
    EXPECT_EQ(rows[i][3], game::ThousandsText(ranked[i].bonus.Text()));
    EXPECT_EQ(rows[i][4], game::ThousandsText(ranked[i].total.Text()));
  }
  // The leader by a million, BOB by his three days' bonus, ANN before CY on equal totals.
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row[1]);
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "Zo\xC3\xAB \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88 \xE2\x99\xA5 "
                "\xE2\x96\x80\xE2\x95\x90",
                "Bob", "Ann", "Cy", "<script>alert(1)</script>", "&amp;", "Dee \"Ace\" O'Neil"}));
  EXPECT_EQ(rows[0][2], "1,234,567");
  // Bob's total is his month score plus his bonus: 2,200 + 15,000 = 17,200. That bonus lifts him
  // above Ann and Cy, who have 1,200 each.
  EXPECT_EQ(rows[1][3], "15,000");
  EXPECT_EQ(rows[1][4], "17,200");
  EXPECT_EQ(rows[2][7], "0") << "today's score";
}

TEST_F(PageMonth, EveryRecordTextIsEscapedAndNoControlCharacterIsWritten) {
  const std::string page = Page();
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // The name shows as text inside its cell, with every angle bracket turned into a reference.
  EXPECT_NE(page.find(">&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos);
  // A name that looks like a character reference is escaped again, so a reader sees "&amp;" as
  // typed.
  EXPECT_NE(page.find(">&amp;amp;</td>"), std::string::npos);
  // Both quote marks are escaped, so a name can also sit safely inside an attribute.
  EXPECT_NE(page.find(">Dee &quot;Ace&quot; O&#39;Neil</td>"), std::string::npos);
  EXPECT_NE(page.find("<title>Court Walls Score Card - Joe&#39;s &lt;BBS&gt;</title>"),
            std::string::npos);
  // Nothing for the browser to fetch or run: no address, no script, no image.
  for (const char* asked : {"src=", "href=", "url(", "@import", "<img", "<link", "<iframe"}) {
    EXPECT_EQ(page.find(asked), std::string::npos) << asked;
  }
  // Multibyte UTF-8 bytes are all 0x80 or above and pass this check. A raw 0x03 from the card-suit
  // name would fail it.
  for (const char ch : page) {
    const auto u = static_cast<unsigned char>(ch);
    EXPECT_TRUE(u >= 0x20 || ch == '\n') << "control character " << static_cast<int>(u);
  }

  struct Case {
    std::string text, html;
  };
  for (const Case& c : std::vector<Case>{{"a&b", "a&amp;b"},
                                         {"<b>", "&lt;b&gt;"},
                                         {"\"'", "&quot;&#39;"},
                                         {"&amp;", "&amp;amp;"},
                                         {"\xE2\x96\x88", "\xE2\x96\x88"}}) {
    // UTF-8 text passes through HtmlEscape unchanged; only the five markup characters are
    // replaced.
    EXPECT_EQ(edit::HtmlEscape(c.text), c.html) << c.text;
  }
}

TEST_F(PageMonth, ShowsEveryDaysChampionTheChampionsAndTheTimeWritten) {
  const std::string page = Page();
  const std::vector<std::vector<std::string>> days = TableRows(page, "day-champions");
  // The table has one row per day of the month, so June gives 30.
  ASSERT_EQ(days.size(), 30u) << "June";
  EXPECT_EQ(days[2], (std::vector<std::string>{"3", "Bob", "800"}));
  // A tied day names no player and shows "Player's Tied" with the tied score.
  EXPECT_EQ(days[5], (std::vector<std::string>{"6", "Player's Tied", "300"}));
  // A day with no champion shows "Nobody Yet" and a score of 0.
  EXPECT_EQ(days[29], (std::vector<std::string>{"30", "Nobody Yet", "0"}));
  EXPECT_NE(page.find("All Time Champion </span><span class=\"r\">is </span>"
                      "<span class=\"c\">Nobody</span>"),
            std::string::npos);
  EXPECT_NE(page.find("Last Months Champion </span><span class=\"r\">is </span>"
                      "<span class=\"c\">No Champ</span>"),
            std::string::npos);
  // The datetime attribute gives the stamp in machine-readable form, and the visible text gives it
  // as month, day and year.
  EXPECT_NE(page.find("<time datetime=\"2026-06-15T10:11:12\">06-15-2026 at 10:11:12</time>"),
            std::string::npos);
  EXPECT_NE(page.find("Standings for June 2026"), std::string::npos);
}

TEST(LeaguePage, ListsEveryBoardsPlayersWithTheirBoardAndTheLeaguesChampions) {
  // The league has two boards. Packet 0 comes from the board named "Board 1" and packet 1 from
  // "Board 2".
  const leaguetest::League l(2);
  const league::LeagueConfig config = l.Config(0);
  const std::vector<league::Packet> packets = {
      leaguetest::MakePacket(l, 0, 2026, 6, 1, {}, {leaguetest::Player("ALICE", 1500)}),
      leaguetest::MakePacket(
          l, 1, 2026, 6, 1, {},
          {leaguetest::Player("BOB", 2500, 10, 2500), leaguetest::Player("<i>CAROL</i>", 1500)})};
  const league::LeagueMonth month = league::RankLeague(config, packets);
  league::LeagueChampion last;
  last.year = 2026;
  last.month = 5;
  // The ampersand checks that last month's champion is escaped too.
  last.name = "DAN & CO";
  last.boardName = "Board 2";
  last.total = game::Currency::Points(9000);
  const std::string page =
      edit::WriteLeaguePage(edit::LeaguePage{config, month, last, 2026, 6}, kStamp);

  const std::vector<std::vector<std::string>> rows = TableRows(page, "standings");
  ASSERT_EQ(rows.size(), 3u);
  // On this page the rank and name are followed by the board name. BOB's total is 2,500 + 5,000 =
  // 7,500.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1.", "BOB", "Board 2", "2,500", "5,000", "7,500",
                                               "0", "1"}));
  EXPECT_EQ(rows[1][1] + "/" + rows[1][2], "ALICE/Board 1");
  EXPECT_EQ(rows[2][1] + "/" + rows[2][2], "<i>CAROL</i>/Board 2");
  // CAROL's markup appears only escaped; no raw "<i>" is left anywhere on the page.
  EXPECT_EQ(page.find("<i>"), std::string::npos);

  const std::vector<std::vector<std::string>> days = TableRows(page, "day-champions");
  ASSERT_EQ(days.size(), 30u);
  EXPECT_EQ(days[9], (std::vector<std::string>{"10", "BOB", "Board 2", "2,500"}));
  // Unlike the tournament page, a day without a champion here leaves the board and score cells
  // empty.
  EXPECT_EQ(days[0], (std::vector<std::string>{"1", "Nobody Yet", "", ""}));
  EXPECT_NE(page.find("<span class=\"c\">DAN &amp; CO</span><span class=\"r\"> of </span>"
                      "<span class=\"c\">Board 2</span><span class=\"r\"> with </span>"
                      "<span class=\"c\">9,000</span>"),
            std::string::npos);
  EXPECT_NE(page.find("Test League: 2 boards, 3 players"), std::string::npos);
}

// Runs the real cw_edit in `dir` with `args` (a shell's words).
cwtest::CommandResult CwEdit(const fs::path& dir, const std::string& args) {
  const std::string program = std::string(CW_BINARY_DIR) + "/edit/cw_edit";
  // The shell changes into `dir` first, so cw_edit finds its files there. The shell also splits
  // `args` into words.
  return cwtest::RunCommand({"sh", "-c", "cd '" + dir.string() + "' && '" + program + "' " + args});
}

// The lines of a text.
long Lines(const std::string& text) {
  // Only newline characters are counted, so a message without a final newline counts as zero
  // lines.
  return std::count(text.begin(), text.end(), '\n');
}

TEST_F(PageMonth, CwEditWritesThePageWholeOrLeavesTheOldOne) {
  // To standard output, and with -o to a file whose temporary is gone afterwards.
  const cwtest::CommandResult out = CwEdit(dir.path(), "export page");
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(TableRows(out.out, "standings").size(), 7u);
  // The directory is created first, because cw_edit does not create directories, as the "nowhere"
  // case shows.
  fs::create_directories(dir.path() / "www");
  const cwtest::CommandResult written = CwEdit(dir.path(), "export page -o www/index.html");
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  const std::string page = dir.Read("www/index.html");
  EXPECT_EQ(TableRows(page, "standings").size(), 7u);
  // The www directory holds exactly one entry, so no temporary file was left beside the page.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "www"), fs::directory_iterator()), 1);

  // A directory that is not there: status 1 and one line; nothing is made.
  const cwtest::CommandResult nowhere = CwEdit(dir.path(), "export page -o nowhere/index.html");
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(Lines(nowhere.err), 1) << nowhere.err;
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));

  // A damaged player file: its name and size, status 1, and the page left as it was.
  dir.Write("CRTWALLS.DAT", PlayerFile().substr(0, 2 * game::PlayerRecord::kSize + 10));
  const cwtest::CommandResult kept = CwEdit(dir.path(), "export page -o www/index.html");
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find("CRTWALLS.DAT (1018 bytes)"), std::string::npos) << kept.err;
  // The page from the earlier export is still there, byte for byte.
  EXPECT_EQ(dir.Read("www/index.html"), page);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "www"), fs::directory_iterator()), 1);

  // No league file for --league, no configuration, and command lines it does not take:
  // status 2, and one line each.
  fs::remove(dir.path() / "CRTWALLS.DAT");
  // --league needs CWLEAGUE.CFG, and the one error line must name it.
  const cwtest::CommandResult noLeague = CwEdit(dir.path(), "export page --league");
  EXPECT_EQ(noLeague.status, 2);
  EXPECT_EQ(Lines(noLeague.err), 1) << noLeague.err;
  EXPECT_NE(noLeague.err.find("CWLEAGUE.CFG"), std::string::npos);
  // The rejected command lines are: -o with no file, an unknown option, and an option given twice.
  for (const char* args : {"export page -o", "export page --json", "export page --league --league",
                           "export page -o a -o b"}) {
    const cwtest::CommandResult bad = CwEdit(dir.path(), args);
    EXPECT_EQ(bad.status, 2) << args;
    EXPECT_EQ(Lines(bad.err), 1) << args << bad.err;
  }
  fs::remove(dir.path() / "CRTWALLS.CFG");
  const cwtest::CommandResult noConfig = CwEdit(dir.path(), "export page -o www/index.html");
  EXPECT_EQ(noConfig.status, 2);
  EXPECT_EQ(Lines(noConfig.err), 1) << noConfig.err;
  // A run that fails on a missing configuration also leaves the existing page untouched.
  EXPECT_EQ(dir.Read("www/index.html"), page);
}

TEST(PageCommandLine, WithoutAPlayerFileThePageHasAnEmptyTable) {
  cwtest::TempDir dir;
  // The configuration's lines end in CR LF, and there is no player file at all.
  dir.Write("CRTWALLS.CFG", "BBS\r\nSYSOP\r\nN\r\n");
  const cwtest::CommandResult page = CwEdit(dir.path(), "export page");
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(page.err, "");
  EXPECT_NE(page.out.find("<table id=\"standings\">"), std::string::npos);
  // The standings table is still written, but its body has no rows.
  EXPECT_TRUE(TableRows(page.out, "standings").empty());
  EXPECT_NE(page.out.find("Nobody has played this month yet."), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "CRTWALLS.DAT")) << "a page creates nothing";
  EXPECT_NE(CwEdit(dir.path(), "--help").out.find("export page [--league] [-o FILE]"),
            std::string::npos);
}

}  // namespace
