#include "game/board.h"

#include <string>

#include "game/deal.h"
#include "game/rules.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace game {

namespace {

constexpr char kCursorMark = '\xFE';  // code page 437: a small filled square
constexpr int kTopCursorRow = 7, kBottomCursorRow = 19;
constexpr int kLeftCursorCol = 44, kRightCursorCol = 68;

// How the key loop was left.
enum class LoopExit { kRepaint, kLeave, kAnotherDay };

// Shows `text` at (row, col) in fg on bg (-1 keeps a colour).
void Show(vrl::Door& d, int row, int col, const std::string& text, int fg, int bg) {
  d.OutLine = text;
  vrl::PrintAt(d, row, col, fg, bg, 0);
}

// A hand counter in two columns, so a shorter count covers a longer one shown before.
std::string CountField(int count) {
  std::string s = std::to_string(count);
  if (s.size() < 2) s += ' ';
  return s;
}

// Shows the cursor mark at the cursor's cell.
void ShowCursorMark(vrl::Door& d, const Hand& h) {
  Show(d, h.CursorRow, h.CursorCol, std::string(1, kCursorMark), 14, 0);
}

// Moves the cursor one cell up, down, left or right, wrapping within its row or column.
void MoveCursor(vrl::Door& d, Hand& h, char key) {
  Show(d, h.CursorRow, h.CursorCol, " ", 0, 0);
  switch (key) {
    case '8':
      if (h.CursorRow == kTopCursorRow) {
        h.CursorRow = kBottomCursorRow;
        h.CursorCell += 12;
      } else {
        h.CursorRow -= 4;
        h.CursorCell -= 4;
      }
      break;
    case '2':
      if (h.CursorRow == kBottomCursorRow) {
        h.CursorRow = kTopCursorRow;
        h.CursorCell -= 12;
      } else {
        h.CursorRow += 4;
        h.CursorCell += 4;
      }
      break;
    case '4':
      if (h.CursorCol == kLeftCursorCol) {
        h.CursorCol = kRightCursorCol;
        h.CursorCell += 3;
      } else {
        h.CursorCol -= 8;
        h.CursorCell -= 1;
      }
      break;
    case '6':
      if (h.CursorCol == kRightCursorCol) {
        h.CursorCol = kLeftCursorCol;
        h.CursorCell -= 3;
      } else {
        h.CursorCol += 8;
        h.CursorCell += 1;
      }
      break;
    default:
      break;
  }
  ShowCursorMark(d, h);
}

// The cursor key a key stands for ('8' up, '2' down, '4' left, '6' right), or 0.
char CursorKey(const std::string& key) {
  if (key == "8" || key == "ARROW_UP") return '8';
  if (key == "2" || key == "ARROW_DN") return '2';
  if (key == "4" || key == "ARROW_LF") return '4';
  if (key == "6" || key == "ARROW_RT") return '6';
  return 0;
}

// Switches between red and black hearts and diamonds (and the terminal's colour mode).
void ToggleColours(vrl::Door& d, Hand& h) {
  int16_t colour;
  if (d.GraphicsMode == 1) {
    d.GraphicsMode = 2;
    colour = 0;
  } else {
    d.GraphicsMode = 1;
    colour = 4;
  }
  for (int i = 1; i <= kCardsInDeck; ++i) {
    if (h.Deck[i].Suit == 3 || h.Deck[i].Suit == 4) h.Deck[i].Colour = colour;
  }
}

// The library pictures of the board screen and the caller's name.
void ShowBoardFrame(vrl::Door& d, const Play& p) {
  vrl::ShowScreen(d, slb::kBoardFrame, true);
  if (p.StartOffer == 0) vrl::ShowScreen(d, slb::kDayLayer, false);
  Show(d, 3, 11, d.UserName.substr(0, 20), 14, 0);
}

// The date line, the scores, the day's champion and the minute counters.
void ShowBoardHeader(vrl::Door& d, Play& p) {
  const Tournament& t = p.tournament;
  Show(d, 4, 15, vrl::MonthName(d, 0) + " " + vrl::DaySymbol(d, t.PlayDay) + " ", 14, 0);
  ShowScores(d, p);
  Show(d, 7, 11, FixedText(t.Champions.DayChampName[t.PlayDay], 19), 14, 0);
  Show(d, 8, 18, MoneyField(d, t.Champions.DayChampScore[t.PlayDay]), 0, 7);
  d.ShowTimeOnRemote = true;
  vrl::UpdateTimeLeft(d, true, false);
}

// The hand is ready for keys: its counts and the ready message.
void HandReady(vrl::Door& d, Play& p) {
  ShowHandCount(d, p);
  vrl::ShowScreen(d, slb::kHandReady, false);
  p.RedrawOnly = false;
}

// Reads and serves the caller's keys until the board must be drawn again or is left.
LoopExit KeyLoop(vrl::Door& d, Play& p) {
  Hand& h = p.hand;
  for (;;) {
    vrl::GetKey(d, 0);
    const std::string key = vrl::FoldUpper(d.KeyIn);
    bool over = false;
    if (key == "END_CHAT" || key == "R") {
      p.RedrawOnly = true;
      d.ShowTimeOnRemote = false;
      return LoopExit::kRepaint;
    } else if (const char move = CursorKey(key)) {
      MoveCursor(d, h, move);
    } else if (key == " " || key == "5") {
      over = PlayMove(
          d, p, h.RemovalMode ? hand::Move::Mark(h.CursorCell) : hand::Move::Place(h.CursorCell));
    } else if (key == "P" || key == "+") {
      if (h.RemovalMode) over = PlayMove(d, p, hand::Move::EndRemoval());
    } else if (key == "Q") {
      over = PlayMove(d, p, hand::Move::Leave());
    } else if (key == "H") {
      if (p.viewHelp) p.viewHelp(d);
      p.RedrawOnly = true;
      return LoopExit::kRepaint;
    } else if (key == "A") {
      ToggleColours(d, h);
      p.RedrawOnly = true;
      return LoopExit::kRepaint;
    }
    if (!over) continue;

    switch (HandOver(d, p)) {
      case AfterHand::kNextHand:
        NewHand(d, p);
        HandReady(d, p);
        break;
      case AfterHand::kSameHand:
        break;
      case AfterHand::kLeave:
        return LoopExit::kLeave;
      case AfterHand::kAnotherDay:
        return LoopExit::kAnotherDay;
    }
  }
}

}  // namespace

HandOutcome PlayBoard(vrl::Door& d, Play& p, BoardEntry from) {
  d.Activity = "board";
  bool wholeScreen = from == BoardEntry::kBoardScreen;
  for (;;) {
    if (wholeScreen) ShowBoardFrame(d, p);
    wholeScreen = true;
    ShowBoardHeader(d, p);
    if (p.RedrawOnly) {
      RedrawBoard(d, p);
      ShowCursorMark(d, p.hand);
    } else if (p.StartOffer > 0) {
      ShowHandCount(d, p);  // the footer's counts, also when the calendar comes at once
      return HandOutcome::kAnotherDay;
    } else {
      NewHand(d, p);
    }
    HandReady(d, p);
    switch (KeyLoop(d, p)) {
      case LoopExit::kRepaint:
        continue;
      case LoopExit::kLeave:
        return HandOutcome::kLeave;
      case LoopExit::kAnotherDay:
        return HandOutcome::kAnotherDay;
    }
  }
}

void NewHand(vrl::Door& d, Play& p) {
  Tournament& t = p.tournament;
  Hand& h = p.hand;
  ++t.Player.HandsPlayed[t.PlayDay];
  hand::Start(h);
  DealHand(d, t, h);
  vrl::ShowScreen(d, slb::kPlacing, false);
  ShowCurrentCard(d, p);
  h.CursorCell = 1;
  h.CursorRow = static_cast<int16_t>(CursorRowOf(1));
  h.CursorCol = static_cast<int16_t>(CursorColOf(1));
  ShowCursorMark(d, h);
}

void DrawEvent(vrl::Door& d, const Play& p, const hand::Event& e) {
  using Kind = hand::Event::Kind;
  switch (e.kind) {
    case Kind::kCardPlaced:
      DrawCard(d, p.hand, e.card, FaceRow(e.cell), FaceCol(e.cell));
      break;
    case Kind::kPoints:
      ShowScores(d, p);
      break;
    case Kind::kRemovalEntered:
      HideCurrentCard(d);
      vrl::ShowScreen(d, slb::kBoardFull, false);
      break;
    case Kind::kMarked:
      Show(d, MarkRow(e.cell), MarkCol(e.cell), "*", 0, 7);
      break;
    case Kind::kUnmarked:
      Show(d, MarkRow(e.cell), MarkCol(e.cell), " ", 0, 7);
      break;
    case Kind::kCardRemoved:
      for (int row = FaceRow(e.cell); row < FaceRow(e.cell) + 3; ++row) {
        Show(d, row, FaceCol(e.cell), "     ", 0, 0);
      }
      break;
    case Kind::kRemovalEnded:
      vrl::ShowScreen(d, slb::kPlacingAgain, false);
      break;
    case Kind::kNextCard:
      ShowCurrentCard(d, p);
      break;
    case Kind::kWallsCompleted:
    case Kind::kHandWon:  // told by the end of the hand
    case Kind::kHandBlocked:
    case Kind::kHandLeft:
      break;
  }
}

void RedrawBoard(vrl::Door& d, Play& p) {
  const Hand& h = p.hand;
  for (int i = 1; i <= kCells; ++i) {
    if (h.Cell[i] != 0) DrawCard(d, h, h.Cell[i], FaceRow(i), FaceCol(i));
  }
  if (h.RemovalMode) {
    // The marks still count, so they are shown; the current card waits for the phase's end.
    for (int i = 1; i <= kCells; ++i) {
      if (h.Selected[i]) Show(d, MarkRow(i), MarkCol(i), "*", 0, 7);
    }
    HideCurrentCard(d);
    vrl::ShowScreen(d, slb::kBoardFull, false);
    return;
  }
  ShowCurrentCard(d, p);
  vrl::ShowScreen(d, slb::kPlacing, false);
}

void ClearBoard(vrl::Door& d) {
  vrl::ShowScreen(d, slb::kPlacingAgain, false);
  const std::string blanks(6, ' ');
  for (int i = 1; i <= kCells; ++i) {
    const int row = FaceRow(i), col = CursorColOf(i);
    Show(d, row, col, blanks, 0, 0);
    Show(d, row + 1, col, blanks, -1, -1);
    Show(d, row + 2, col, blanks, -1, -1);
  }
  for (int row = kCurrentCardRow; row < kCurrentCardRow + 3; ++row) {
    Show(d, row, 12, std::string(14, ' '), -1, -1);
  }
}

void ClearMessageArea(vrl::Door& d) {
  for (int row = 14; row <= 17; ++row) Show(d, row, 4, std::string(29, ' '), -1, 0);
}

void ShowHandCount(vrl::Door& d, const Play& p) {
  const Tournament& t = p.tournament;
  Show(d, 23, 22, CountField(t.Player.HandsPlayed[t.PlayDay]), 15, 5);
  Show(d, 23, 27, CountField(t.Player.HandsAllowed[t.PlayDay]), -1, -1);
}

void ShowScores(vrl::Door& d, const Play& p) {
  const Tournament& t = p.tournament;
  Show(d, 10, 18, MoneyField(d, t.Player.DayScore[t.PlayDay]), 0, 7);
  Show(d, 12, 18, MoneyField(d, t.Player.MonthScore + t.BonusSoFar), -1, -1);
}

void ShowCurrentCard(vrl::Door& d, const Play& p) {
  const Hand& h = p.hand;
  if (h.NextCard < 1 || h.NextCard > kCardsInDeck) {
    HideCurrentCard(d);
    return;
  }
  DrawCard(d, h, h.NextCard, kCurrentCardRow, kCurrentCardCol);
}

void HideCurrentCard(vrl::Door& d) {
  for (int row = kCurrentCardRow; row < kCurrentCardRow + 3; ++row) {
    Show(d, row, kCurrentCardCol, "     ", 0, 0);
  }
}

std::string MoneyField(vrl::Door& d, Currency amount) {
  std::string text = vrl::Dollar(d, std::to_string(amount.Whole()));
  if (text.size() < 15) text.insert(0, 15 - text.size(), ' ');
  return text;
}

}  // namespace game
