// The top of the game program: the order in which a run is set up, the main menu, the gate
// that keeps a caller to the day's allowance, the offer of another day, and the ways out.
#pragma once

#include <functional>

#include "config/config_file.h"
#include "game/play.h"
#include "vrl_lib/door.h"
#include "vrl_lib/startup.h"

namespace game {

// Screen-library entries of the main flow.
namespace slb {
inline constexpr int kMainMenu = 25;
inline constexpr int kQuitQuestion = 35;   // quit without playing? (Y/N)
inline constexpr int kQuitDeclined = 36;   // the caller stays
inline constexpr int kLeaveQuestion = 41;  // see the scores before leaving? (Y/N)
inline constexpr int kAnotherDayAsk = 43;  // play another day? (Y/N)
inline constexpr int kPlayedToday = 44;    // no more play today
inline constexpr int kScoreMenu = 46;
inline constexpr int kHelpPages = 82;  // the first of the help pages
inline constexpr int kHelpPageCount = 6;
inline constexpr int kLeagueMainMenu = 88;   // the main menu of a board in a league
inline constexpr int kLeagueScoreMenu = 89;  // the score menu of a board in a league
}  // namespace slb

// The parts of a run that the tournament's screens and files supply. The program fills
// them with the real screens; each empty one is skipped (a menu key then only redraws).
struct FlowServices {
  // The opening picture.
  std::function<void(vrl::Door&)> displayPicture;
  // Brings the record files up to date for the day and the month; sets TodayDay, PlayDay
  // and the champions record.
  std::function<void(vrl::Door&, Tournament&)> dayMaintenance;
  // The month's standings (saveFirst: the caller's record is saved before the file is read).
  std::function<void(vrl::Door&, Tournament&, bool saveFirst)> standings;
  // One day's ranking; false when the day asked for was refused (no redraw follows).
  std::function<bool(vrl::Door&, Tournament&)> dayScoreCard;
  // The champion of every day, and last month's results.
  std::function<void(vrl::Door&, Tournament&)> monthChampions;
  std::function<void(vrl::Door&, Tournament&)> monthlySummary;
  // Par of each day that is over (score menu key "6").
  std::function<void(vrl::Door&, Tournament&)> parScreen;
  // The day calendar: the chosen day, or 0 or less for none. Marks the chosen day opened.
  std::function<int(vrl::Door&, Tournament&, bool aheadAllowed, int limitShown, int today)>
      monthCalendar;
  // A league's standings (key 8) and day champions (key 9). Only a board in a league has
  // them; it then shows the league's main and score menus, which offer both keys. Without
  // them the menus are the board's own, as they always were.
  std::function<void(vrl::Door&, Tournament&)> leagueStandings;
  std::function<void(vrl::Door&, Tournament&)> leagueChampions;
};

// The tournament's own screens and files: the opening picture, the day's maintenance, the
// score screens and the calendar.
FlowServices TournamentServices();

// The state of one run above the board.
struct MainFlow {
  Play play;                      // the tournament and the hand
  config::GameSettings settings;  // hands per day, other days per day, ahead-from day
  int AheadLimit = 31;            // AheadFromDay, or 32 while the caller has missed days
  int OtherDaysThisCall = 0;      // days opened from the calendar in this run
  FlowServices services;
};

// Stores the game's identity (title, version, file base, prefix, copyright) and where the
// minute counters of the board screen go.
void SetIdentity(vrl::Door& d);

// Applies the game settings read from the configuration to the run.
void ApplySettings(MainFlow& f, const config::GameSettings& settings);

// Shows the main menu and serves it until the caller chooses to play (returns) or quits
// (the run ends). A key typed while the menu is drawn is taken as the choice at once.
void MainMenu(vrl::Door& d, MainFlow& f);
// Menu option 7: "Y" ends the run before playing, "N" returns with the menu left in place.
void QuitConfirm(vrl::Door& d, MainFlow& f);
// Lets the caller on to the board, setting StartOffer (0 today's hand, 1 a missed day,
// 2 a day ahead), or refuses with entry 44 and ends the run.
void ReturnGate(vrl::Door& d, MainFlow& f);
// The current day has no hands left (or the run arrived to choose another day): opens the
// day chosen from the calendar and returns, ready for its board; otherwise LeaveConfirm.
void AnotherDay(vrl::Door& d, MainFlow& f);
// Offers the score menu, then ends the run normally.
[[noreturn]] void LeaveConfirm(vrl::Door& d, MainFlow& f);
// The score menu of a leaving caller; returns on "1".
void ScoreMenu(vrl::Door& d, MainFlow& f);

// From the main menu on: the menu, the caller's day opened, the return gate and the board.
[[noreturn]] void MenuAndPlay(vrl::Door& d, MainFlow& f);

// The board and the days after it: hands, ends of hands, other days, until the run ends.
// One loop, so a long run does not nest deeper with every day opened.
[[noreturn]] void PlayDays(vrl::Door& d, MainFlow& f);

// The whole run after the error trap is in place: identity, StartUp, game settings, the
// opening picture, the day's maintenance, the caller's record, the main menu, the gate and
// the board. Ends only through the end of the run (EndOfRun).
[[noreturn]] void RunGame(vrl::Door& d, MainFlow& f, vrl::TerminalState& terminal,
                          const vrl::StartUpPlan& plan);

}  // namespace game
