/*
 * Turns the tournament's data, as read, into tables of cells and writes them as CSV or JSON.
 * BuildExport works out today's day slot and a champions record, then hands them to one of four
 * builders. Each builder fills a Table with a header of column names and one row of Cells per
 * record, marking numeric cells so that WriteJson leaves them unquoted. The writers only read the
 * Table, so any table goes to either format. Stored names are code page 437 and become UTF-8 as
 * each cell is made.
 */
#include "edit/exports.h"

#include <cstdio>

#include "platform/cp437.h"
#include "records/month_close.h"
#include "records/ranking.h"
#include "records/text.h"
#include "records/tournament_data.h"

namespace edit {

namespace {

using game::Currency;

// A score in whole points.
Cell Points(Currency value) {
  // Marked as a number, so WriteJson writes the points without quotes.
  return Cell{value.Text(), true};
}

// A whole number.
Cell Number(int value) {
  return Cell{std::to_string(value), true};
}

// A stored text (code page 437), without its padding, as UTF-8.
Cell Text(const std::string& stored) {
  // Each stored byte is converted on its own after trimming, and NUL bytes are dropped; the cell
  // stays text even when it holds digits, so dates keep their quotes in JSON.
  std::string out;
  for (char b : game::TrimBlanks(stored)) {
    if (b == '\0') continue;
    platform::AppendUtf8(out, platform::Cp437ToUnicode(static_cast<uint8_t>(b)));
  }
  return Cell{out, false};
}

// The day numbers of a result's days won, separated by blanks ("3 17").
Cell DaysWon(const std::string& champDays) {
  std::string out;
  // Each day won takes two characters of champDays, and atoi drops a leading zero: a stored "0317"
  // with a count of 2 gives "3 17".
  const int count = game::CountChampDays(champDays);
  for (int i = 0; i < count; ++i) {
    if (!out.empty()) out += ' ';
    out += std::to_string(std::atoi(champDays.substr(2 * static_cast<size_t>(i), 2).c_str()));
  }
  return Cell{out, false};
}

// A CSV field: quoted when it holds a comma, a quote or a line end, quotes doubled.
std::string CsvField(const std::string& text) {
  // Text with no comma, quote, CR or LF is returned unchanged; otherwise x"y becomes "x""y".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

// A JSON string with its escapes.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// The standings: the screen's and the bulletins' order, bonus and total.
Table Standings(const TournamentView& v, const game::ChampionsRecord& champions, int today) {
  Table t{
      {"rank", "name", "month_score", "bonus", "total", "hands_won", "days_played", "today_score"},
      {}};
  // RankStandings gives 1-based record numbers, hence the minus one. `today` is 0 when BuildExport
  // could not place the date, and then DayScore[0] is read.
  for (const game::Standing& s : game::RankStandings(champions, v.players)) {
    const game::PlayerRecord& p = v.players[static_cast<size_t>(s.recordNumber - 1)];
    t.rows.push_back({Number(s.place), Text(p.Name), Points(p.MonthScore), Points(s.bonus),
                      Points(s.total), Number(p.HandsWon), Number(p.DaysPlayed),
                      Points(p.DayScore[today])});
  }
  return t;
}

// The players in file order with their record numbers.
Table Players(const TournamentView& v, const game::ChampionsRecord& champions) {
  Table t{{"record", "name", "month_score", "bonus", "hands_won", "days_played", "extra_hands",
           "last_visit"},
          {}};
  for (size_t i = 0; i < v.players.size(); ++i) {
    const game::PlayerRecord& p = v.players[i];
    // Vacant records are skipped but still count toward the record number: with record 2 vacant,
    // the rows are numbered 1, 3, 4.
    if (game::IsVacant(p)) continue;
    const int number = static_cast<int>(i + 1);
    t.rows.push_back({Number(number), Text(p.Name), Points(p.MonthScore),
                      Points(game::ChampionBonus(champions, number)), Number(p.HandsWon),
                      Number(p.DaysPlayed), Number(p.ExtraHands), Text(p.LastVisitDate)});
  }
  return t;
}

// Every day's champion of the month, then last month's and the all-time champion.
Table Champions(const TournamentView& v, int monthDays) {
  Table t{{"kind", "day", "name", "score", "record", "date"}, {}};
  // Without a champions record the table has only its header, which WriteJson writes as "[]".
  if (!v.hasChampions) return t;
  const game::ChampionsRecord& c = v.champions;
  // An empty number cell: CSV writes an empty field and JSON writes null.
  const Cell none{"", true};
  // Bounded by both the month's length and kDaySlots, so the champion arrays are never read past
  // their end; slot 0 is never listed.
  for (int day = 1; day <= monthDays && day < game::kDaySlots; ++day) {
    t.rows.push_back({Cell{"day", false}, Number(day), Text(c.DayChampName[day]),
                      Points(c.DayChampScore[day]), Number(c.DayChampRecord[day]),
                      Cell{"", false}});
  }
  t.rows.push_back({Cell{"last_month", false}, none, Text(c.LastMonthName),
                    Points(c.LastMonthScore), none, Text(c.LastMonthDate)});
  t.rows.push_back({Cell{"all_time", false}, none, Text(c.AllTimeName), Points(c.AllTimeScore),
                    none, Text(c.AllTimeDate)});
  return t;
}

// Last month's results, ranked by total with bonus as the monthly summary ranks them.
Table Results(const TournamentView& v) {
  Table t{{"rank", "name", "month_score", "bonus", "total", "days_won", "champ_days", "days_played",
           "hands_won"},
          {}};
  std::vector<game::RankRow> rows;
  // Each result's record number is its 1-based position in v.results, and its value is the total
  // with the bonus.
  for (size_t i = 0; i < v.results.size(); ++i) {
    rows.push_back(
        game::RankRow{static_cast<int>(i + 1), v.results[i].MonthTotal + v.results[i].MonthBonus});
  }
  game::RankHighestFirst(rows);
  // Ranks count rows after sorting, so each row gets its own rank (1, 2, 3…), even when totals
  // tie.
  int rank = 0;
  for (const game::RankRow& row : rows) {
    const game::ResultRecord& r = v.results[static_cast<size_t>(row.recordNumber - 1)];
    t.rows.push_back({Number(++rank), Text(r.Name), Points(r.MonthTotal), Points(r.MonthBonus),
                      Points(row.value), Number(game::CountChampDays(r.ChampDays)),
                      DaysWon(r.ChampDays), Number(r.DaysPlayed), Number(r.HandsWon)});
  }
  return t;
}

}  // namespace

// Only an exact, case-sensitive match counts; anything else, "par" included, gives nothing, and
// main handles "par" before calling this.
std::optional<ExportKind> ParseExportKind(const std::string& word) {
  if (word == "standings") return ExportKind::kStandings;
  if (word == "players") return ExportKind::kPlayers;
  if (word == "champions") return ExportKind::kChampions;
  if (word == "results") return ExportKind::kResults;
  return std::nullopt;
}

Table BuildExport(ExportKind kind, const TournamentView& view, const std::string& today) {
  // The day slot is 0 unless the date's day lies in 1..kDaySlots-1; "06-15-2026" gives 15.
  const game::DateParts date = game::ParseDate(today);
  const int day = date.day >= 1 && date.day < game::kDaySlots ? date.day : 0;
  // When no champions record was read, a new one for today stands in, so bonuses are worked out
  // against empty champions.
  const game::ChampionsRecord champions =
      view.hasChampions ? view.champions : game::NewChampionsRecord(today);
  switch (kind) {
    case ExportKind::kStandings:
      return Standings(view, champions, day);
    case ExportKind::kPlayers:
      return Players(view, champions);
    case ExportKind::kChampions:
      // The number of day rows follows today's month and year, such as 30 for a June date.
      return Champions(view, game::MonthLength(date.month, date.year));
    case ExportKind::kResults:
      return Results(view);
  }
  // Reached only for a value outside the enum; it gives an empty table with no columns.
  return {};
}

std::string WriteCsv(const Table& table) {
  std::string out;
  // Appends one line to `out`: fields joined by commas and ended by CR LF, the last line included.
  const auto line = [&](const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += ',';
      out += CsvField(fields[i]);
    }
    out += "\r\n";
  };
  line(table.columns);
  for (const std::vector<Cell>& row : table.rows) {
    std::vector<std::string> fields;
    // The number flag plays no part in CSV; every cell is written through CsvField alike.
    for (const Cell& cell : row) fields.push_back(cell.text);
    line(fields);
  }
  return out;
}

std::string WriteJson(const Table& table) {
  std::string out = "[";
  for (size_t r = 0; r < table.rows.size(); ++r) {
    // Rows are joined by commas, each object on its own line.
    out += r == 0 ? "\n  {" : ",\n  {";
    for (size_t i = 0; i < table.columns.size(); ++i) {
      // Needs each row to hold at least as many cells as there are columns; every builder here
      // makes them equal.
      const Cell& cell = table.rows[r][i];
      if (i > 0) out += ", ";
      out += JsonString(table.columns[i]) + ": ";
      if (!cell.number) {
        out += JsonString(cell.text);
      } else {
        // A number's text is written as it stands, so it must already be a valid JSON number.
        out += cell.text.empty() ? "null" : cell.text;
      }
    }
    out += "}";
  }
  // An empty table gives "[]" on one line; otherwise the closing bracket gets its own line.
  out += table.rows.empty() ? "]\n" : "\n]\n";
  return out;
}

std::string HelpText() {
  // The text also covers "par" and "export page", which main handles without BuildExport.
  return "Usage: cw_edit                 the data editor, on the sysop's terminal\n"
         "       cw_edit export WHAT [--json]\n"
         "       cw_edit export page [--league] [-o FILE]\n"
         "       cw_edit --help\n"
         "\n"
         "Run in the door's data directory (the one holding CRTWALLS.CFG). The editor shows\n"
         "this month's players, one player's card, the champions and last month's results,\n"
         "and can rename a player, change a day's hands allowed, remove a player, reset the\n"
         "all-time champion and rewrite both bulletins. Every edit is confirmed first.\n"
         "\n"
         "export writes CSV to standard output (UTF-8, a header row, one row per record), or\n"
         "with --json an array of objects with the same keys. Scores are in points.\n"
         "  standings  rank,name,month_score,bonus,total,hands_won,days_played,today_score\n"
         "             the month's standings, as the standings screen and the bulletins rank\n"
         "  players    record,name,month_score,bonus,hands_won,days_played,extra_hands,\n"
         "             last_visit: every player of the month in player-file order\n"
         "  champions  kind,day,name,score,record,date: kind \"day\" for each day of the\n"
         "             month (record 0 is nobody or a tie), then \"last_month\" and\n"
         "             \"all_time\" with their dates\n"
         "  results    rank,name,month_score,bonus,total,days_won,champ_days,days_played,\n"
         "             hands_won: last month's results, ranked by total; champ_days lists\n"
         "             the days won, separated by blanks\n"
         "  par        day,hand,par: the best score each hand's deck allowed, for every\n"
         "             day of the month that is over (never today's or a later day)\n"
         "\n"
         "export page writes the month's standings as one web page (HTML5, UTF-8, no script,\n"
         "nothing loaded from elsewhere) in the bulletin's colours: the standings as the\n"
         "standings screen ranks them, the all-time and last month's champion, every day's\n"
         "champion and the time written. --league: the league's standings with each\n"
         "player's board instead (needs CWLEAGUE.CFG). -o FILE writes the page whole under a\n"
         "temporary name beside FILE and renames it, so a web server never serves half a\n"
         "page; without -o it goes to standard output. A damaged data file writes nothing.\n"
         "\n"
         "Exit status: 0 done, 1 a file could not be read (or written), 2 no CRTWALLS.CFG in\n"
         "the working directory (or no CWLEAGUE.CFG for --league) or a wrong command line.\n";
}

}  // namespace edit
