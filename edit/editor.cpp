#include "edit/editor.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "config/edit_field.h"
#include "edit/tournament_edits.h"
#include "platform/errors.h"
#include "platform/watch_protocol.h"
#include "records/month_close.h"
#include "records/ranking.h"
#include "records/text.h"
#include "records/tournament_data.h"

namespace edit {

namespace {

// The node on which a caller of this stored name is in the door now, from the live runs of
// the working directory (the data directory).
std::optional<int> LiveNodeOf(const std::string& name) {
  for (const platform::watch::NodeStatus& s :
       platform::watch::LiveNodes(std::filesystem::current_path().string())) {
    if (game::NameKey(s.name) == game::NameKey(name)) return s.node;
  }
  return std::nullopt;
}

using setup::IsExtended;
namespace scan = platform::scan;

// The palette of the sysop's programs.
constexpr uint8_t kTitle = 0x1F;        // white on blue: the title bar
constexpr uint8_t kTitleRed = 0x1C;     // light red on blue
constexpr uint8_t kTitleCyan = 0x13;    // cyan on blue
constexpr uint8_t kTitleYellow = 0x1E;  // yellow on blue
constexpr uint8_t kLabel = 0x0B;        // light cyan: headings and labels
constexpr uint8_t kFrame = 0x03;        // cyan: the help window's frame
constexpr uint8_t kKeyName = 0x0E;      // yellow: key names and the help window's title
constexpr uint8_t kWhite = 0x0F;        // the values shown

// The rows of the list screens.
constexpr int kFirstRow = 3, kListRows = 13;
constexpr int kHelpText = setup::kHelpLeft + 1;  // help text starts here

// Code-page-437 glyphs of the frame.
constexpr char kSpade = '\x06', kHeart = '\x03', kDiamond = '\x04', kClub = '\x05';

// A score with thousands separators.
std::string Score(game::Currency value) {
  return game::ThousandsText(value.Text());
}

// Text cut or padded to `width`.
std::string Fit(const std::string& text, size_t width) {
  return game::FixedText(text, width);
}

// The editor's screens and their state.
class Editor {
 public:
  Editor(setup::SetupIo& io, const config::DoorConfig& config) : io_(io), config_(config) {}

  // The list of players until Esc.
  void Run() {
    Reload();
    if (!view_.problems.empty()) ShowProblems();
    for (;;) {
      DrawList();
      const std::string key = io_.WaitKey();
      const std::string upper = game::FoldUpper(key);
      const int count = static_cast<int>(standings_.size());
      if (key == setup::kEsc || upper == "Q") return;
      if (IsExtended(key, scan::kUp)) selected_ = std::max(0, selected_ - 1);
      if (IsExtended(key, scan::kDown)) selected_ = std::min(std::max(count - 1, 0), selected_ + 1);
      if (IsExtended(key, scan::kPgUp)) selected_ = std::max(0, selected_ - kListRows);
      if (IsExtended(key, scan::kPgDn))
        selected_ = std::min(std::max(count - 1, 0), selected_ + kListRows);
      if (key == setup::kEnter && count > 0)
        CardScreen(standings_[static_cast<size_t>(selected_)].recordNumber);
      if (upper == "S") Search();
      if (upper == "C") ChampionsScreen();
      if (upper == "R") ResultsScreen();
      if (upper == "B") Bulletins();
    }
  }

 private:
  // Reads the files again; a file held by a node is reported and the last view kept.
  void Reload() {
    try {
      view_ = ReadTournament(io_.files);
    } catch (const platform::RunError& e) {
      Message(std::string("The files could not be read: ") + e.what());
    }
    champions_ = view_.hasChampions ? view_.champions : game::NewChampionsRecord(io_.clock.Date());
    try {
      standings_ = game::RankStandings(champions_, view_.players);
    } catch (const platform::RunError& e) {
      // A damaged record's scores can overflow a total (error 6): nothing to rank.
      standings_.clear();
      Message(std::string("The standings cannot be ranked: ") + e.what());
    }
    selected_ = std::min(selected_, std::max(0, static_cast<int>(standings_.size()) - 1));
  }

  // The frame every screen stands in: title bar, help window, two key lines.
  void Frame(const std::string& title, const std::string& keys1, const std::string& keys2) {
    io_.ClearScreen();
    io_.PutText(1, 1, std::string(platform::kCols, ' '), kTitle);
    io_.PutText(1, 2, std::string(1, kSpade), kTitle);
    io_.PutText(1, 4, std::string(1, kHeart), kTitleRed);
    io_.PutText(1, 6, "Court Walls", kTitle);
    io_.PutText(1, 17, " \xC4 ", kTitleCyan);
    io_.PutText(1, 20, title, kTitleYellow);
    io_.PutText(1, 62, "CRTWALLS.DAT", kTitle);
    io_.PutText(1, 75, std::string(1, kDiamond), kTitleRed);
    io_.PutText(1, 77, std::string(1, kClub) + " " + kSpade, kTitle);
    // The help window's frame, one column outside the window on every side.
    const int left = setup::kHelpLeft - 1, right = setup::kHelpRight + 1;
    const std::string rule(static_cast<size_t>(right - left - 1), '\xCD');
    io_.PutText(setup::kHelpTop - 1, left, "\xC9" + rule + "\xBB", kFrame);
    io_.PutText(setup::kHelpTop - 1, left + 3, "[ ", kFrame);
    io_.PutText(setup::kHelpTop - 1, left + 5, "Help", kKeyName);
    io_.PutText(setup::kHelpTop - 1, left + 9, " ]", kFrame);
    for (int r = setup::kHelpTop; r <= setup::kHelpBottom; ++r) {
      io_.PutText(r, left, "\xBA", kFrame);
      io_.PutText(r, right, "\xBA", kFrame);
    }
    io_.PutText(setup::kHelpBottom + 1, left, "\xC8" + rule + "\xBC", kFrame);
    KeyLine(24, keys1);
    KeyLine(25, keys2);
  }

  // A key line: words in braces are key names, drawn in yellow.
  void KeyLine(int row, const std::string& text) {
    int col = 2;
    bool key = false;
    for (char ch : text) {
      if (ch == '{' || ch == '}') {
        key = ch == '{';
        continue;
      }
      io_.PutText(row, col++, std::string(1, ch), key ? kKeyName : 0x07);
    }
  }

  // A text cut into lines of the help window's width at blanks.
  static std::vector<std::string> Wrap(const std::string& text) {
    std::vector<std::string> lines;
    const size_t width = setup::kHelpRight - kHelpText + 1;
    std::string rest = text;
    while (rest.size() > width) {
      size_t cut = rest.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
      lines.push_back(rest.substr(0, cut));
      rest = game::TrimBlanks(rest.substr(cut));
    }
    lines.push_back(rest);
    return lines;
  }

  // Help in the help window: the text wrapped, at most five lines.
  void Help(const std::string& text) {
    io_.BlankHelpWindow();
    int row = setup::kHelpTop;
    for (const std::string& line : Wrap(text)) {
      if (row > setup::kHelpBottom) break;
      io_.PutText(row++, kHelpText, line, 0x07);
    }
  }

  // A message in the help window, kept until a key is pressed.
  void Message(const std::string& text) {
    Help(text);
    io_.PutText(setup::kHelpBottom, kHelpText, "Press any key.", kKeyName);
    io_.WaitKey();
  }

  // Asks a yes-or-no question in the help window; true for Y.
  bool Confirm(const std::string& question) {
    Help(question);
    io_.PutText(setup::kHelpBottom, kHelpText, "Y", kKeyName);
    io_.PutText(setup::kHelpBottom, kHelpText + 1, " yes, any other key no", 0x07);
    return game::FoldUpper(io_.WaitKey()) == "Y";
  }

  // Asks for a text in a field of the help window; nothing when left with Esc.
  std::optional<std::string> Ask(const std::string& label, const std::string& start, size_t width,
                                 bool digitsOnly) {
    io_.BlankHelpWindow();
    io_.PutText(setup::kHelpTop, kHelpText, label, kLabel);
    io_.PutText(setup::kHelpTop + 3, kHelpText, "Enter", kKeyName);
    io_.PutText(setup::kHelpTop + 3, kHelpText + 5, " takes it, ", 0x07);
    io_.PutText(setup::kHelpTop + 3, kHelpText + 16, "Esc", kKeyName);
    io_.PutText(setup::kHelpTop + 3, kHelpText + 19, " leaves it.", 0x07);
    std::string text = Fit(start, width);
    for (;;) {
      const setup::FieldEdit edit =
          setup::EditField(io_, text, setup::kHelpTop + 1, kHelpText, false, digitsOnly,
                           setup::kAttrField, setup::kAttrEditing, setup::FieldShape{0, true});
      text = edit.text;
      if (edit.key == setup::kEsc) return std::nullopt;
      if (edit.key == setup::kEnter) return game::TrimBlanks(text);
    }
  }

  // Reports an edit's outcome and reads the files again (a changed record is shown anew).
  void Report(const EditResult& r) {
    Message(r.message);
    Reload();
  }

  // The files that could not be read whole, as found at the start.
  void ShowProblems() {
    Frame("Data editor", "", "");
    std::string text;
    for (const FileProblem& p : view_.problems) {
      text += p.name + " (" + std::to_string(p.size) + " bytes) is damaged: " + p.what + ". ";
    }
    Message(text + "Viewing never writes to it.");
  }

  // The players as the standings rank them, one highlighted.
  void DrawList() {
    Frame("Data editor: this month's players",
          "{Up}/{Down}/{PgUp}/{PgDn} choose   {Enter} the player's card   {S} search a name",
          "{C} champions   {R} last month's results   {B} rewrite the bulletins   {Esc} leave");
    io_.PutText(2, 2, "Rank  Name                              Score      Bonus       Total  Days",
                kLabel);
    const int count = static_cast<int>(standings_.size());
    const int first = selected_ / kListRows * kListRows;
    for (int i = first; i < count && i < first + kListRows; ++i) {
      const game::Standing& s = standings_[static_cast<size_t>(i)];
      const game::PlayerRecord& p = view_.players[static_cast<size_t>(s.recordNumber - 1)];
      const std::string line = game::RightAligned(std::to_string(s.place), 4) + "  " +
                               Fit(p.Name, 30) + game::RightAligned(Score(p.MonthScore), 9) +
                               game::RightAligned(Score(s.bonus), 11) +
                               game::RightAligned(Score(s.total), 12) +
                               game::RightAligned(std::to_string(p.DaysPlayed), 6) + " ";
      io_.PutText(kFirstRow + i - first, 2, line, i == selected_ ? setup::kAttrRedField : kWhite);
    }
    if (count == 0) io_.PutText(kFirstRow, 8, "No player has opened a day this month.", 0x07);
    io_.PutText(16, 2,
                count == 0 ? std::string()
                           : "Players " + std::to_string(first + 1) + "-" +
                                 std::to_string(std::min(count, first + kListRows)) + " of " +
                                 std::to_string(count),
                kLabel);
    Help(
        "The month's standings: monthly score plus 5,000 for each day won, as the standings screen "
        "and the bulletins rank them. Choose a player and press Enter to see the card, rename the "
        "player, give or take back hands, or remove the player from the month.");
  }

  // Finds a player whose name holds the typed text and selects the player.
  void Search() {
    const std::optional<std::string> typed = Ask("Name, or part of it, to find:", "", 30, false);
    if (!typed || typed->empty()) return;
    const std::string key = game::FoldUpper(*typed);
    for (size_t i = 0; i < standings_.size(); ++i) {
      const game::PlayerRecord& p =
          view_.players[static_cast<size_t>(standings_[i].recordNumber - 1)];
      if (game::NameKey(p.Name).find(key) != std::string::npos) {
        selected_ = static_cast<int>(i);
        return;
      }
    }
    Message("No player's name holds \"" + *typed + "\".");
  }

  // One player's card and its edits, until Esc.
  void CardScreen(int number) {
    for (;;) {
      if (number < 1 || number > static_cast<int>(view_.players.size()) ||
          game::IsVacant(view_.players[static_cast<size_t>(number - 1)])) {
        return;
      }
      DrawCard(number);
      const std::string upper = game::FoldUpper(io_.WaitKey());
      if (upper == setup::kEsc) return;
      if (upper == "N") Rename(number);
      if (upper == "H") Hands(number);
      if (upper == "D") Remove(number);
    }
  }

  // The card: the month's counts and every day's score, hands played and hands allowed.
  void DrawCard(int number) {
    const game::PlayerRecord& p = view_.players[static_cast<size_t>(number - 1)];
    Frame("Data editor: a player's card",
          "{N} rename   {H} hands allowed on a day   {D} remove from the month",
          "{Esc} back to the players");
    io_.PutText(2, 2, "Name", kLabel);
    io_.PutText(2, 8, game::TrimBlanks(p.Name), kWhite);
    io_.PutText(2, 63, "Record", kLabel);
    io_.PutText(2, 70, std::to_string(number), kWhite);
    const std::string counts = "Month score " + Score(p.MonthScore) + "   Bonus " +
                               Score(game::ChampionBonus(champions_, number)) + "   Hands won " +
                               std::to_string(p.HandsWon) + "   Days played " +
                               std::to_string(p.DaysPlayed);
    io_.PutText(3, 2, counts, kWhite);
    if (!game::TrimBlanks(p.LastVisitDate).empty()) {
      io_.PutText(2, 40, "Last visit " + game::TrimBlanks(p.LastVisitDate), 0x07);
    }
    const game::DateParts today = game::ParseDate(io_.clock.Date());
    const int days = game::MonthLength(today.month, today.year);
    for (int c = 0; c < 3; ++c) {
      io_.PutText(4, 2 + 26 * c, "Day      Score Dealt Of", kLabel);
    }
    for (int day = 1; day <= days; ++day) {
      const int c = (day - 1) / 11, r = (day - 1) % 11;
      const std::string line = game::RightAligned(std::to_string(day), 3) +
                               game::RightAligned(Score(p.DayScore[day]), 11) +
                               game::RightAligned(std::to_string(p.HandsPlayed[day]), 5) +
                               game::RightAligned(std::to_string(p.HandsAllowed[day]), 4);
      io_.PutText(5 + r, 2 + 26 * c, line, day == today.day ? kKeyName : kWhite);
    }
    Help(
        "Dealt: the hands dealt on the day; Of: the hands allowed that day (at most 10). Today's "
        "day is in yellow. A rename keeps the day champions the player holds; a removed player's "
        "record stays vacant in its place and the days the player won are worked out again from "
        "the other players.");
  }

  // The edit's context: the files and today.
  EditContext Context() const {
    // The live runs are asked once per edit: a caller in the door now is named with the node.
    return EditContext{io_.files, io_.clock.Date(),
                       [](const std::string& name) { return LiveNodeOf(name); }};
  }

  // Runs an edit, reporting a file error as its message.
  template <class Edit>
  void Do(Edit&& edit) {
    try {
      Report(edit());
    } catch (const platform::RunError& e) {
      Report(EditResult{Outcome::kBusy, std::string("The edit failed: ") + e.what()});
    }
  }

  // Renames a player after confirmation.
  void Rename(int number) {
    const game::PlayerRecord& p = view_.players[static_cast<size_t>(number - 1)];
    const std::optional<std::string> name =
        Ask("The new name (30 characters at most):", game::TrimBlanks(p.Name), 30, false);
    if (!name) return;
    if (const std::optional<std::string> problem = NameProblem(*name)) {
      Message(*problem);
      return;
    }
    if (!Confirm("Rename \"" + game::TrimBlanks(p.Name) + "\" to \"" + game::FoldUpper(*name) +
                 "\"?")) {
      return;
    }
    const platform::Bytes shown = view_.stored[static_cast<size_t>(number - 1)];
    Do([&] { return RenamePlayer(Context(), number, shown, *name); });
  }

  // Sets the hands allowed on one day after confirmation.
  void Hands(int number) {
    const std::optional<std::string> dayText = Ask(
        "Which day of the month?", std::to_string(game::ParseDate(io_.clock.Date()).day), 2, true);
    if (!dayText) return;
    const int day = std::atoi(dayText->c_str());
    if (day < 1 || day >= game::kDaySlots) {
      Message("There is no day " + *dayText + " in a month.");
      return;
    }
    const game::PlayerRecord& p = view_.players[static_cast<size_t>(number - 1)];
    const std::optional<std::string> handsText =
        Ask("Hands allowed on day " + std::to_string(day) + " (" +
                std::to_string(p.HandsPlayed[day]) + " dealt, at most 10):",
            std::to_string(p.HandsAllowed[day]), 2, true);
    if (!handsText) return;
    const int allowed = std::atoi(handsText->c_str());
    if (!Confirm("Allow " + std::to_string(allowed) + " hands on day " + std::to_string(day) +
                 " to \"" + game::TrimBlanks(p.Name) + "\"?")) {
      return;
    }
    const platform::Bytes shown = view_.stored[static_cast<size_t>(number - 1)];
    Do([&] { return SetHandsAllowed(Context(), number, shown, day, allowed); });
  }

  // Removes a player from the month after confirmation.
  void Remove(int number) {
    const game::PlayerRecord& p = view_.players[static_cast<size_t>(number - 1)];
    if (!Confirm("Remove \"" + game::TrimBlanks(p.Name) +
                 "\" from this month? The record stays in its place, vacant; the days the "
                 "player won are worked out again. The player may call again and starts as a "
                 "new player.")) {
      return;
    }
    const platform::Bytes shown = view_.stored[static_cast<size_t>(number - 1)];
    Do([&] { return RemovePlayer(Context(), number, shown); });
  }

  // Every day's champion, last month's and the all-time champion, until Esc.
  void ChampionsScreen() {
    for (;;) {
      Frame("Data editor: the champions", "{A} reset the all-time champion",
            "{Esc} back to the players");
      if (!view_.hasChampions) {
        io_.PutText(3, 4, "There is no champions file yet: the game sets it up at its first start.",
                    0x07);
      } else {
        const game::ChampionsRecord& c = view_.champions;
        for (int k = 0; k < 3; ++k) io_.PutText(2, 2 + 26 * k, "Day Champion        Score", kLabel);
        const game::DateParts today = game::ParseDate(io_.clock.Date());
        const int days = game::MonthLength(today.month, today.year);
        for (int day = 1; day <= days; ++day) {
          const int col = (day - 1) / 11, row = (day - 1) % 11;
          io_.PutText(3 + row, 2 + 26 * col,
                      game::RightAligned(std::to_string(day), 3) + " " +
                          Fit(game::TrimBlanks(c.DayChampName[day]), 13) +
                          game::RightAligned(Score(c.DayChampScore[day]), 8),
                      kWhite);
        }
        io_.PutText(15, 2, "Last month's champion", kLabel);
        io_.PutText(15, 25,
                    Fit(game::TrimBlanks(c.LastMonthName), 30) + " " +
                        game::RightAligned(Score(c.LastMonthScore), 10) + "  " +
                        game::TrimBlanks(c.LastMonthDate),
                    kWhite);
        io_.PutText(16, 2, "All-time champion", kLabel);
        io_.PutText(16, 25,
                    Fit(game::TrimBlanks(c.AllTimeName), 30) + " " +
                        game::RightAligned(Score(c.AllTimeScore), 10) + "  " +
                        game::TrimBlanks(c.AllTimeDate),
                    kWhite);
      }
      Help(
          "Each day's champion is the best day score; equal best scores are a tie. The all-time "
          "champion is the best month ever; A resets it to nobody, so the next month's closing (or "
          "a caller's better month) sets it again.");
      const std::string upper = game::FoldUpper(io_.WaitKey());
      if (upper == setup::kEsc) return;
      if (upper == "A" && view_.hasChampions &&
          Confirm("Reset the all-time champion \"" + game::TrimBlanks(view_.champions.AllTimeName) +
                  "\" to nobody with 0?")) {
        const platform::Bytes shown = view_.storedChampions;
        Do([&] { return ResetAllTimeChampion(Context(), shown); });
      }
    }
  }

  // Last month's results ranked by total, a page at a time, until Esc.
  void ResultsScreen() {
    std::vector<game::RankRow> rows;
    for (size_t i = 0; i < view_.results.size(); ++i) {
      rows.push_back(game::RankRow{static_cast<int>(i + 1),
                                   view_.results[i].MonthTotal + view_.results[i].MonthBonus});
    }
    game::RankHighestFirst(rows);
    int first = 0;
    for (;;) {
      Frame("Data editor: last month's results", "{PgUp}/{PgDn} page", "{Esc} back to the players");
      if (!view_.hasResults) {
        io_.PutText(3, 4, "There are no results yet: the first month has not been closed.", 0x07);
      }
      io_.PutText(2, 2, "Rank  Name                              Score     Bonus       Total  Won",
                  kLabel);
      for (int i = first; i < static_cast<int>(rows.size()) && i < first + kListRows; ++i) {
        const game::ResultRecord& r =
            view_.results[static_cast<size_t>(rows[static_cast<size_t>(i)].recordNumber - 1)];
        io_.PutText(kFirstRow + i - first, 2,
                    game::RightAligned(std::to_string(i + 1), 4) + "  " + Fit(r.Name, 30) +
                        game::RightAligned(Score(r.MonthTotal), 9) +
                        game::RightAligned(Score(r.MonthBonus), 10) +
                        game::RightAligned(Score(rows[static_cast<size_t>(i)].value), 12) +
                        game::RightAligned(std::to_string(game::CountChampDays(r.ChampDays)), 5),
                    kWhite);
      }
      Help(
          "Last month as it was closed: the monthly score, the bonus for the days won and the "
          "total; Won counts the days won. The file is only read.");
      const std::string key = io_.WaitKey();
      if (key == setup::kEsc) return;
      if (IsExtended(key, scan::kPgDn) && first + kListRows < static_cast<int>(rows.size())) {
        first += kListRows;
      }
      if (IsExtended(key, scan::kPgUp)) first = std::max(0, first - kListRows);
    }
  }

  // Rewrites both bulletins after confirmation.
  void Bulletins() {
    if (!Confirm("Rewrite both bulletin files now from this month's standings?")) return;
    Do([&] { return RewriteBulletins(Context(), config_); });
  }

  setup::SetupIo& io_;
  const config::DoorConfig& config_;
  TournamentView view_;
  game::ChampionsRecord champions_;
  std::vector<game::Standing> standings_;
  int selected_ = 0;
};

}  // namespace

void RunEditor(setup::SetupIo& io, const config::DoorConfig& config) {
  try {
    Editor(io, config).Run();
  } catch (const setup::ProgramEnd&) {
    // The terminal went away: the edit under way is dropped, its locks released on the way.
  }
}

}  // namespace edit
