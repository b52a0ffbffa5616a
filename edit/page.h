// The tournament as a web page for the board's site: one self-contained HTML5 document in
// the look of the door's ANSI bulletin (its colours on black, a monospace font that shows
// the PC's line and block characters), with no script, no image and no request to any
// other address. Every text taken from a record is escaped.
#pragma once

#include <optional>
#include <string>

#include "edit/tournament_edits.h"
#include "league/league.h"
#include "platform/files.h"

namespace edit {

// When a page is written: the date (mm-dd-yyyy) and the time of day (hh:mm:ss).
struct PageStamp {
  std::string date;
  std::string time;
};

// The board's page: the month's standings in the order and with the bonuses of the
// standings screen (rank, name, month score, bonus, total, hands won, days played, today's
// score), the all-time and last month's champion, the champion of every day of the month
// and the time written. `boardName` (the configured BBS name) heads the page.
std::string WriteStandingsPage(const TournamentView& view, const std::string& boardName,
                               const PageStamp& stamp);

// The league's page: the standings of `month` with each player's board, the league's day
// champions of that month and last month's league champion.
struct LeaguePage {
  const league::LeagueConfig& config;
  const league::LeagueMonth& month;
  const league::LeagueChampion& lastChampion;
  int year = 0;
  int monthNumber = 0;  // 1 to 12
};
std::string WriteLeaguePage(const LeaguePage& page, const PageStamp& stamp);
// The league's page from the data directory: the league file, the packets stored for the
// tournament's month (the month the champions file was last brought into, today's until
// a run makes one) and last month's league champion. Nothing without a league file; a
// league file that cannot be used throws its error.
std::optional<std::string> WriteLeaguePage(const platform::Files& files, const TournamentView& view,
                                           const PageStamp& stamp);

// Text for an HTML document: "&", "<", ">", '"' and "'" as character references.
std::string HtmlEscape(const std::string& utf8);
// A stored text (code page 437) without its padding, as UTF-8: the PC's characters as
// their Unicode forms, so no control character reaches the page.
std::string StoredTextUtf8(const std::string& stored);

}  // namespace edit
