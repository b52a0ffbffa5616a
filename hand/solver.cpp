#include "hand/solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <unordered_map>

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

// The canonical form of a board: each kind's four values sorted, four bits each.
uint64_t Canonical(const Board& b) {
  uint64_t key = 0;
  for (const auto& cells : kKindCells) {
    int8_t v0 = b[cells[0]], v1 = b[cells[1]], v2 = b[cells[2]], v3 = b[cells[3]];
    // A sorting network for four.
    if (v0 > v1) std::swap(v0, v1);
    if (v2 > v3) std::swap(v2, v3);
    if (v0 > v2) std::swap(v0, v2);
    if (v1 > v3) std::swap(v1, v3);
    if (v1 > v2) std::swap(v1, v2);
    key = key << 16 | uint64_t(v0) << 12 | uint64_t(v1) << 8 | uint64_t(v2) << 4 | uint64_t(v3);
  }
  return key;
}

// The remembered positions: canonical board and next card to the most points, in one flat
// open-addressed table (no node per entry, one probe run per look-up).
class Memo {
 public:
  Memo() : slots_(1u << 12) {}
  // The remembered points of (board, q), or -1.
  int Find(uint64_t board, int q) const {
    for (size_t i = Slot(board, q);; i = (i + 1) & (slots_.size() - 1)) {
      const Entry& e = slots_[i];
      if (e.q == 0) return -1;
      if (e.board == board && e.q == q) return e.points;
    }
  }
  void Put(uint64_t board, int q, int points) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    Insert(board, q, points);
    ++size_;
  }
  uint64_t size() const { return size_; }

 private:
  struct Entry {
    uint64_t board = 0;
    int32_t points = 0;
    int16_t q = 0;  // 0: a free slot (cards are 1-52)
  };
  size_t Slot(uint64_t board, int q) const {
    // Every bit of the board and the card must reach the slot bits: a full 64-bit mix.
    uint64_t h = board ^ static_cast<uint64_t>(q) * 0xD6E8FEB86659FD93ULL;
    h = (h ^ h >> 32) * 0xD6E8FEB86659FD93ULL;
    h = (h ^ h >> 32) * 0xD6E8FEB86659FD93ULL;
    return static_cast<size_t>(h ^ h >> 32) & (slots_.size() - 1);
  }
  void Insert(uint64_t board, int q, int points) {
    size_t i = Slot(board, q);
    while (slots_[i].q != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = Entry{board, points, static_cast<int16_t>(q)};
  }
  void Grow() {
    std::vector<Entry> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Entry& e : old) {
      if (e.q != 0) Insert(e.board, e.q, e.points);
    }
  }
  std::vector<Entry> slots_;
  uint64_t size_ = 0;
};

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

// Every set of number cards on `b` whose values sum to exactly ten, as bit c-1 for cell c.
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

// Splits the cells of `removed` into sets worth ten each, in cell order; false if they
// cannot be split so.
bool SplitIntoTens(const Board& b, uint16_t removed, std::vector<uint16_t>& sets) {
  if (removed == 0) return true;
  Board only{};
  for (int c = 1; c <= kCells; ++c) {
    if (removed & (1u << (c - 1))) only[c] = b[c];
  }
  const int first = std::countr_zero(removed);
  for (uint16_t set : TenSets(only)) {
    if (!(set & (1u << first))) continue;  // the lowest cell lies in some set: try it first
    sets.push_back(set);
    if (SplitIntoTens(b, removed & ~set, sets)) return true;
    sets.pop_back();
  }
  return false;
}

// Thrown when a search reaches its cap on positions.
struct Capped {};

class Search {
 public:
  Search(const State& s, int lastCard, uint64_t cap)
      : lastCard_(std::min(lastCard, kCardsInDeck)), cap_(cap) {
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
    const uint64_t key = Canonical(b);
    if (int known = memo_.Find(key, q); known >= 0) return known;
    int best = 0;
    std::array<int, 4> cells;
    const int n = Choices(q, b, cells);
    for (int i = 0; i < n; ++i) {
      best = std::max(best, Score(q, b, cells[i]));
      if (best == bound_[q]) break;
    }
    Remember(key, q, best);
    return best;
  }

  // The most points from a full board whose removal phase starts, card q waiting.
  int Remove(int q, Board& b) {
    if (q > lastCard_) return 0;
    const uint64_t key = Canonical(b);  // a full board is never a placing position
    if (int known = memo_.Find(key, q); known >= 0) return known;
    int best = 0;  // ending the phase with nothing removed blocks the hand
    for (Board& r : Removals(b)) {
      best = std::max(best, Place(q, r));
      if (best == bound_[q]) break;
    }
    Remember(key, q, best);
    return best;
  }

  // The distinct boards (by canonical form) a removal phase on the full board `b` can leave
  // with at least one set worth ten removed. A board left is fixed by how many cards of each
  // value go from each kind of cell; the values removed must split into sets worth ten.
  std::vector<Board> Removals(const Board& b) {
    std::array<std::array<int, 11>, 4> count{};  // number cards by kind and value
    std::array<int, 11> total{};
    for (int kind = 0; kind < 4; ++kind) {
      for (int cell : kKindCells[kind]) {
        if (b[cell] >= 1 && b[cell] < kJack) ++count[kind][b[cell]], ++total[b[cell]];
      }
    }
    std::vector<Board> out;
    for (uint64_t packed : Takes(total)) {
      std::array<int, 11> take{};
      for (int v = 10; v >= 1; --v, packed >>= 5) take[v] = static_cast<int>(packed & 31);
      Spread(b, count, take, out);
    }
    return out;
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

  // The cells worth trying for card q, into `out`, and how many: one empty cell of each
  // kind it may lie in. None when the hand is blocked (a court card whose walls are all taken).
  int Choices(int q, const Board& b, std::array<int, 4>& out) const {
    int n = 0;
    const int v = value_[q];
    if (v >= kJack) {
      if (int cell = EmptyCellOf(b, KindOf(v))) out[n++] = cell;
      return n;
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
      if (int cell = EmptyCellOf(b, kind)) out[n++] = cell;
    }
    return n;
  }

  uint64_t positions() const { return memo_.size(); }
  bool capped() const { return capped_; }
  int value(int q) const { return value_[q]; }
  int lastCard() const { return lastCard_; }

 private:
  int lastCard_;
  std::array<int8_t, kCardsInDeck + 1> value_{};
  std::array<int, kCardsInDeck + 2> bound_{};
  std::array<std::array<int, 4>, kCardsInDeck + 2>
      left_{};  // court cards from q on, by kind  // the most points any line from card q makes
  Memo memo_;
  std::unordered_map<uint64_t, bool> splits_;  // value counts to whether they split into tens
  std::unordered_map<uint64_t, std::vector<uint64_t>> takes_;  // see Takes
  uint64_t cap_ = 0;
  bool capped_ = false;

  // Remembers a position; past the cap the search gives up (unwinding with what it has).
  void Remember(uint64_t key, int q, int points) {
    memo_.Put(key, q, points);
    if (cap_ != 0 && memo_.size() >= cap_) throw Capped{};
  }

  // The counts of each value (packed five bits a value) that can go from cards of the value
  // counts `total`: at least one card, splitting into sets worth ten. Worked out once for each
  // `total` met.
  const std::vector<uint64_t>& Takes(const std::array<int, 11>& total) {
    uint64_t key = 0;
    for (int v = 1; v <= 10; ++v) key = key << 5 | static_cast<uint64_t>(total[v]);
    if (auto it = takes_.find(key); it != takes_.end()) return it->second;
    std::vector<uint64_t> list;
    std::array<int, 11> take{};
    auto values = [&](auto&& self, int v, int sum) -> void {
      if (v > 10) {
        if (sum > 0 && sum % kRemovalSum == 0 && Splits(take)) {
          uint64_t packed = 0;
          for (int w = 1; w <= 10; ++w) packed = packed << 5 | static_cast<uint64_t>(take[w]);
          list.push_back(packed);
        }
        return;
      }
      for (int n = 0; n <= total[v]; ++n) {
        take[v] = n;
        self(self, v + 1, sum + n * v);
      }
      take[v] = 0;
    };
    values(values, 1, 0);
    return takes_.emplace(key, std::move(list)).first->second;
  }

  // Whether cards of these value counts split into sets worth ten each.
  bool Splits(const std::array<int, 11>& take) {
    uint64_t key = 0;
    for (int v = 1; v <= 10; ++v) key = key << 5 | static_cast<uint64_t>(take[v]);
    if (key == 0) return true;
    if (auto it = splits_.find(key); it != splits_.end()) return it->second;
    // The smallest value left lies in some set: try each set of the counts that holds it.
    int low = 1;
    while (take[low] == 0) ++low;
    std::array<int, 11> left = take;
    --left[low];
    bool ok = false;
    auto walk = [&](auto&& self, int from, int sum) -> void {
      if (ok) return;
      if (sum == kRemovalSum) {
        ok = Splits(left);
        return;
      }
      for (int v = from; v <= kRemovalSum - sum; ++v) {
        if (left[v] == 0) continue;
        --left[v];
        self(self, v, sum + v);
        ++left[v];
        if (ok) return;
      }
    };
    walk(walk, low, low);
    splits_.emplace(key, ok);
    return ok;
  }

  // Every way to take `take` cards of each value from the kinds holding them, as boards.
  static void Spread(const Board& b, const std::array<std::array<int, 11>, 4>& count,
                     const std::array<int, 11>& take, std::vector<Board>& out) {
    std::array<std::array<int, 11>, 4> from{};  // how many of each value go from each kind
    std::array<int, 10> values{};  // the values that go, so values that stay cost nothing
    int n = 0;
    for (int v = 1; v <= 10; ++v) {
      if (take[v] > 0) values[n++] = v;
    }
    auto walk = [&](auto&& self, int i, int kind, int need) -> void {
      if (i == n) {
        Board r = b;
        for (int k = 0; k < 4; ++k) {
          std::array<int, 11> go = from[k];
          for (int cell : kKindCells[k]) {
            const int v = r[cell];
            if (v >= 1 && v < kJack && go[v] > 0) --go[v], r[cell] = 0;
          }
        }
        out.push_back(r);
        return;
      }
      const int v = values[i];
      int rest = 0;  // cards of v in the kinds after this one
      for (int k = kind + 1; k < 4; ++k) rest += count[k][v];
      for (int m = std::max(0, need - rest); m <= std::min(need, count[kind][v]); ++m) {
        from[kind][v] = m;
        if (m == need) {
          self(self, i + 1, 0, i + 1 < n ? take[values[i + 1]] : 0);
        } else {
          self(self, i, kind + 1, need - m);
        }
      }
      from[kind][v] = 0;
    };
    walk(walk, 0, 0, n > 0 ? take[values[0]] : 0);
  }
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
      bool found = false;
      Board chosen{};
      for (Board& r : search.Removals(b)) {
        Board copy = r;
        if (search.Place(q, copy) == left) {
          chosen = r;
          found = true;
          break;
        }
      }
      if (!found) {  // nothing worth removing: ending the phase blocks the hand
        line.push_back(Move::EndRemoval());
        return line;
      }
      uint16_t removed = 0;
      for (int c = 1; c <= kCells; ++c) {
        if (b[c] != 0 && chosen[c] == 0) removed |= uint16_t(1u << (c - 1));
      }
      std::vector<uint16_t> sets;
      SplitIntoTens(b, removed, sets);
      for (uint16_t set : sets) {
        for (int c = 1; c <= kCells; ++c) {
          if (set & (1u << (c - 1))) line.push_back(Move::Mark(c));
        }
      }
      line.push_back(Move::EndRemoval());
      b = chosen;
      removal = false;
      continue;
    }
    if (q > search.lastCard()) return line;
    int cell = 0;
    std::array<int, 4> cells;
    const int n = search.Choices(q, b, cells);
    for (int i = 0; i < n && cell == 0; ++i) {
      if (search.Score(q, b, cells[i]) == left) cell = cells[i];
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

Solution Solve(const State& from, int lastCard, uint64_t maxPositions) {
  Search search(from, lastCard, maxPositions);
  Board b = BoardOf(from);
  Solution out;
  try {
    if (!Over(from)) {
      out.par = from.RemovalMode ? search.Remove(from.NextCard, b) : search.Place(from.NextCard, b);
      out.line = Line(search, from, out.par);
    }
  } catch (const Capped&) {
    out = Solution{};
    out.known = false;
  }
  out.positions = search.positions();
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

int Par(const std::vector<int>& values, uint64_t maxPositions) {
  const Solution s = Solve(NewHand(values), kCardsInDeck, maxPositions);
  return s.known ? s.par : -1;
}

}  // namespace hand
