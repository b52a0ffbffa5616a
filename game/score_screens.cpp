/*
 * Draws four score screens: the month's standings, one day's score card, the month's day champions
 * and last month's summary. Three of them read a record file whole through ReadLines, in one open
 * under a shared lock. They then rank record numbers with RankStandings or RankHighestFirst and
 * look each ranked row back up in the read vector at recordNumber - 1. The ranked rows must
 * therefore number records in file order, starting at 1. Long lists pause every 12, 14 or 16 rows
 * at a prompt where "A" aborts, and the end of a list waits for a key.
 */
#include "game/score_screens.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "game/record_io.h"
#include "records/ranking.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace game {

namespace {

using platform::RecordFile;

// Code-page-437 line characters of the frames.
constexpr char kUpperHalfBlock = '\xDF';
constexpr char kDoubleLine = '\xCD';

// Rows per page: standings use rows 10 to 21 (12), the score card rows 6 to 19 (14), and the
// summary rows 6 to 21 (16).
constexpr int kStandingsRows = 12;
constexpr int kScoreCardRows = 14;
constexpr int kSummaryRows = 16;

// What the score card lists of one player record.
struct DayLine {
  std::string name;
  Currency score;
  bool vacant = false;  // a removed player's record, not listed
};

// A score as the screens show it: its number text with thousands separators.
std::string ScoreText(vrl::Door& d, Currency score) {
  // Currency::Text gives the number, and vrl::Dollar adds the thousands separators.
  return vrl::Dollar(d, score.Text());
}

// Shows `text` at the cursor in foreground `fg` (and background `bg`).
void Say(vrl::Door& d, int fg, const std::string& text, int bg = -1) {
  d.OutLine = text;
  vrl::PrintColor(d, fg, bg);
}

// Shows `text` at (row, col) in these colours.
void SayAt(vrl::Door& d, int row, int col, int fg, int bg, const std::string& text) {
  d.OutLine = text;
  vrl::PrintAt(d, row, col, fg, bg, 0);
}

// True when the key read was "A" (abort the list).
bool Aborted(const vrl::Door& d) {
  return vrl::FoldUpper(d.KeyIn) == "A";
}

// Clears the whole screen on both sides.
void ClearScreen(vrl::Door& d) {
  d.OutLine.clear();
  vrl::PrintAt(d, 1, 1, 16, 0, 0);
}

// Ends a page: the prompt row is blanked and the list rows cleared for the next page.
void NextPage(vrl::Door& d, int promptRow, int firstRow, int lastRow) {
  // Blanks the 28 columns of the prompt; the empty print sets background 0 before the list rows
  // are cleared.
  SayAt(d, promptRow, 26, -1, -1, std::string(28, ' '));
  d.OutLine.clear();
  vrl::PrintColor(d, -1, 0);
  vrl::ClearLine(d, firstRow, 1, lastRow);
}

// The continue-or-abort prompt of the score card and the summary at `row`, then a key;
// true when the caller aborts.
bool ContinueOrAbort(vrl::Door& d, int row, const std::string& keys, const std::string& close) {
  // "* " takes columns 28 and 29, so the keys text starts at 30; "C" at 31 and "A" at 44 land
  // inside the two "[ ]" brackets.
  SayAt(d, row, 28, 13, -1, "* ");
  Say(d, 5, keys);
  Say(d, 13, close);
  SayAt(d, row, 31, 15, -1, "C");
  SayAt(d, row, 44, -1, -1, "A");
  vrl::GetKey(d, 1);
  // Any key other than "A" continues.
  return Aborted(d);
}

// The last prompt of the score card and the summary at `row`: a key, then the row blanked.
void PressAnyKey(vrl::Door& d, int row) {
  SayAt(d, row, 26, 15, -1, "Press any key to continue...");
  vrl::GetKey(d, 1);
  // The 28 blanks match the 28-character prompt.
  SayAt(d, row, 26, -1, -1, std::string(28, ' '));
}

// A champion line of the standings at `row`, centred on the name and the score; `extra`
// stands for the fixed texts around them.
void ChampionLine(vrl::Door& d, int row, const std::string& title, const std::string& storedName,
                  Currency score, int extra) {
  const std::string name = vrl::TrimBlanks(storedName);
  const std::string scoreText = ScoreText(d, score);
  // `extra` counts the title plus "is " and " with ": 18 + 3 + 6 = 27 for the all-time line. For
  // example, name "BOB" and score "1,200" give 35, so the column is RoundHalfEven(22.5) = 22.
  const double length = static_cast<double>(name.size() + scoreText.size() + extra);
  const int col = RoundHalfEven(40.0 - length / 2.0);
  d.OutLine = title;
  vrl::PrintAt(d, row, col, 14, -1, -1);
  Say(d, 12, "is ");
  Say(d, 11, name);
  Say(d, 12, " with ");
  Say(d, 11, scoreText);
}

// The records of a record file decoded into lines, in file order, read in one open and
// close (a missing file has none).
template <class Line, class Decode>
std::vector<Line> ReadLines(vrl::Door& d, const std::string& name, size_t size, Decode decode) {
  // The vector is built inside the operation and returned, so a retry from the open starts again
  // from an empty list.
  return WithRecordFile(d, name, size, RecordFile::Mode::kRead, d.SharedLock(),
                        [&](RecordFile& file) {
                          std::vector<Line> lines;
                          const int64_t count = file.Count();
                          lines.reserve(static_cast<size_t>(count));
                          for (int64_t n = 1; n <= count; ++n)
                            lines.push_back(decode(file.Read(n)));
                          return lines;
                        });
}

// The numeric value of a typed number ("" is 0).
int NumberValue(const std::string& text) {
  // A non-number gives 0, and leading digits are taken, so "12a" gives 12.
  return std::atoi(text.c_str());
}

}  // namespace

void StandingsScreen(vrl::Door& d, Tournament& t, bool saveFirst) {
  // Saving first lets the list read back the caller's latest scores.
  if (saveFirst) SavePlayer(d, t);
  vrl::ShowScreen(d, slb::kStandingsFrame, true);
  const ChampionsRecord& c = t.Champions;
  ChampionLine(d, 3, "All Time Champion ", c.AllTimeName, c.AllTimeScore, 27);
  ChampionLine(d, 5, "Last Months Champion ", c.LastMonthName, c.LastMonthScore, 30);

  // A TodayDay outside 1..kDaySlots-1 falls back to slot 0 for the day-score column.
  const int today = t.TodayDay >= 1 && t.TodayDay < kDaySlots ? t.TodayDay : 0;
  const std::vector<PlayerRecord> players =
      ReadLines<PlayerRecord>(d, PlayerFile(d), PlayerRecord::kSize,
                              [](const platform::Bytes& bytes) { return DecodePlayer(bytes); });
  // RankStandings supplies each row's bonus and total; the row's other fields come from the player
  // record it numbers.
  const std::vector<Standing> standings = RankStandings(c, players);

  const size_t n = standings.size();
  int onPage = 0;
  for (size_t i = 1; i <= n; ++i) {
    ++onPage;
    const Standing& s = standings[i - 1];
    const PlayerRecord& p = players[static_cast<size_t>(s.recordNumber - 1)];
    // Rows 10 to 21 hold a page's 12 lines.
    SayAt(d, 9 + onPage, 2, 15, -1, vrl::FormatRank(d, static_cast<int>(i), 0, 2));
    Say(d, 14, p.Name.substr(0, 20));
    Say(d, 15, RightAligned(ScoreText(d, p.MonthScore), 11));
    Say(d, -1, RightAligned(ScoreText(d, s.bonus), 9));
    Say(d, -1, RightAligned(ScoreText(d, s.total), 12));
    Say(d, 14, RightAligned(std::to_string(p.HandsWon), 4));
    Say(d, -1, RightAligned(std::to_string(p.DaysPlayed), 6));
    Say(d, 15, RightAligned(ScoreText(d, p.DayScore[today]), 10));
    // Pauses after every 12th line except the last one; with 24 players, it pauses after 12 only,
    // and the closing prompt ends page two.
    if (i % kStandingsRows == 0 && i != n) {
      vrl::ShowScreen(d, slb::kStandingsPage, false);
      vrl::GetKey(d, 1);
      // "A" leaves at once, without the closing prompt.
      if (Aborted(d)) return;
      NextPage(d, 23, 10, 21);
      onPage = 0;
    }
  }

  SayAt(d, 23, 25, 12, -1, "* ");
  Say(d, 15, "Press ");
  Say(d, 14, "Any Key ");
  Say(d, 15, "to continue");
  Say(d, 12, " *");
  vrl::GetKey(d, 1);
  // The 29 blanks cover "* Press Any Key to continue *".
  SayAt(d, 23, 25, -1, -1, std::string(29, ' '));
}

bool DayScoreCard(vrl::Door& d) {
  vrl::ShowScreen(d, slb::kAskDay, false);
  // A sysop's chat during the question leaves it unanswered: it is asked again.
  do {
    d.OutLine = d.clock.Date().substr(3, 2);
    int col = 49;
    vrl::GetInput(d, 11, col, 15, 5, 2, 3, 1);
  } while (d.KeyIn == "END_CHAT");
  const int day = NumberValue(d.KeyIn);
  // Anything outside 1..DaysInMonth, including a non-number (0), shows the bad-day screen and
  // returns false. Otherwise the result is true, even when the list is aborted.
  if (day < 1 || day > vrl::DaysInMonth(d)) {
    vrl::ShowScreen(d, slb::kBadDay, false);
    return false;
  }

  ClearScreen(d);
  const std::string month = vrl::MonthName(d, 0);
  const std::string daySymbol = vrl::DaySymbol(d, day);
  const std::string heading = "* " + month + " " + daySymbol + " Score Card *";
  // Centres the heading on column 40; for example, a 30-character heading starts at column 25.
  SayAt(d, 1, 40 - static_cast<int>(heading.size()) / 2, 14, -1, "* ");
  Say(d, 14, month + " " + daySymbol);
  Say(d, 15, " Score Card ");
  Say(d, 14, "*");
  SayAt(d, 2, 16, 5, -1, std::string(48, kUpperHalfBlock));
  SayAt(d, 3, 18, 15, -1, "Rank         Player                   Score");
  SayAt(d, 4, 16, 5, -1, std::string(48, kDoubleLine));
  SayAt(d, 21, 16, -1, -1, std::string(48, kUpperHalfBlock));

  const std::vector<DayLine> lines =
      ReadLines<DayLine>(d, PlayerFile(d), PlayerRecord::kSize, [&](const platform::Bytes& bytes) {
        const PlayerRecord p = DecodePlayer(bytes);
        // Vacant records stay in `lines` so that indexes match record numbers, but they are left
        // out of the ranking.
        return DayLine{p.Name, p.DayScore[day], IsVacant(p)};
      });
  std::vector<RankRow> rows;
  rows.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].vacant) rows.push_back(RankRow{static_cast<int>(i + 1), lines[i].score});
  }
  RankHighestFirst(rows);

  const size_t n = rows.size();
  int onPage = 0;
  for (size_t i = 1; i <= n; ++i) {
    ++onPage;
    const DayLine& p = lines[static_cast<size_t>(rows[i - 1].recordNumber - 1)];
    SayAt(d, 5 + onPage, 18, 15, -1, vrl::FormatRank(d, static_cast<int>(i), 0, 3));
    Say(d, 11, p.name.substr(0, 24));
    // A score of 0 or less shows as "Not Played".
    const std::string score = p.score > Currency() ? ScoreText(d, p.score) : "Not Played";
    Say(d, 15, RightAligned(score, 14));
    if (i % kScoreCardRows == 0 && i != n) {
      // Aborting still counts as a card shown.
      if (ContinueOrAbort(d, 22, "[ ]ontinue   [ ]bort", " *")) return true;
      NextPage(d, 22, 6, 19);
      onPage = 0;
    }
  }
  PressAnyKey(d, 22);
  return true;
}

void MonthChampions(vrl::Door& d, const Tournament& t) {
  ClearScreen(d);
  const std::string month = vrl::MonthName(d, 0);
  const std::string heading = "* Monthly Champs For " + month + " *";
  SayAt(d, 1, 40 - static_cast<int>(heading.size()) / 2, 14, -1, "* ");
  Say(d, 15, "Monthly Champs For ");
  Say(d, 14, month);
  Say(d, 14, " *");
  SayAt(d, 2, 2, 5, -1, std::string(78, kUpperHalfBlock));
  SayAt(d, 3, 3, 15, -1,
        "Day    Player                  Score    Day    Player                  Score");
  SayAt(d, 4, 2, 5, -1, std::string(78, kDoubleLine));
  SayAt(d, 21, 2, -1, -1, std::string(78, kUpperHalfBlock));

  const ChampionsRecord& c = t.Champions;
  const int days = vrl::DaysInMonth(d);
  int row = 4;
  // The day < kDaySlots check keeps the champion arrays in range in a long month.
  for (int day = 1; day <= days && day < kDaySlots; ++day) {
    int col = 42;
    // Odd days start a new row at column 2, and even days follow at column 42: day 1 is row 5,
    // column 2; day 2 is row 5, column 42; day 3 is row 6, column 2.
    if (day % 2 == 1) {
      ++row;
      col = 2;
    }
    SayAt(d, row, col, 15, -1, vrl::DaySymbol(d, day) + (day < 10 ? " " : ""));
    // A star marks days whose DayOpened is not -1; the legend calls these the days not played.
    Say(d, 2, t.Player.DayOpened[day] != -1 ? " * " : "   ");
    Say(d, 11, c.DayChampName[day].substr(0, 20));
    Say(d, 12, RightAligned(ScoreText(d, c.DayChampScore[day]), 10));
  }
  SayAt(d, 22, 22, 2, -1, "* ");
  Say(d, 12, "Denotes days you have not played.");
  SayAt(d, 23, 26, 15, -1, "Press any key to continue...");
  vrl::GetKey(d, 1);
}

void MonthlySummary(vrl::Door& d) {
  const std::string month = vrl::LastMonth(d);
  const int monthLength = static_cast<int>(month.size());
  ClearScreen(d);
  // The existence check runs as its own file operation, so the error trap can retry it.
  const bool present = vrl::FileOp(d, [&] { return d.files.Exists(ResultsFile(d)); });
  if (!present) {
    SayAt(d, 12, 40 - (monthLength + 38) / 2, 5, 0, "Monthly Summary For ");
    Say(d, 15, month);
    Say(d, 5, " Not Available...");
    vrl::TimeDelay(d, 3, true);
    return;
  }

  const std::vector<ResultRecord> results =
      ReadLines<ResultRecord>(d, ResultsFile(d), ResultRecord::kSize,
                              [](const platform::Bytes& bytes) { return DecodeResult(bytes); });
  // 36 counts "* ", "Court Walls ", "Monthly Summary For " and " *" around the month name.
  SayAt(d, 1, 40 - (monthLength + 36) / 2, 12, 0, "* ");
  Say(d, 15, "Court Walls ");
  Say(d, 14, "Monthly Summary For ");
  Say(d, 15, month);
  Say(d, 12, " *");
  SayAt(d, 2, 1, 5, -1, std::string(79, kUpperHalfBlock));
  SayAt(d, 3, 1, 15, -1,
        "Rank       Players         Monthly    Monthly    Total    Days    Days   Hands");
  SayAt(d, 4, 1, 15, -1,
        " ##         Name            Score   +  Bonus  =  Score    Champ  Played   Won");
  SayAt(d, 5, 1, 5, -1, std::string(79, kDoubleLine));
  SayAt(d, 22, 2, -1, -1, std::string(79, kUpperHalfBlock));

  std::vector<RankRow> rows;
  rows.reserve(results.size());
  for (size_t i = 0; i < results.size(); ++i) {
    // Ranks by the monthly score plus the bonus, the same total the Total column shows.
    rows.push_back(RankRow{static_cast<int>(i + 1), results[i].MonthTotal + results[i].MonthBonus});
  }
  RankHighestFirst(rows);

  const size_t n = rows.size();
  int onPage = 0;
  for (size_t i = 1; i <= n; ++i) {
    ++onPage;
    const ResultRecord& r = results[static_cast<size_t>(rows[i - 1].recordNumber - 1)];
    SayAt(d, 5 + onPage, 2, 15, -1, vrl::FormatRank(d, static_cast<int>(i), 0, 1));
    Say(d, 14, r.Name.substr(0, 20), 0);
    Say(d, 15, RightAligned(ScoreText(d, r.MonthTotal), 9));
    Say(d, -1, RightAligned(ScoreText(d, r.MonthBonus), 10));
    Say(d, -1, RightAligned(ScoreText(d, r.MonthTotal + r.MonthBonus), 11));
    Say(d, 14, RightAligned(std::to_string(CountChampDays(r.ChampDays)), 6));
    Say(d, -1, RightAligned(std::to_string(r.DaysPlayed), 8));
    Say(d, -1, RightAligned(std::to_string(r.HandsWon), 7));
    if (i % kSummaryRows == 0 && i != n) {
      // Aborting leaves without the closing prompt.
      if (ContinueOrAbort(d, 23, "[ ]ontinue   [ ]bort ", "*")) return;
      NextPage(d, 23, 6, 21);
      onPage = 0;
    }
  }
  PressAnyKey(d, 23);
}

}  // namespace game
