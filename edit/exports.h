// The tournament's data for scripts and web pages: the standings, the players, the
// champions and last month's results as CSV (UTF-8, a header row, one row per record) or
// as a JSON array of objects with the same keys. Scores are whole points.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "edit/tournament_edits.h"

namespace edit {

// What an export lists.
enum class ExportKind { kStandings, kPlayers, kChampions, kResults };

// The export named on the command line ("standings", "players", "champions", "results").
std::optional<ExportKind> ParseExportKind(const std::string& word);

// One cell: a text, or a number written without quotes in JSON (an empty number is null).
struct Cell {
  std::string text;
  bool number = false;
};

// An export before it is written: its column names and its rows.
struct Table {
  std::vector<std::string> columns;
  std::vector<std::vector<Cell>> rows;
};

// Builds an export from the files as read, for today's date (mm-dd-yyyy): the standings in
// the order and with the bonuses of the standings screen and the bulletins; the players in
// file order; the champions of every day of the month, then last month's and the all-time
// champion; last month's results ranked as the monthly summary ranks them. Vacant records
// are left out.
Table BuildExport(ExportKind kind, const TournamentView& view, const std::string& today);

// The table as CSV: a header row, then one row per record, CR LF line ends, a field quoted
// when it holds a comma, a quote or a line end. Names are turned into UTF-8.
std::string WriteCsv(const Table& table);
// The table as a JSON array of objects keyed by the column names, one object a line.
std::string WriteJson(const Table& table);

// The text of `cw_edit --help`.
std::string HelpText();

}  // namespace edit
