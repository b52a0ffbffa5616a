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

// Whether every wall cell that takes court cards of `value` holds a card.
bool WallsTaken(const Hand& h, int value) {
  for (int cell = 1; cell <= kCells; ++cell) {
    if (WallValue(cell) == value && h.Cell[cell] == 0) return false;
  }
  return true;
}

// The value of the card lying in `cell` (0 for an empty cell).
int ValueIn(const Hand& h, int cell) {
  return h.Deck[h.Cell[cell]].Value;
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
  return t.Player.HandsPlayed[t.PlayDay] < t.Player.HandsAllowed[t.PlayDay];
}

bool PlaceCard(vrl::Door& d, Play& p) {
  Hand& h = p.hand;
  if (h.Cell[h.CursorCell] != 0) return false;
  const int v = h.Deck[h.NextCard].Value;
  // A court card goes only to its own wall; number cards go anywhere.
  if (v >= 11 && WallValue(h.CursorCell) != v) return false;

  h.Cell[h.CursorCell] = h.NextCard;
  DrawCard(d, h, h.NextCard, h.CursorRow - 1, h.CursorCol + 1);
  AddPoints(p, v < 11 ? kNumberCardPoints : kCourtCardPoints);
  ShowScores(d, p);
  ++h.CardsOnBoard;
  ++h.NextCard;

  // Only a court card can complete the walls, and twelve of them need twelve cards.
  if (h.CardsOnBoard >= 12 && v >= 11) {
    CheckWalls(p);
    if (p.HandWon) return true;
  }
  if (h.CardsOnBoard == kCells) {
    EnterRemovalMode(d, p);
    return false;
  }
  return ShowNextCard(d, p);
}

void CheckWalls(Play& p) {
  p.HandWon = true;
  for (int cell = 1; cell <= kCells; ++cell) {
    const int wall = WallValue(cell);
    if (wall == 0) continue;
    if (p.hand.Cell[cell] == 0 || ValueIn(p.hand, cell) != wall) p.HandWon = false;
  }
}

void EnterRemovalMode(vrl::Door& d, Play& p) {
  HideCurrentCard(d);
  vrl::ShowScreen(d, slb::kBoardFull, false);
  p.hand.RemovalMode = true;
  p.hand.SelectedSum = 0;
}

void MarkCard(vrl::Door& d, Play& p) {
  Hand& h = p.hand;
  const int cell = h.CursorCell;
  if (h.Cell[cell] == 0) return;
  const int v = ValueIn(h, cell);
  if (v >= 11) return;

  if (h.Selected[cell]) {
    h.Selected[cell] = false;
    Show(d, h.CursorRow + 1, h.CursorCol + 2, " ", 0, 7);
    h.SelectedSum = static_cast<int16_t>(h.SelectedSum - v);
  } else {
    if (h.SelectedSum + v > kRemovalSum) return;
    h.Selected[cell] = true;
    Show(d, h.CursorRow + 1, h.CursorCol + 2, "*", 0, 7);
    h.SelectedSum = static_cast<int16_t>(h.SelectedSum + v);
  }

  if (h.SelectedSum != kRemovalSum) return;
  for (int i = 1; i <= kCells; ++i) {
    if (!h.Selected[i]) continue;
    for (int row = FaceRow(i); row < FaceRow(i) + 3; ++row) Show(d, row, FaceCol(i), "     ", 0, 0);
    h.Cell[i] = 0;
    h.Selected[i] = false;
    --h.CardsOnBoard;
  }
  h.SelectedSum = 0;
}

bool EndRemoval(vrl::Door& d, Play& p) {
  Hand& h = p.hand;
  for (int i = 1; i <= kCells; ++i) {
    if (h.Selected[i]) Show(d, MarkRow(i), MarkCol(i), " ", 0, 7);
  }
  h.RemovalMode = false;
  vrl::ShowScreen(d, slb::kPlacingAgain, false);
  h.Selected.fill(false);
  if (h.CardsOnBoard == kCells) {
    p.HandBlocked = true;
    return true;
  }
  // The placement that filled the board goes on with its next card.
  return ShowNextCard(d, p);
}

bool ShowNextCard(vrl::Door& d, Play& p) {
  ShowCurrentCard(d, p);
  const Hand& h = p.hand;
  if (h.NextCard > kCardsInDeck) return false;
  const int w = h.Deck[h.NextCard].Value;
  if (w >= 11 && WallsTaken(h, w)) {
    p.HandBlocked = true;
    p.HandWon = false;
    return true;
  }
  return false;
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
    if (r.HandsAllowed[day] < kMaxHandsPerDay) {
      ++r.HandsAllowed[day];
      ++r.ExtraHands;
    }
    ShowHandCount(d, p);
  } else if (p.HandBlocked) {
    vrl::ShowScreen(d, slb::kHandBlocked, false);
  }
  ClearMessageArea(d);

  const bool finished = p.HandWon || p.HandBlocked;
  if (HandsLeft(t)) {
    Show(d, 14, 11, std::to_string(r.HandsAllowed[day] - r.HandsPlayed[day]), 15, 0);
    vrl::ShowScreen(d, finished ? slb::kOverHandsLeft : slb::kLeftHandsLeft, false);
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
        Show(d, 16, 10, std::string(18, ' '), -1, -1);
        return AfterHand::kNextHand;
      }
      if (key == "Q") {
        SavePlayer(d, t);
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
