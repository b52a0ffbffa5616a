#include "game/main_flow.h"

#include <string>
#include <utility>

#include "game/board.h"
#include "game/calendar.h"
#include "game/maintenance.h"
#include "game/par.h"
#include "game/score_screens.h"
#include "game/tournament.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"
#include "vrl_lib/para_initialize.h"
#include "vrl_lib/screens.h"
#include "vrl_lib/startup.h"

namespace game {

namespace {

// The day after which the calendar offers no day ahead while days are missed.
constexpr int kNoDaysAhead = 32;

// Clears both screens.
void ClearScreen(vrl::Door& d) {
  d.OutLine.clear();
  vrl::PrintAt(d, 1, 1, 16, 0, 0);
}

// Waits for a key of character set `charSet` until its upper-cased form is one of
// `letters`; returns that letter.
char AskLetter(vrl::Door& d, int charSet, const std::string& letters) {
  for (;;) {
    vrl::GetKey(d, charSet);
    const std::string key = vrl::FoldUpper(d.KeyIn);
    if (key.size() == 1 && letters.find(key[0]) != std::string::npos) return key[0];
  }
}

// Draws a menu (or a layer over one) that a listed key stops, and gives the key typed while it was
// drawn ("" when none).
std::string DrawMenu(vrl::Door& d, int entry, const char* abortKeys, bool clearFirst = true) {
  d.PollKeyAfterPrint = true;
  d.AbortKeys = abortKeys;
  d.KeyIn.clear();
  vrl::ShowScreen(d, entry, clearFirst);
  d.PollKeyAfterPrint = false;
  return vrl::FoldUpper(d.KeyIn);
}

// The next key of a menu: the one typed while it was drawn the first time (then used up),
// otherwise a fresh key from the caller; folded to upper case.
std::string MenuKey(vrl::Door& d, std::string& drawnKey) {
  if (!drawnKey.empty()) return std::exchange(drawnKey, std::string());
  vrl::GetKey(d, 1);
  return vrl::FoldUpper(d.KeyIn);
}

// What a menu does after a choice.
enum class MenuNext { kRedraw, kNextKey };

// The score screens both menus share: "2" to "5". Gives what follows the screen.
MenuNext ScoreScreen(vrl::Door& d, MainFlow& f, char key, bool saveFirst) {
  d.Activity = "score screens";
  Tournament& t = f.play.tournament;
  const FlowServices& s = f.services;
  switch (key) {
    case '2':
      if (s.standings) s.standings(d, t, saveFirst);
      return MenuNext::kRedraw;
    case '3':
      if (!s.dayScoreCard) return MenuNext::kRedraw;
      return s.dayScoreCard(d, t) ? MenuNext::kRedraw : MenuNext::kNextKey;
    case '4':
      if (s.monthChampions) s.monthChampions(d, t);
      return MenuNext::kRedraw;
    case '5':
      if (s.monthlySummary) s.monthlySummary(d, t);
      return MenuNext::kRedraw;
    case '8':
      if (!s.leagueStandings) return MenuNext::kNextKey;
      s.leagueStandings(d, t);
      return MenuNext::kRedraw;
    case '9':
      if (!s.leagueChampions) return MenuNext::kNextKey;
      s.leagueChampions(d, t);
      return MenuNext::kRedraw;
    default:
      return MenuNext::kNextKey;
  }
}

// True when the board is in a league: its menus offer the league's screens.
bool InLeague(const MainFlow& f) {
  return f.services.leagueStandings || f.services.leagueChampions;
}

// Ends the run for `reason` through the closing sequence.
[[noreturn]] void EndWith(vrl::Door& d, int reason) {
  d.ExitReason = reason;
  vrl::EndRun(d);
}

}  // namespace

void SetIdentity(vrl::Door& d) {
  d.GameTitle = "Court Walls";
  d.FileBase = "CRTWALLS";
  d.GameVersion = "1.4\xAB A";
  d.CopyrightLine = "Copyright (c) The Court Walls Authors";
  d.ProgramPrefix = "CW";
  d.ElapsedRow = 18;
  d.ElapsedCol = 16;
  d.LeftRow = 18;
  d.LeftCol = 30;
  d.TimeFg = 0;
  d.TimeBg = 5;
}

FlowServices TournamentServices() {
  FlowServices s;
  s.displayPicture = [](vrl::Door& d) { vrl::DisplayAnsAsc(d); };
  s.dayMaintenance = [](vrl::Door& d, Tournament& t) { DayMaintenance(d, t); };
  s.standings = [](vrl::Door& d, Tournament& t, bool saveFirst) {
    StandingsScreen(d, t, saveFirst);
  };
  s.dayScoreCard = [](vrl::Door& d, Tournament&) { return DayScoreCard(d); };
  s.monthChampions = [](vrl::Door& d, Tournament& t) { MonthChampions(d, t); };
  s.monthlySummary = [](vrl::Door& d, Tournament&) { MonthlySummary(d); };
  s.parScreen = [](vrl::Door& d, Tournament& t) { ParScreen(d, t); };
  s.monthCalendar = [](vrl::Door& d, Tournament& t, bool aheadAllowed, int limitShown, int today) {
    return MonthCalendar(d, t.Player, aheadAllowed, limitShown, today);
  };
  return s;
}

void ApplySettings(MainFlow& f, const config::GameSettings& settings) {
  f.settings = settings;
  f.play.tournament.HandsPerDay = settings.HandsPerDay;
  f.AheadLimit = settings.AheadFromDay;
}

void MainMenu(vrl::Door& d, MainFlow& f) {
  d.LastProcedure = "MainMenu";
  for (;;) {
    d.Activity = "menu";
    std::string drawnKey = InLeague(f) ? DrawMenu(d, slb::kLeagueMainMenu, "123456789A")
                                       : DrawMenu(d, slb::kMainMenu, "1234567A");
    bool redraw = false;
    while (!redraw) {
      const std::string key = MenuKey(d, drawnKey);
      if (key.size() != 1) continue;
      switch (key[0]) {
        case '1':
          ClearScreen(d);
          return;
        case '2':
        case '3':
        case '4':
        case '5':
        case '8':
        case '9':
          redraw = ScoreScreen(d, f, key[0], false) == MenuNext::kRedraw;
          break;
        case '6':
          vrl::ViewHelp(d, slb::kHelpPageCount, slb::kHelpPages);
          redraw = true;
          break;
        case '7':
          QuitConfirm(d, f);
          break;
        case 'A':
          d.GraphicsMode = d.GraphicsMode == 1 ? 2 : 1;
          redraw = true;
          break;
        default:
          break;
      }
    }
  }
}

void QuitConfirm(vrl::Door& d, MainFlow&) {
  d.LastProcedure = "QuitConfirm";
  vrl::ShowScreen(d, slb::kQuitQuestion, false);
  if (AskLetter(d, 2, "YN") == 'Y') {
    ClearScreen(d);
    EndWith(d, vrl::kQuitBeforePlaying);
  }
  vrl::ShowScreen(d, slb::kQuitDeclined, false);
}

void ReturnGate(vrl::Door& d, MainFlow& f) {
  d.LastProcedure = "ReturnGate";
  const Tournament& t = f.play.tournament;
  int& offer = f.play.StartOffer;
  if (t.MayPlay) {
    offer = 0;
    return;
  }
  if (t.Player.PastDaysToday < f.settings.OtherDaysPerDay) {
    if (t.DaysMissed > 0) {
      offer = 1;
      return;
    }
    if (t.DaysAhead > 0 && t.TodayDay >= f.settings.AheadFromDay) {
      offer = 2;
      return;
    }
  }
  vrl::ShowScreen(d, slb::kPlayedToday, true);
  vrl::TimeDelay(d, 5, true);
  EndWith(d, vrl::kAlreadyPlayed);
}

void AnotherDay(vrl::Door& d, MainFlow& f) {
  d.LastProcedure = "AnotherDay";
  Play& p = f.play;
  Tournament& t = p.tournament;
  if (t.DaysMissed > 0) {
    f.AheadLimit = kNoDaysAhead;
  } else if (t.TodayDay < f.AheadLimit) {
    LeaveConfirm(d, f);
  }
  if (f.settings.OtherDaysPerDay <= f.OtherDaysThisCall) LeaveConfirm(d, f);
  if (p.StartOffer == 0) {
    ClearMessageArea(d);
    vrl::ShowScreen(d, slb::kAnotherDayAsk, false);
    if (AskLetter(d, 1, "YN") == 'N') LeaveConfirm(d, f);
  }

  const bool aheadAllowed = t.TodayDay >= f.AheadLimit;
  const DayArray<int16_t> openedBefore = t.Player.DayOpened;
  const int chosen =
      f.services.monthCalendar
          ? f.services.monthCalendar(d, t, aheadAllowed, f.settings.OtherDaysPerDay, t.TodayDay)
          : 0;
  if (chosen <= 0) LeaveConfirm(d, f);

  ++t.Player.PastDaysToday;
  f.AheadLimit = f.settings.AheadFromDay;
  t.PlayDay = chosen;
  // Only a missed day comes off the count: a day opened before (with hands left) or a day
  // ahead was never counted, and lowering the count for it would hide days still missed.
  if (chosen <= t.TodayDay && openedBefore[chosen] != -1 && t.DaysMissed > 0) --t.DaysMissed;
  if (t.Player.HandsPlayed[t.PlayDay] == 0) ++t.Player.DaysPlayed;
  ++f.OtherDaysThisCall;
  SavePlayer(d, t);

  p.RedrawOnly = false;
  p.StartOffer = 0;
  d.OutLine.clear();
  vrl::PrintColor(d, -1, 0);
  vrl::ClearLine(d, 4, 37, 23);
  ClearMessageArea(d);
  vrl::ShowScreen(d, slb::kDayLayer, false);
}

void LeaveConfirm(vrl::Door& d, MainFlow& f) {
  d.LastProcedure = "LeaveConfirm";
  d.ShowTimeOnRemote = false;
  ClearMessageArea(d);
  vrl::ShowScreen(d, slb::kLeaveQuestion, false);
  if (AskLetter(d, 1, "YN") == 'Y') ScoreMenu(d, f);
  ClearScreen(d);
  EndWith(d, vrl::kNormalExit);
}

void ScoreMenu(vrl::Door& d, MainFlow& f) {
  d.LastProcedure = "ScoreMenu";
  for (;;) {
    const bool par = static_cast<bool>(f.services.parScreen);
    const std::string keys = std::string(InLeague(f) ? "1234589" : "12345") + (par ? "6" : "");
    std::string drawnKey =
        DrawMenu(d, InLeague(f) ? slb::kLeagueScoreMenu : slb::kScoreMenu, keys.c_str());
    if (par && drawnKey.empty()) drawnKey = DrawMenu(d, slb::kScoreMenuPar, keys.c_str(), false);
    bool redraw = false;
    while (!redraw) {
      const std::string key = MenuKey(d, drawnKey);
      if (key.size() != 1) continue;
      if (key[0] == '1') return;
      if (key[0] == '6' && par) {
        f.services.parScreen(d, f.play.tournament);
        redraw = true;
        continue;
      }
      // After play the caller's latest scores go into the file before the standings.
      redraw = ScoreScreen(d, f, key[0], true) == MenuNext::kRedraw;
    }
  }
}

void PlayDays(vrl::Door& d, MainFlow& f) {
  BoardEntry from = BoardEntry::kBoardScreen;
  for (;;) {
    if (PlayBoard(d, f.play, from) == HandOutcome::kLeave) LeaveConfirm(d, f);
    AnotherDay(d, f);
    from = BoardEntry::kBoardHeader;
  }
}

void MenuAndPlay(vrl::Door& d, MainFlow& f) {
  MainMenu(d, f);
  OpenPlayDay(d, f.play.tournament);
  ReturnGate(d, f);
  PlayDays(d, f);
}

void RunGame(vrl::Door& d, MainFlow& f, vrl::TerminalState& terminal,
             const vrl::StartUpPlan& plan) {
  SetIdentity(d);
  if (!f.play.viewHelp) {
    f.play.viewHelp = [](vrl::Door& door) {
      vrl::ViewHelp(door, slb::kHelpPageCount, slb::kHelpPages);
    };
  }
  vrl::StartUp(d, terminal, plan);
  d.RunStage = 2;
  d.ShowTimeOnRemote = false;
  ApplySettings(f, vrl::ReadGameSettings(d));
  if (f.services.displayPicture) f.services.displayPicture(d);

  Tournament& t = f.play.tournament;
  if (f.services.dayMaintenance) f.services.dayMaintenance(d, t);
  FindPlayer(d, t);
  MenuAndPlay(d, f);
}

}  // namespace game
