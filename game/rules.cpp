/*
 * Turns the rules' events into run state and screen output, and runs the end of a hand. PlayMove
 * passes every event from hand::Apply into the scores (through AddPoints) and into the HandWon and
 * HandBlocked flags, and draws each event. HandOver then reads those flags, so it must follow the
 * PlayMove that ended the hand. It scores a win, asks for the caller's choice, and saves the
 * record before returning that choice.
 */
#include "game/rules.h"

#include <string>

#include "game/board.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace game {

namespace {

// Shows `text` at (row, col) in fg on bg (-1 keeps a colour).
void Show(vrl::Door& d, int row, int col, const std::string& text, int fg, int bg) {
  d.OutLine = text;
  vrl::PrintAt(d, row, col, fg, bg, 0);
}

// Back to the same hand after it was left with "Q".
void GoOn(vrl::Door& d, Play& p) {
  p.HandWon = false;
  ClearMessageArea(d);
  vrl::ShowScreen(d, slb::kHandReady, false);
}

}  // namespace

void AddPoints(Play& p, Currency points) {
  Tournament& t = p.tournament;
  t.Player.DayScore[t.PlayDay] += points;
  t.Player.MonthScore += points;
  t.ChampionDue = true;
}

bool HandsLeft(const Tournament& t) {
  // HandsAllowed for a day grows with each win, so this can become true again after a won hand.
  return t.Player.HandsPlayed[t.PlayDay] < t.Player.HandsAllowed[t.PlayDay];
}

bool PlayMove(vrl::Door& d, Play& p, const hand::Move& move) {
  bool over = false;
  for (const hand::Event& e : hand::Apply(p.hand, move)) {
    switch (e.kind) {
      case hand::Event::Kind::kPoints:
        AddPoints(p, Currency::Points(e.points));
        break;
      case hand::Event::Kind::kHandWon:
        p.HandWon = true;
        over = true;
        break;
      case hand::Event::Kind::kHandBlocked:
        // A block clears HandWon, so if a win and a block come in the same move, the hand ends as
        // blocked.
        p.HandBlocked = true;
        p.HandWon = false;
        over = true;
        break;
      case hand::Event::Kind::kHandLeft:
        // A hand left with "Q" clears both flags, which is how HandOver tells it from a finished
        // hand and offers "C".
        p.HandWon = false;
        p.HandBlocked = false;
        over = true;
        break;
      default:
        break;
    }
    // Each event is drawn after its state change, so the drawing sees the updated scores and
    // flags.
    DrawEvent(d, p, e);
  }
  return over;
}

AfterHand HandOver(vrl::Door& d, Play& p) {
  Tournament& t = p.tournament;
  PlayerRecord& r = t.Player;
  const int day = t.PlayDay;
  if (p.HandWon) {
    HideCurrentCard(d);  // every card is placed: none is left to place
    vrl::ShowScreen(d, slb::kHandWon, false);
    AddPoints(p, kWinBonus);
    ShowScores(d, p);
    ++r.HandsWon;
    // A win grants one more hand that day, but only below kMaxHandsPerDay; ExtraHands counts only
    // the hands actually granted.
    if (r.HandsAllowed[day] < kMaxHandsPerDay) {
      ++r.HandsAllowed[day];
      ++r.ExtraHands;
    }
    ShowHandCount(d, p);
  } else if (p.HandBlocked) {
    vrl::ShowScreen(d, slb::kHandBlocked, false);
  }
  ClearMessageArea(d);

  // A hand left with "Q" is not finished, and only such a hand may go on with "C".
  const bool finished = p.HandWon || p.HandBlocked;
  if (HandsLeft(t)) {
    // Shows the hands still to deal; for example, 11 allowed and 4 played shows "7".
    Show(d, 14, 11, std::to_string(r.HandsAllowed[day] - r.HandsPlayed[day]), 15, 0);
    vrl::ShowScreen(d, finished ? slb::kOverHandsLeft : slb::kLeftHandsLeft, false);
    // Any key other than the accepted ones is ignored and read again.
    for (;;) {
      vrl::GetKey(d, 1);
      const std::string key = vrl::FoldUpper(d.KeyIn);
      if (key == "P") {
        p.HandWon = false;
        p.HandBlocked = false;
        SavePlayer(d, t);
        ClearMessageArea(d);
        Show(d, 16, 10, "Preparing Board...", 15, 0);
        ClearBoard(d);
        // The 18 blanks cover "Preparing Board...".
        Show(d, 16, 10, std::string(18, ' '), -1, -1);
        return AfterHand::kNextHand;
      }
      if (key == "Q") {
        SavePlayer(d, t);
        // Leaving also updates the day champion; "P" only saves.
        UpdateDayChampion(d, t);
        p.HandWon = false;
        return AfterHand::kLeave;
      }
      if (key == "C" && !finished) {
        GoOn(d, p);
        return AfterHand::kSameHand;
      }
    }
  }

  // No hands are left, so "P" is not offered; "Q" leads to choosing another day.
  vrl::ShowScreen(d, finished ? slb::kOverNoHands : slb::kLeftNoHands, false);
  for (;;) {
    vrl::GetKey(d, 1);
    const std::string key = vrl::FoldUpper(d.KeyIn);
    if (key == "Q") {
      p.HandWon = false;
      SavePlayer(d, t);
      UpdateDayChampion(d, t);
      return AfterHand::kAnotherDay;
    }
    if (key == "C" && !finished) {
      GoOn(d, p);
      return AfterHand::kSameHand;
    }
  }
}

}  // namespace game
