#include "hand/solver.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace hand {

namespace {

// The cells of each kind, and the kinds in the order the search tries them.
constexpr std::array<std::array<int, 4>, 4> kKindCells = {{
    {6, 7, 10, 11},  // inner square: number cards only
    {1, 4, 13, 16},  // corners: kings
    {2, 3, 14, 15},  // top and bottom middles: queens
    {5, 8, 9, 12},   // side middles: jacks
}};

// The board as card values per cell (0 empty).
using Board = std::array<int8_t, kCells + 1>;

// A remembered position: the board in canonical form and the next card.
struct Key {
  uint64_t board;
  int q;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    return std::hash<uint64_t>()(k.board * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(k.q));
  }
};

// The canonical form of a board: each kind's four values sorted, four bits each.
uint64_t Canonical(const Board& b) {
  uint64_t key = 0;
  for (const auto& cells : kKindCells) {
    std::array<int8_t, 4> v = {b[cells[0]], b[cells[1]], b[cells[2]], b[cells[3]]};
    std::sort(v.begin(), v.end());
    for (int8_t x : v) key = key << 4 | static_cast<uint64_t>(x);
  }
  return key;
}

// The first empty cell of a kind, or 0.
int EmptyCellOf(const Board& b, int kind) {
  for (int cell : kKindCells[kind]) {
    if (b[cell] == 0) return cell;
  }
  return 0;
}

// The kind of walls a court card of `value` takes.
int KindOf(int value) {
  return value == kKing ? 1 : value == kQueen ? 2 : 3;
}

// Whether all twelve walls hold their own court cards.
bool Won(const Board& b) {
  for (int kind = 1; kind <= 3; ++kind) {
    for (int cell : kKindCells[kind]) {
      if (b[cell] != WallValue(cell)) return false;
    }
  }
  return true;
}

// One board a removal phase can leave: the sets of cells removed, in removal order.
struct Removal {
  Board board;
  std::vector<uint16_t> sets;  // bit c-1 for cell c
};

// Every set of number cards on `b` whose values sum to exactly ten.
std::vector<uint16_t> TenSets(const Board& b) {
  std::vector<int> cells;
  for (int c = 1; c <= kCells; ++c) {
    if (b[c] >= 1 && b[c] < kJack) cells.push_back(c);
  }
  std::vector<uint16_t> out;
  // Depth-first over the cells in order, each taken or not, while the sum stays in range.
  auto walk = [&](auto&& self, size_t i, int sum, uint16_t mask) -> void {
    if (sum == kRemovalSum) {
      out.push_back(mask);
      return;
    }
    for (size_t j = i; j < cells.size(); ++j) {
      const int v = b[cells[j]];
      if (sum + v <= kRemovalSum) self(self, j + 1, sum + v, mask | uint16_t(1u << (cells[j] - 1)));
    }
  };
  walk(walk, 0, 0, 0);
  return out;
}

// The distinct boards (by canonical form) a removal phase on the full board `b` can leave
// with at least one set removed, each with one way to get there.
std::vector<Removal> Removals(const Board& b) {
  std::vector<Removal> out;
  std::unordered_set<uint64_t> seen;
  auto grow = [&](auto&& self, const Removal& from) -> void {
    for (uint16_t set : TenSets(from.board)) {
      Removal next = from;
      for (int c = 1; c <= kCells; ++c) {
        if (set & (1u << (c - 1))) next.board[c] = 0;
      }
      next.sets.push_back(set);
      if (!seen.insert(Canonical(next.board)).second) continue;
      out.push_back(next);
      self(self, next);
    }
  };
  grow(grow, Removal{b, {}});
  return out;
}

class Search {
 public:
  Search(const State& s, int lastCard) : lastCard_(std::min(lastCard, kCardsInDeck)) {
    for (int q = 1; q <= kCardsInDeck; ++q) value_[q] = static_cast<int8_t>(s.Deck[q].Value);
    // No line scores more than every card up to the one that would fill the last free wall,
    // and the bonus; a position that reaches this bound needs no further search.
    int need = 0;
    for (int c = 1; c <= kCells; ++c) {
      if (WallValue(c) != 0 && s.Deck[s.Cell[c]].Value != WallValue(c)) ++need;
    }
    int last = lastCard_, bonus = 0;
    for (int q = std::max<int>(s.NextCard, 1); q <= lastCard_; ++q) {
      if (value_[q] >= kJack && --need == 0) {
        last = q;
        bonus = kWinBonus;
        break;
      }
    }
    for (int q = lastCard_; q >= 1; --q) {
      left_[q] = left_[q + 1];
      if (value_[q] >= kJack) ++left_[q][KindOf(value_[q])];
    }
    int sum = bonus;
    for (int q = last; q >= 1; --q) {
      sum += PlacePoints(value_[q]);
      bound_[q] = sum;
    }
  }

  // The most points from a placing position: card q is the current card.
  int Place(int q, Board& b) {
    if (q > lastCard_) return 0;
    const Key key{Canonical(b), q};
    if (auto it = memo_.find(key); it != memo_.end()) return it->second;
    int best = 0;
    for (const Choice& c : Choices(q, b)) {
      best = std::max(best, Score(q, b, c.cell));
      if (best == bound_[q]) break;
    }
    memo_.emplace(key, best);
    return best;
  }

  // The most points from a full board whose removal phase starts, card q waiting.
  int Remove(int q, Board& b) {
    if (q > lastCard_) return 0;
    const Key key{Canonical(b), q};  // a full board is never a placing position
    if (auto it = memo_.find(key); it != memo_.end()) return it->second;
    int best = 0;  // ending the phase with nothing removed blocks the hand
    for (Removal& r : Removals(b)) {
      best = std::max(best, Place(q, r.board));
      if (best == bound_[q]) break;
    }
    memo_.emplace(key, best);
    return best;
  }

  // Points of placing card q into `cell` and playing on at best.
  int Score(int q, Board& b, int cell) {
    const int v = value_[q];
    b[cell] = static_cast<int8_t>(v);
    int points = PlacePoints(v);
    if (v >= kJack && Won(b)) {
      points += kWinBonus;
    } else if (std::count(b.begin() + 1, b.end(), 0) == 0) {
      points += Remove(q + 1, b);
    } else {
      points += Place(q + 1, b);
    }
    b[cell] = 0;
    return points;
  }

  struct Choice {
    int cell;
  };
  // The cells worth trying for card q: one empty cell of each kind it may lie in. None when
  // the hand is blocked (a court card whose walls are all taken).
  std::vector<Choice> Choices(int q, const Board& b) const {
    std::vector<Choice> out;
    const int v = value_[q];
    if (v >= kJack) {
      if (int cell = EmptyCellOf(b, KindOf(v))) out.push_back({cell});
      return out;
    }
    // The inner square first, then the walls with the most free cells to spare for the
    // court cards still to come: the lines that win are usually found first.
    std::array<int, 4> slack{};
    for (int kind = 1; kind < 4; ++kind) {
      for (int cell : kKindCells[kind]) slack[kind] += b[cell] == 0;
      slack[kind] -= left_[q][kind];
    }
    std::array<int, 4> order = {0, 1, 2, 3};
    std::stable_sort(order.begin() + 1, order.end(),
                     [&](int x, int y) { return slack[x] > slack[y]; });
    for (int kind : order) {
      if (int cell = EmptyCellOf(b, kind)) out.push_back({cell});
    }
    return out;
  }

  uint64_t positions() const { return memo_.size(); }
  int value(int q) const { return value_[q]; }
  int lastCard() const { return lastCard_; }

 private:
  int lastCard_;
  std::array<int8_t, kCardsInDeck + 1> value_{};
  std::array<int, kCardsInDeck + 2> bound_{};
  std::array<std::array<int, 4>, kCardsInDeck + 2>
      left_{};  // court cards from q on, by kind  // the most points any line from card q makes
  std::unordered_map<Key, int, KeyHash> memo_;
};

// The board of a model state as values.
Board BoardOf(const State& s) {
  Board b{};
  for (int c = 1; c <= kCells; ++c) b[c] = static_cast<int8_t>(s.Deck[s.Cell[c]].Value);
  return b;
}

// Follows the best choices from the position and writes them down as model moves.
std::vector<Move> Line(Search& search, const State& from, int par) {
  std::vector<Move> line;
  Board b = BoardOf(from);
  int q = from.NextCard;
  int left = par;
  bool removal = from.RemovalMode;
  for (;;) {
    if (removal) {
      int target = -1;
      Removal chosen;
      for (Removal& r : Removals(b)) {
        Board copy = r.board;
        if (search.Place(q, copy) == left) {
          chosen = r;
          target = left;
          break;
        }
      }
      if (target < 0) {  // nothing worth removing: ending the phase blocks the hand
        line.push_back(Move::EndRemoval());
        return line;
      }
      for (uint16_t set : chosen.sets) {
        for (int c = 1; c <= kCells; ++c) {
          if (set & (1u << (c - 1))) line.push_back(Move::Mark(c));
        }
      }
      line.push_back(Move::EndRemoval());
      b = chosen.board;
      removal = false;
      continue;
    }
    if (q > search.lastCard()) return line;
    int cell = 0;
    for (const auto& c : search.Choices(q, b)) {
      if (search.Score(q, b, c.cell) == left) {
        cell = c.cell;
        break;
      }
    }
    if (cell == 0) return line;  // blocked: no move is left
    line.push_back(Move::Place(cell));
    const int v = search.value(q);
    b[cell] = static_cast<int8_t>(v);
    left -= PlacePoints(v);
    ++q;
    if (v >= kJack && Won(b)) return line;
    removal = std::count(b.begin() + 1, b.end(), 0) == 0;
  }
}

}  // namespace

Solution Solve(const State& from, int lastCard) {
  Search search(from, lastCard);
  Board b = BoardOf(from);
  Solution out;
  if (!Over(from)) {
    out.par = from.RemovalMode ? search.Remove(from.NextCard, b) : search.Place(from.NextCard, b);
  }
  out.positions = search.positions();
  if (!Over(from)) out.line = Line(search, from, out.par);
  return out;
}

State NewHand(const std::vector<int>& values) {
  State s;
  for (size_t q = 1; q <= values.size() && q <= kCardsInDeck; ++q) {
    s.Deck[q].Value = static_cast<int16_t>(values[q - 1]);
  }
  Start(s);
  return s;
}

int Par(const std::vector<int>& values) {
  return Solve(NewHand(values)).par;
}

}  // namespace hand
