#include "edit/page.h"

#include <algorithm>
#include <cstdio>

#include "edit/exports.h"
#include "platform/cp437.h"
#include "records/text.h"
#include "records/tournament_data.h"

namespace edit {

namespace {

using game::Currency;

// Appends text to a document with its markup characters as references.
void AppendEscaped(std::string& out, const std::string& utf8) {
  for (char ch : utf8) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += ch;
    }
  }
}

// Code-page-437 line characters of the bulletin's rules.
constexpr uint8_t kUpperHalfBlock = 0xDF;
constexpr uint8_t kSingleLine = 0xC4;
constexpr uint8_t kDoubleLine = 0xCD;

// Month names for the headings (index = month number).
constexpr const char* kMonthNames[] = {"",        "January",  "February", "March",  "April",
                                       "May",     "June",     "July",     "August", "September",
                                       "October", "November", "December"};

// The style sheet: the ANSI bulletin's colours on a black ground, a monospace font stack
// whose first faces draw the box and block characters, and tables that scroll sideways on
// a narrow screen instead of breaking their lines.
constexpr const char* kStyle =
    "html,body{background:#000;color:#fff;margin:0}\n"
    "body{font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",\"Cascadia Mono\",Consolas,"
    "\"Lucida Console\",\"Courier New\",monospace;font-size:16px;line-height:1.25;"
    "padding:.5em 1em;-webkit-text-size-adjust:100%;text-size-adjust:100%}\n"
    "h1,h2,p{margin:.3em 0;font-weight:normal;white-space:pre-wrap}\n"
    "h1{font-size:1.6em;font-weight:bold}\n"
    "h2{font-size:1em}\n"
    ".y{color:#ff5}.w{color:#fff}.r{color:#f55}.c{color:#5ff}.m{color:#a0a}.b{color:#0aa}\n"
    ".rule{color:#a0a;white-space:pre;overflow:hidden;line-height:1.1}\n"
    ".scroll{overflow-x:auto;max-width:100%}\n"
    "table{border-collapse:collapse}\n"
    "th,td{padding:0 .5em;text-align:right;white-space:pre;vertical-align:top}\n"
    "th{color:#fff;font-weight:normal;border-bottom:3px double #a0a}\n"
    "th.t,td.t{text-align:left}\n"
    "footer{margin-top:.6em}\n";

// A score as the bulletins write it: thousands separated.
std::string Score(Currency value) {
  return game::ThousandsText(value.Text());
}

// A month's heading: "June 2026".
std::string MonthTitle(int month, int year) {
  const char* name = month >= 1 && month <= 12 ? kMonthNames[month] : "";
  return std::string(name) + " " + std::to_string(year);
}

// The HTML document under construction.
class Html {
 public:
  // Appends markup as it stands.
  Html& Raw(const std::string& markup) {
    out_ += markup;
    return *this;
  }
  // Appends escaped text.
  Html& Text(const std::string& utf8) {
    AppendEscaped(out_, utf8);
    return *this;
  }
  // A span of text in one of the bulletin's colours (a class of the style sheet).
  Html& Colour(const char* colour, const std::string& utf8) {
    out_ += "<span class=\"";
    out_ += colour;
    out_ += "\">";
    Text(utf8);
    out_ += "</span>";
    return *this;
  }
  // A rule of `count` code-page-437 characters in magenta, as the bulletin draws them.
  Html& Rule(uint8_t ch, int count, int indent = 0) {
    std::string line(static_cast<size_t>(indent), ' ');
    for (int i = 0; i < count; ++i) platform::AppendUtf8(line, platform::Cp437ToUnicode(ch));
    out_ += "<div class=\"rule\" aria-hidden=\"true\">" + line + "</div>\n";
    return *this;
  }
  // A table cell of escaped text in a colour; `text` cells are aligned left.
  Html& Cell(const char* colour, const std::string& utf8, bool text = false) {
    out_ += text ? "<td class=\"t " : "<td class=\"";
    out_ += colour;
    out_ += "\">";
    Text(utf8);
    out_ += "</td>";
    return *this;
  }
  // Reserves room for a large page.
  void Reserve(size_t bytes) { out_.reserve(bytes); }
  // The finished document, handed over.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// The document's head and the start of its body, with `title` as the window's title.
void Open(Html& h, const std::string& title) {
  h.Raw(
       "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       // The page asks for nothing: no script may run and nothing is loaded.
       "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
       "style-src 'unsafe-inline'\">\n"
       "<meta name=\"generator\" content=\"cw_edit export page\">\n<title>")
      .Text(title)
      .Raw("</title>\n<style>\n")
      .Raw(kStyle)
      .Raw("</style>\n</head>\n<body>\n");
}

// The heading line in the bulletin's colours: "* TITLE *", yellow stars around white.
void Heading(Html& h, const std::string& title, const std::string& subtitle) {
  h.Raw("<header>\n<h1 id=\"title\">")
      .Colour("y", "* ")
      .Colour("w", title)
      .Colour("y", " *")
      .Raw("</h1>\n");
  if (!subtitle.empty()) h.Raw("<p>").Colour("c", subtitle).Raw("</p>\n");
  h.Rule(kUpperHalfBlock, 79);
}

// A champion line as the bulletin writes it: "TITLE is NAME with SCORE" (or "is NOBODY").
void ChampionLine(Html& h, const char* id, const std::string& title, const std::string& name,
                  const std::string& board, const std::string& score) {
  h.Raw("<p id=\"").Raw(id).Raw("\">").Colour("y", title).Colour("r", "is ").Colour("c", name);
  if (!board.empty()) h.Colour("r", " of ").Colour("c", board);
  if (!score.empty()) h.Colour("r", " with ").Colour("c", score);
  h.Raw("</p>\n");
}

// The head row of a table: each column's heading, text columns aligned left; then the
// body's start when rows follow (HTML has no use for an empty body).
void HeadRow(Html& h, const std::vector<std::pair<const char*, bool>>& columns, size_t rows) {
  h.Raw("<thead><tr>");
  for (const auto& [name, text] : columns) {
    h.Raw(text ? "<th class=\"t\">" : "<th>").Text(name).Raw("</th>");
  }
  h.Raw(rows > 0 ? "</tr></thead>\n<tbody>\n" : "</tr></thead>\n");
}

// The time the page was written, for people and (as an ISO date) for programs.
void Footer(Html& h, const PageStamp& stamp) {
  const game::DateParts d = game::ParseDate(stamp.date);
  char iso[32];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT", d.year % 10000, d.month % 100, d.day % 100);
  h.Raw("</main>\n<footer>\n");
  h.Rule(kUpperHalfBlock, 79);
  h.Raw("<p class=\"w\">Written <time datetime=\"")
      .Text(iso + stamp.time)
      .Raw("\">")
      .Text(stamp.date + " at " + stamp.time)
      .Raw("</time></p>\n</footer>\n</body>\n</html>\n");
}

// A table that scrolls sideways on a narrow screen.
void OpenTable(Html& h, const char* id, const std::string& caption) {
  h.Raw("<h2 class=\"y\">").Text(caption).Raw("</h2>\n<div class=\"scroll\"><table id=\"");
  h.Raw(id).Raw("\">\n");
}
// Ends a table, with a line saying what an empty one means.
void CloseTable(Html& h, size_t rows, const std::string& none) {
  h.Raw(rows > 0 ? "</tbody>\n</table></div>\n" : "</table></div>\n");
  if (rows == 0) h.Raw("<p class=\"w\">").Text(none).Raw("</p>\n");
}

}  // namespace

std::string HtmlEscape(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendEscaped(out, utf8);
  return out;
}

std::string StoredTextUtf8(const std::string& stored) {
  std::string out;
  for (char b : game::TrimBlanks(stored)) {
    if (b == '\0') continue;
    platform::AppendUtf8(out, platform::Cp437ToUnicode(static_cast<uint8_t>(b)));
  }
  return out;
}

std::string WriteStandingsPage(const TournamentView& view, const std::string& boardName,
                               const PageStamp& stamp) {
  const game::DateParts date = game::ParseDate(stamp.date);
  const std::string month = MonthTitle(date.month, date.year);
  // The same rows, order and bonuses as the standings export.
  const Table standings = BuildExport(ExportKind::kStandings, view, stamp.date);
  const Table days = BuildExport(ExportKind::kChampions, view, stamp.date);
  const game::ChampionsRecord champions =
      view.hasChampions ? view.champions : game::NewChampionsRecord(stamp.date);

  Html h;
  h.Reserve(1024 * 8 + standings.rows.size() * 400);
  const std::string board = StoredTextUtf8(boardName);
  Open(h, "Court Walls Score Card" + (board.empty() ? "" : " - " + board));
  Heading(h, "Court Walls Score Card", board);
  ChampionLine(h, "all-time", "All Time Champion ", StoredTextUtf8(champions.AllTimeName), "",
               Score(champions.AllTimeScore));
  h.Rule(kSingleLine, 70, 5);
  ChampionLine(h, "last-month", "Last Months Champion ", StoredTextUtf8(champions.LastMonthName),
               "", Score(champions.LastMonthScore));
  h.Rule(kDoubleLine, 79);
  h.Raw("</header>\n<main>\n");

  OpenTable(h, "standings", "Standings for " + month);
  HeadRow(h,
          {{"Rank", false},
           {"Player", true},
           {"Monthly Score", false},
           {"Bonus", false},
           {"Total Score", false},
           {"Hands Won", false},
           {"Days Played", false},
           {"Today's Score", false}},
          standings.rows.size());
  // Columns of the export: rank, name, month_score, bonus, total, hands_won, days_played,
  // today_score; colours of the bulletin's player lines.
  for (const std::vector<Cell>& row : standings.rows) {
    h.Raw("<tr>")
        .Cell("w", row[0].text + ".")
        .Cell("y", row[1].text, true)
        .Cell("w", game::ThousandsText(row[2].text))
        .Cell("w", game::ThousandsText(row[3].text))
        .Cell("w", game::ThousandsText(row[4].text))
        .Cell("y", row[5].text)
        .Cell("y", row[6].text)
        .Cell("w", game::ThousandsText(row[7].text))
        .Raw("</tr>\n");
  }
  CloseTable(h, standings.rows.size(), "Nobody has played this month yet.");

  // The day champions of the month, as the champions screen colours them.
  OpenTable(h, "day-champions", "Day Champions of " + month);
  const size_t dayRows = static_cast<size_t>(
      std::count_if(days.rows.begin(), days.rows.end(),
                    [](const std::vector<Cell>& row) { return row[0].text == "day"; }));
  HeadRow(h, {{"Day", false}, {"Player", true}, {"Score", false}}, dayRows);
  for (const std::vector<Cell>& row : days.rows) {
    if (row[0].text != "day") continue;
    h.Raw("<tr>")
        .Cell("w", row[1].text)
        .Cell("c", row[2].text, true)
        .Cell("r", game::ThousandsText(row[3].text))
        .Raw("</tr>\n");
  }
  CloseTable(h, dayRows, "No day has a champion yet.");
  Footer(h, stamp);
  return h.Take();
}

std::string WriteLeaguePage(const LeaguePage& page, const PageStamp& stamp) {
  const league::LeagueConfig& config = page.config;
  const std::string month = MonthTitle(page.monthNumber, page.year);
  const std::string leagueName = StoredTextUtf8(config.leagueName);
  Html h;
  h.Reserve(1024 * 8 + page.month.standings.size() * 500);
  Open(h, "Court Walls League: " + leagueName);
  Heading(h, "Court Walls League: " + leagueName,
          leagueName + ": " + std::to_string(config.members.size()) + " boards, " +
              std::to_string(page.month.standings.size()) + " players");
  const league::LeagueChampion& last = page.lastChampion;
  if (last.name.empty()) {
    ChampionLine(h, "last-month", "Last Months League Champion ", "Nobody Yet", "", "");
  } else {
    ChampionLine(h, "last-month", "Last Months League Champion ", StoredTextUtf8(last.name),
                 StoredTextUtf8(last.boardName), Score(last.total));
  }
  h.Rule(kDoubleLine, 79);
  h.Raw("</header>\n<main>\n");

  OpenTable(h, "standings", "League Standings for " + month);
  HeadRow(h,
          {{"Rank", false},
           {"Player", true},
           {"Board", true},
           {"Monthly Score", false},
           {"League Bonus", false},
           {"Total Score", false},
           {"Hands Won", false},
           {"Days Played", false}},
          page.month.standings.size());
  int rank = 0;
  for (const league::StandingRow& r : page.month.standings) {
    h.Raw("<tr>")
        .Cell("w", std::to_string(++rank) + ".")
        .Cell("y", StoredTextUtf8(r.name), true)
        .Cell("c", StoredTextUtf8(r.boardName), true)
        .Cell("w", Score(r.monthScore))
        .Cell("w", Score(r.bonus))
        .Cell("w", Score(r.total))
        .Cell("y", std::to_string(r.handsWon))
        .Cell("y", std::to_string(r.daysPlayed))
        .Raw("</tr>\n");
  }
  CloseTable(h, page.month.standings.size(), "No board has sent its players yet.");

  OpenTable(h, "day-champions", "League Day Champions of " + month);
  const int days = page.monthNumber >= 1 && page.monthNumber <= 12
                       ? game::MonthLength(page.monthNumber, page.year)
                       : 31;
  HeadRow(h, {{"Day", false}, {"Player", true}, {"Board", true}, {"Score", false}},
          static_cast<size_t>(days));
  for (int day = 1; day <= days; ++day) {
    const league::DayChampion& c = page.month.champions[static_cast<size_t>(day)];
    h.Raw("<tr>")
        .Cell("w", std::to_string(day))
        .Cell("c", StoredTextUtf8(c.name), true)
        .Cell("b", StoredTextUtf8(c.boardName), true)
        .Cell("r", c.score > Currency() ? Score(c.score) : "")
        .Raw("</tr>\n");
  }
  CloseTable(h, static_cast<size_t>(days), "");
  Footer(h, stamp);
  return h.Take();
}

std::optional<std::string> WriteLeaguePage(const platform::Files& files, const TournamentView& view,
                                           const PageStamp& stamp) {
  const std::optional<league::LeagueConfig> config = league::LoadLeague(files);
  if (!config) return std::nullopt;
  game::DateParts month = game::ParseDate(stamp.date);
  if (view.hasChampions) {
    const game::DateParts kept = game::ParseDate(view.champions.LastMonthDate);
    if (kept.month >= 1 && kept.month <= 12 && kept.year > 0) month = kept;
  }
  const league::LeagueMonth ranked =
      league::RankLeague(*config, league::StoredPackets(files, *config, month.year, month.month));
  const league::LeagueChampion last = league::ReadChampion(files);
  return WriteLeaguePage(LeaguePage{*config, ranked, last, month.year, month.month}, stamp);
}

}  // namespace edit
