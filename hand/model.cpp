#include "hand/model.h"

namespace hand {

namespace {

// The value of the card lying in `cell` (0 for an empty cell).
int ValueIn(const State& s, int cell) {
  return s.Deck[s.Cell[cell]].Value;
}

// Whether every wall cell that takes court cards of `value` holds a card.
bool WallsTaken(const State& s, int value) {
  for (int cell = 1; cell <= kCells; ++cell) {
    if (WallValue(cell) == value && s.Cell[cell] == 0) return false;
  }
  return true;
}

// Whether every wall cell of `value` holds a court card of that value.
bool WallsComplete(const State& s, int value) {
  for (int cell = 1; cell <= kCells; ++cell) {
    if (WallValue(cell) == value && ValueIn(s, cell) != value) return false;
  }
  return true;
}

// Shows the new current card and tests it: a court card whose four walls are all taken
// blocks the hand.
void NextCard(State& s, std::vector<Event>& out) {
  out.push_back({Event::Kind::kNextCard, 0, s.NextCard});
  if (s.NextCard > kCardsInDeck) return;
  const int w = s.Deck[s.NextCard].Value;
  if (w >= kJack && WallsTaken(s, w)) {
    s.Blocked = true;
    out.push_back({Event::Kind::kHandBlocked});
  }
}

// Puts the current card into `cell` when the walls allow it.
void Place(State& s, int cell, std::vector<Event>& out) {
  if (s.RemovalMode || s.NextCard > kCardsInDeck || s.Cell[cell] != 0) return;
  const int v = s.Deck[s.NextCard].Value;
  if (!MayLie(v, cell)) return;

  s.Cell[cell] = s.NextCard;
  out.push_back({Event::Kind::kCardPlaced, cell, s.NextCard, v});
  out.push_back({Event::Kind::kPoints, 0, 0, 0, PlacePoints(v)});
  ++s.CardsOnBoard;
  ++s.NextCard;

  // Only a court card can complete the walls, and twelve of them need twelve cards.
  if (v >= kJack && WallsComplete(s, v)) {
    out.push_back({Event::Kind::kWallsCompleted, 0, 0, v});
    if (s.CardsOnBoard >= 12 && WallsComplete(s, kKing) && WallsComplete(s, kQueen) &&
        WallsComplete(s, kJack)) {
      s.Won = true;
      out.push_back({Event::Kind::kHandWon, 0, 0, 0, kWinBonus});
      return;
    }
  }
  if (s.CardsOnBoard == kCells) {
    s.RemovalMode = true;
    s.SelectedSum = 0;
    out.push_back({Event::Kind::kRemovalEntered});
    return;
  }
  NextCard(s, out);
}

// Marks or unmarks the number card in `cell`; marks worth exactly ten leave the board.
void Mark(State& s, int cell, std::vector<Event>& out) {
  if (!s.RemovalMode || s.Cell[cell] == 0) return;
  const int v = ValueIn(s, cell);
  if (v >= kJack) return;

  if (s.Selected[cell]) {
    s.Selected[cell] = false;
    s.SelectedSum = static_cast<int16_t>(s.SelectedSum - v);
    out.push_back({Event::Kind::kUnmarked, cell});
  } else {
    if (s.SelectedSum + v > kRemovalSum) return;
    s.Selected[cell] = true;
    s.SelectedSum = static_cast<int16_t>(s.SelectedSum + v);
    out.push_back({Event::Kind::kMarked, cell});
  }

  if (s.SelectedSum != kRemovalSum) return;
  for (int i = 1; i <= kCells; ++i) {
    if (!s.Selected[i]) continue;
    out.push_back({Event::Kind::kCardRemoved, i, s.Cell[i]});
    s.Cell[i] = 0;
    s.Selected[i] = false;
    --s.CardsOnBoard;
  }
  s.SelectedSum = 0;
}

// Ends the removal phase: a board still full blocks the hand, otherwise dealing goes on.
// The sum of marks left standing is kept until the next phase starts.
void EndRemoval(State& s, std::vector<Event>& out) {
  if (!s.RemovalMode) return;
  for (int i = 1; i <= kCells; ++i) {
    if (s.Selected[i]) out.push_back({Event::Kind::kUnmarked, i});
  }
  s.RemovalMode = false;
  s.Selected.fill(false);
  out.push_back({Event::Kind::kRemovalEnded});
  if (s.CardsOnBoard == kCells) {
    s.Blocked = true;
    out.push_back({Event::Kind::kHandBlocked});
    return;
  }
  NextCard(s, out);
}

}  // namespace

int WallValue(int cell) {
  switch (cell) {
    case 1:
    case 4:
    case 13:
    case 16:
      return kKing;
    case 2:
    case 3:
    case 14:
    case 15:
      return kQueen;
    case 5:
    case 8:
    case 9:
    case 12:
      return kJack;
    default:
      return 0;
  }
}

bool MayLie(int value, int cell) {
  return value < kJack || WallValue(cell) == value;
}

int PlacePoints(int value) {
  return value < kJack ? kNumberCardPoints : kCourtCardPoints;
}

void Start(State& s) {
  s.Cell.fill(0);
  s.Selected.fill(false);
  s.CardsOnBoard = 0;
  s.NextCard = 1;
  s.RemovalMode = false;
  s.SelectedSum = 0;
  s.Won = false;
  s.Blocked = false;
}

std::vector<Event> Apply(State& s, const Move& m) {
  std::vector<Event> out;
  if (Over(s)) return out;
  const bool onBoard = m.cell >= 1 && m.cell <= kCells;
  switch (m.kind) {
    case Move::Kind::kPlace:
      if (onBoard) Place(s, m.cell, out);
      break;
    case Move::Kind::kMark:
      if (onBoard) Mark(s, m.cell, out);
      break;
    case Move::Kind::kEndRemoval:
      EndRemoval(s, out);
      break;
    case Move::Kind::kLeave:
      out.push_back({Event::Kind::kHandLeft});
      break;
  }
  return out;
}

}  // namespace hand
