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

// What a position is worth: the most points from it, or (not exact) a bound they cannot
// exceed.
struct Value {
  int points = 0;
  bool exact = true;
};

// The remembered positions: canonical board and next card to their value, in one flat
// open-addressed table (no node per entry, one probe run per look-up).
class Memo {
 public:
  Memo() : slots_(1u << 12) {}
  // The remembered value of (board, q), if any.
  bool Find(uint64_t board, int q, Value& out) const {
    for (size_t i = Slot(board, q);; i = (i + 1) & (slots_.size() - 1)) {
      const Entry& e = slots_[i];
      if (e.q == 0) return false;
      if (e.board == board && e.q == q) {
        out = {e.points, e.exact != 0};
        return true;
      }
    }
  }
  // Remembers the value of (board, q), replacing one remembered before.
  void Store(uint64_t board, int q, Value value) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    size_t i = Slot(board, q);
    while (slots_[i].q != 0 && !(slots_[i].board == board && slots_[i].q == q)) {
      i = (i + 1) & (slots_.size() - 1);
    }
    if (slots_[i].q == 0) ++size_;
    slots_[i] = Entry{board, static_cast<uint16_t>(q), static_cast<uint16_t>(value.points),
                      static_cast<uint8_t>(value.exact)};
  }
  uint64_t size() const { return size_; }

 private:
  struct Entry {  // 16 bytes: a table of millions stays as small as it can
    uint64_t board = 0;
    uint16_t q = 0;  // 0: a free slot (cards are 1-52)
    uint16_t points = 0;
    uint8_t exact = 0;
  };
  size_t Slot(uint64_t board, int q) const {
    // Every bit of the board and the card must reach the slot bits: a full 64-bit mix.
    uint64_t h = board ^ static_cast<uint64_t>(q) * 0xD6E8FEB86659FD93ULL;
    h = (h ^ h >> 32) * 0xD6E8FEB86659FD93ULL;
    h = (h ^ h >> 32) * 0xD6E8FEB86659FD93ULL;
    return static_cast<size_t>(h ^ h >> 32) & (slots_.size() - 1);
  }
  void Grow() {
    std::vector<Entry> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Entry& e : old) {
      if (e.q == 0) continue;
      size_t i = Slot(e.board, e.q);
      while (slots_[i].q != 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = e;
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

// The board of a model state as values.
Board BoardOf(const State& s) {
  Board b{};
  for (int c = 1; c <= kCells; ++c) b[c] = static_cast<int8_t>(s.Deck[s.Cell[c]].Value);
  return b;
}

// The most positions one search remembers: 16 bytes each in a table at most half full.
constexpr uint64_t kMaxRemembered = 4'000'000;

// The positions the first searches for a line may open.
constexpr uint64_t kFirstBudget = 20'000;

// Thrown when a search reaches its cap on positions.
struct Capped {};

// One decision of a line: the current card put into `cell`, or the cells a removal phase
// cleared (bit c-1 for cell c).
struct Step {
  bool removal = false;
  int cell = 0;
  uint16_t removed = 0;
};

// The number cards of a board as counts by value, three bits a value (at most four each).
using Counts = uint32_t;

Counts CountsOf(const Board& b) {
  Counts m = 0;
  for (int c = 1; c <= kCells; ++c) {
    if (b[c] >= 1 && b[c] < kJack) m += Counts{1} << 3 * (b[c] - 1);
  }
  return m;
}

// A bounded search for a line scoring a target. A line scores the points of the cards it
// places (and the bonus when it wins), so a position's points are bounded from above
// cheaply: every card up to the one that completes the walls; the cards up to a court card
// that finds its walls taken before the board is full; and the best of a relaxed hand (see
// RelaxedPlace). Positions whose bound falls short of the target are left out. Every value
// the search works out is such a bound, exact where nothing below was left out, so a search
// that falls short leaves the next target; the remembered values serve every later search.
class Search {
 public:
  // The orders of trying the cells for a number card.
  enum class Cells : uint8_t {
    kInnerThenRoomiestWall,  // the inner square, then the walls with most room to spare
    kTightestWallFirst,      // the walls with least room to spare first, the inner square last
  };
  // The orders of trying the boards a removal phase can leave.
  enum class Boards : uint8_t {
    kAsListed,          // by the values removed, fewest high cards first
    kMostRemovedFirst,  // the emptiest boards first
  };
  struct Order {
    Cells cells;
    Boards boards;
    uint32_t shuffle;  // not 0: both orders are shuffled, from this seed
  };

  Search(const State& s, int lastCard, uint64_t cap)
      : lastCard_(std::min(lastCard, kCardsInDeck)),
        first_(std::max<int>(s.NextCard, 1)),
        cap_(cap) {
    for (int q = 1; q <= kCardsInDeck; ++q) value_[q] = static_cast<int8_t>(s.Deck[q].Value);
    int need = 0;
    for (int c = 1; c <= kCells; ++c) {
      const int v = s.Deck[s.Cell[c]].Value;
      if (WallValue(c) != 0 && v != WallValue(c)) ++need;
      if (v >= kJack) ++courts0_;
    }
    // No line scores more than every card up to the one that fills the last free wall, and
    // the bonus.
    int last = lastCard_, bonus = 0;
    for (int q = first_; q <= lastCard_; ++q) {
      if (value_[q] >= kJack && --need == 0) {
        last = q;
        bonus = kWinBonus;
        break;
      }
    }
    for (int q = lastCard_; q >= 1; --q) {
      left_[q] = left_[q + 1];
      if (value_[q] >= kJack) ++left_[q][KindOf(value_[q])];
      future_[q] = future_[q + 1];
      if (value_[q] >= 1 && value_[q] < kJack) ++future_[q][value_[q]];
    }
    int sum = bonus;
    for (int q = last; q >= 1; --q) {
      sum += PlacePoints(value_[q]);
      bound_[q] = sum;
    }
    for (int q = first_; q <= lastCard_ + 1; ++q) {
      prefix_[q + 1] = prefix_[q] + (q <= lastCard_ ? PlacePoints(value_[q]) : 0);
      courts_[q + 1] = courts_[q] + (q <= lastCard_ && value_[q] >= kJack);
    }
  }

  // The value of a placing position (card q current). A position whose bound falls short
  // of the target is not searched: its bound is its value. Once a line reaches the target,
  // or the budget is spent, the search unwinds at once (stopped()) and keeps nothing more.
  Value Place(int q, Board& b) {
    Look();
    Reached(prefix_[std::min(q, lastCard_ + 1)]);
    if (q > lastCard_) return {};  // the deck is through
    // The quick bounds first, the cheapest first: a position they rule out is not
    // remembered.
    int bound = std::min(bound_[q], UntilFull(q, b));
    if (prefix_[q] + bound >= target_) {
      bound = std::min(bound, RelaxedPlace(q, CountsOf(b), Pooled(OnWalls(b))));
    }
    if (prefix_[q] + bound >= target_) bound = std::min(bound, Stuck(q, b));
    if (prefix_[q] + bound < target_) return {bound, false};
    const uint64_t key = Canonical(b);
    if (Value known; memo_.Find(key, q, known)) {
      if (known.exact || prefix_[q] + known.points < target_) return known;
      bound = std::min(bound, known.points);
    }
    if (--budget_ == 0) return {};
    Best best(bound);
    std::array<int, 4> cells;
    const int n = Choices(q, b, cells);
    for (int i = 0; i < n && !best.Done(); ++i) {
      path_.push_back(Step{false, cells[i], 0});
      best.Add(Score(q, b, cells[i]));
      path_.pop_back();
      if (stopped()) return {};
    }
    return Remember(key, q, best.value());
  }

  // The same for a full board whose removal phase starts, card q waiting.
  Value Remove(int q, Board& b) {
    Look();
    Reached(prefix_[std::min(q, lastCard_ + 1)]);
    if (q > lastCard_) return {};  // the deck is through
    int bound = std::min(bound_[q], RelaxedRemove(q, CountsOf(b), Pooled(OnWalls(b))));
    if (prefix_[q] + bound >= target_) bound = std::min(bound, Stuck(q, b));
    if (prefix_[q] + bound < target_) return {bound, false};
    const uint64_t key = Canonical(b);  // a full board is never a placing position
    if (Value known; memo_.Find(key, q, known)) {
      if (known.exact || prefix_[q] + known.points < target_) return known;
      bound = std::min(bound, known.points);
    }
    if (--budget_ == 0) return {};
    Best best(bound);  // ending the phase with nothing removed blocks the hand: none
    // The boards left are worked out value set by value set. A set whose most hopeful
    // board (each kind of wall freed as far as its values allow) falls short of the target
    // leaves no board worth searching.
    std::array<std::array<int, 11>, 4> count{};  // number cards by kind and value
    std::array<int, 11> total{};
    for (int kind = 0; kind < 4; ++kind) {
      for (int cell : kKindCells[kind]) {
        if (b[cell] >= 1 && b[cell] < kJack) ++count[kind][b[cell]], ++total[b[cell]];
      }
    }
    const Counts m = CountsOf(b);
    // The sets worth searching, the most hopeful first (then as the order says).
    struct Set {
      int most;   // the bound of its most hopeful board
      int cards;  // cards it removes
      std::array<int, 11> take;
    };
    std::vector<Set> sets;
    for (uint64_t packed : Takes(total)) {
      Set set{0, 0, {}};
      Counts gone = 0;
      for (int v = 10; v >= 1; --v, packed >>= 5) {
        set.take[v] = static_cast<int>(packed & 31);
        set.cards += set.take[v];
        gone += Counts(set.take[v]) << 3 * (v - 1);
      }
      Walls hopeful = 0;
      for (int kind = 1; kind <= 3; ++kind) {
        int left = 0;
        for (int v = 1; v <= 10; ++v) left += std::max(0, count[kind][v] - set.take[v]);
        hopeful |= Walls(left) << 3 * (kind - 1);
      }
      set.most = std::min(bound_[q], RelaxedPlace(q, m - gone, Pooled(hopeful)));
      if (prefix_[q] + set.most < target_) {
        best.Add({set.most, false});
      } else {
        sets.push_back(set);
      }
    }
    if (order_.shuffle != 0) {
      for (size_t i = sets.size(); i > 1; --i)
        std::swap(sets[i - 1], sets[Draw(static_cast<uint32_t>(i))]);
    }
    const bool most = order_.boards == Boards::kMostRemovedFirst;
    std::stable_sort(sets.begin(), sets.end(), [most](const Set& x, const Set& y) {
      if (x.most != y.most) return x.most > y.most;
      return most && x.cards > y.cards;
    });
    std::vector<Board> boards;
    for (const Set& set : sets) {
      const auto& take = set.take;
      boards.clear();
      Spread(b, count, take, boards);
      for (Board& r : boards) {
        uint16_t removed = 0;
        for (int c = 1; c <= kCells; ++c) {
          if (b[c] != r[c]) removed |= uint16_t(1u << (c - 1));
        }
        path_.push_back(Step{true, 0, removed});
        best.Add(Place(q, r));
        path_.pop_back();
        if (stopped()) return {};
        if (best.Done()) return Remember(key, q, best.value());
      }
    }
    return Remember(key, q, best.value());
  }

  // Searches for a line scoring at least `target` points, trying cells in `order`, with
  // `budget` positions to search (0: no end); stopped() tells whether it stopped short.
  Value Root(const State& from, int target, Order order = {Cells{}, Boards{}, 0},
             uint64_t budget = 0) {
    target_ = target;
    order_ = order;
    random_ = order.shuffle;
    budget_ = budget == 0 ? UINT64_MAX : budget;
    Board b = BoardOf(from);
    return from.RemovalMode ? Remove(from.NextCard, b) : Place(from.NextCard, b);
  }

  // The value of placing card q into `cell` and playing on.
  Value Score(int q, Board& b, int cell) {
    const int v = value_[q];
    b[cell] = static_cast<int8_t>(v);
    Value after;
    if (v >= kJack && Won(b)) {
      after.points = kWinBonus;
      Reached(prefix_[q + 1] + kWinBonus);
    } else if (std::count(b.begin() + 1, b.end(), 0) == 0) {
      after = Remove(q + 1, b);
    } else {
      after = Place(q + 1, b);
    }
    b[cell] = 0;
    after.points += PlacePoints(v);
    return after;
  }

  // The cells worth trying for card q, into `out`, and how many: one empty cell of each
  // kind it may lie in. None when the hand is blocked (a court card whose walls are all taken).
  int Choices(int q, const Board& b, std::array<int, 4>& out) {
    int n = 0;
    const int v = value_[q];
    if (v >= kJack) {
      if (int cell = EmptyCellOf(b, KindOf(v))) out[n++] = cell;
      return n;
    }
    // Which kind of cell comes first decides which lines are met first; no one order
    // suits every deck, so each search of the round takes another (see Order).
    std::array<int, 4> key{};  // by kind, lowest first
    for (int kind = 1; kind < 4; ++kind) {
      int slack = -left_[q][kind];  // free cells to spare for the court cards to come
      for (int cell : kKindCells[kind]) slack += b[cell] == 0;
      key[kind] = order_.cells == Cells::kTightestWallFirst ? slack : -slack;
    }
    key[0] = order_.cells == Cells::kTightestWallFirst ? kCells : -kCells;
    std::array<int, 4> order = {0, 1, 2, 3};
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return key[x] < key[y]; });
    if (order_.shuffle != 0) {
      for (int i = 3; i > 0; --i) std::swap(order[i], order[Draw(i + 1)]);
    }
    for (int kind : order) {
      if (int cell = EmptyCellOf(b, kind)) out[n++] = cell;
    }
    return n;
  }

  uint64_t positions() const { return looked_; }
  int best() const { return best_; }
  bool found() const { return best_ >= target_; }
  // Whether the last search stopped short: its target was met or its budget spent.
  bool stopped() const { return found() || budget_ == 0; }
  const std::vector<Step>& line() const { return line_; }
  int value(int q) const { return value_[q]; }

 private:
  int lastCard_;
  int first_;  // the position's current card
  std::array<int8_t, kCardsInDeck + 1> value_{};
  std::array<int, kCardsInDeck + 2> bound_{};   // the most points any line from card q makes
  std::array<int, kCardsInDeck + 3> prefix_{};  // points of the cards from first_ to q-1
  std::array<int, kCardsInDeck + 3> courts_{};  // court cards from first_ to q-1
  int courts0_ = 0;                             // court cards on the position's board
  std::array<std::array<int, 4>, kCardsInDeck + 2> left_{};     // court cards from q on, by kind
  std::array<std::array<int, 11>, kCardsInDeck + 2> future_{};  // number cards from q on, by value
  Memo memo_;
  std::unordered_map<uint64_t, int> relaxed_;  // the relaxed hand's positions to their best
  std::unordered_map<uint64_t, bool> splits_;  // value counts to whether they split into tens
  std::unordered_map<uint64_t, std::vector<uint64_t>> takes_;  // see Takes
  uint64_t cap_ = 0;
  uint64_t looked_ = 0;  // positions looked at
  int best_ = -1;        // the points of the best line found
  int target_ = 0;       // the points the search is after
  Order order_{};
  uint64_t budget_ = UINT64_MAX;   // positions the search may still open
  std::vector<Step> path_, line_;  // the line being searched, and the best one

  uint32_t random_ = 0;  // the shuffles' generator

  // A number below n from the shuffles' generator (xorshift: the same seed, the same search).
  uint32_t Draw(uint32_t n) {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_ % n;
  }

  // A line reached `points`: when it beats the best, it is the best.
  void Reached(int points) {
    if (points > best_) {
      best_ = points;
      line_ = path_;
    }
  }

  // Counts a position looked at; past the cap the search gives up.
  void Look() {
    if (++looked_ == cap_) throw Capped{};
  }

  // Remembers a position's value and returns it; past the table's limit the search gives up.
  Value Remember(uint64_t key, int q, Value value) {
    memo_.Store(key, q, value);
    if (memo_.size() >= kMaxRemembered) throw Capped{};
    return value;
  }

  // The value of a position from those of its moves: exact when no bound among them
  // exceeds the best exact one, or when that reaches the position's own bound.
  class Best {
   public:
    explicit Best(int bound) : bound_(bound) {}
    void Add(Value v) { (v.exact ? exact_ : any_) = std::max(v.exact ? exact_ : any_, v.points); }
    bool Done() const { return exact_ >= bound_; }
    Value value() const { return {std::max(exact_, any_), exact_ >= any_ || exact_ >= bound_}; }

   private:
    int bound_;
    int exact_ = 0, any_ = 0;
  };

  // The most points before a court card finds every wall of its kind taken. A number card
  // on a wall leaves only with others that make ten with it, from the board or dealt before
  // the court card comes; when no such cards are there in time (a nine on a corner and the
  // aces all after the last king), its cell is still taken then. The relaxed hand cannot
  // see this: it frees any wall at any removal.
  int Stuck(int q, const Board& b) const {
    std::array<int, 4> numbers{};  // number cards on each kind of wall
    std::array<int, 11> board{};   // number cards on the board by value
    for (int kind = 0; kind < 4; ++kind) {
      for (int cell : kKindCells[kind]) {
        if (b[cell] >= 1 && b[cell] < kJack) ++board[b[cell]], numbers[kind] += kind != 0;
      }
    }
    if (numbers[1] + numbers[2] + numbers[3] == 0) return bound_[q];
    std::array<int, 4> courts{};              // court cards from q to p, by kind
    std::array<int, 11> cards = board;        // number cards on the board and dealt from q before p
    std::array<uint8_t, kCells + 1> freed{};  // wall cells found free or freeable before p
    for (int p = q; p <= lastCard_; ++p) {
      const int w = value_[p];
      if (w < kJack) {
        ++cards[w];
        continue;
      }
      const int kind = KindOf(w);
      ++courts[kind];
      if (numbers[kind] == 0) continue;
      int room = 0;  // cells of the kind that are free or can be freed by then
      for (int cell : kKindCells[kind]) {
        // More cards dealt never make a card harder to remove: once freeable, always.
        if (!freed[cell])
          freed[cell] = b[cell] == 0 || (b[cell] < kJack && MakesTen(cards, b[cell]));
        room += freed[cell];
      }
      if (room < courts[kind]) return prefix_[p] - prefix_[q];
    }
    return bound_[q];
  }

  // Whether one card of value v and some others of `cards` (which count it too) make ten.
  static bool MakesTen(const std::array<int, 11>& cards, int v) {
    const int want = kRemovalSum - v;
    uint32_t sums = 1;  // bit s: the others can make s
    for (int u = 1; u <= want; ++u) {
      const int usable = std::min(cards[u] - (u == v), want / u);
      for (int n = 0; n < usable; ++n) sums |= sums << u;
    }
    return (sums >> want) & 1;
  }

  // The most points up to the next full board when a court card meets its walls taken on
  // the way there (the cards until then are dealt whatever the line), else more than any.
  int UntilFull(int q, const Board& b) const {
    std::array<int, 4> free{};
    int cells = 0;
    for (int kind = 0; kind < 4; ++kind) {
      for (int cell : kKindCells[kind]) free[kind] += b[cell] == 0;
      cells += free[kind];
    }
    for (int p = q; p < q + cells && p <= lastCard_; ++p) {
      if (value_[p] >= kJack && --free[KindOf(value_[p])] < 0) return prefix_[p] - prefix_[q];
    }
    return bound_[q];
  }

  // Number cards on the walls of each kind, three bits a kind (kinds 1-3).
  using Walls = uint32_t;
  static int WallsOf(Walls w, int kind) { return (w >> 3 * (kind - 1)) & 7; }
  static int Pooled(Walls w) { return WallsOf(w, 1) + WallsOf(w, 2) + WallsOf(w, 3); }

  // The relaxed hand: the number cards on the board by value, and how many of them lie on
  // the walls, but not which nor on which kind: a number card goes to the inner square while
  // it has room, a court card needs only some free wall cell, and a removal frees walls
  // first, whatever the values removed. Every line of the real hand is one of it with no
  // more number cards on the walls, so its best is an upper bound.
  int RelaxedPlace(int q, Counts m, int walls) {
    int n = 0;
    for (int v = 1; v <= 10; ++v) n += (m >> 3 * (v - 1)) & 7;
    int points = 0;
    for (;; ++q) {
      if (q > lastCard_) return points;
      const int courts = courts0_ + courts_[q];
      if (courts + n == kCells) return points + RelaxedRemove(q, m, walls);
      const int v = value_[q];
      if (v >= kJack) {
        if (12 - courts - walls < 1) return points;
        points += kCourtCardPoints;
        if (courts + 1 == 12) return points + kWinBonus;
      } else {
        m += Counts{1} << 3 * (v - 1);
        if (n - walls >= 4) ++walls;
        ++n;
        points += kNumberCardPoints;
      }
    }
  }

  // The relaxed hand's best from a full board, card q waiting.
  int RelaxedRemove(int q, Counts m, int walls) {
    if (q > lastCard_) return 0;
    const uint64_t key = uint64_t(q) << 36 | uint64_t(walls) << 32 | m;
    if (auto it = relaxed_.find(key); it != relaxed_.end()) return it->second;
    std::array<int, 11> total{};
    for (int v = 1; v <= 10; ++v) total[v] = (m >> 3 * (v - 1)) & 7;
    int best = 0;
    for (uint64_t packed : Takes(total)) {
      Counts gone = 0;
      int r = 0;
      for (int v = 10; v >= 1; --v, packed >>= 5) {
        gone += Counts(packed & 31) << 3 * (v - 1);
        r += static_cast<int>(packed & 31);
      }
      int n = 0;
      for (int v = 1; v <= 10; ++v) n += total[v];
      best = std::max(best, RelaxedPlace(q, m - gone, std::max({walls - r, n - r - 4, 0})));
      if (best >= bound_[q]) break;
    }
    relaxed_.emplace(key, best);
    return best;
  }

  // Number cards on each kind of wall of `b`.
  static Walls OnWalls(const Board& b) {
    Walls w = 0;
    for (int kind = 1; kind <= 3; ++kind) {
      for (int cell : kKindCells[kind]) {
        if (b[cell] >= 1 && b[cell] < kJack) w += Walls{1} << 3 * (kind - 1);
      }
    }
    return w;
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

// The steps of a line as model moves: a removal marks its sets worth ten one after another
// and ends the phase. A line that stops on a full board ends the phase there (the hand
// blocks).
std::vector<Move> Line(const State& from, const std::vector<Step>& steps) {
  std::vector<Move> line;
  State s = from;
  for (const Step& step : steps) {
    if (!step.removal) {
      line.push_back(Move::Place(step.cell));
      Apply(s, line.back());
      continue;
    }
    std::vector<uint16_t> sets;
    SplitIntoTens(BoardOf(s), step.removed, sets);
    for (uint16_t set : sets) {
      for (int c = 1; c <= kCells; ++c) {
        if (set & (1u << (c - 1))) line.push_back(Move::Mark(c)), Apply(s, line.back());
      }
    }
    line.push_back(Move::EndRemoval());
    Apply(s, line.back());
  }
  if (s.RemovalMode && !Over(s)) line.push_back(Move::EndRemoval());
  return line;
}

// The orders the searches for a line take in turn: the two cell orders with each board
// order, then the same shuffled. Some deck defeats every fixed order for a long time; the
// shuffled ones cut that tail short.
constexpr Search::Order kOrders[] = {
    {Search::Cells::kInnerThenRoomiestWall, Search::Boards::kMostRemovedFirst, 0},
    {Search::Cells::kTightestWallFirst, Search::Boards::kMostRemovedFirst, 0},
    {Search::Cells::kInnerThenRoomiestWall, Search::Boards::kAsListed, 0},
    {Search::Cells::kTightestWallFirst, Search::Boards::kAsListed, 0},
    {Search::Cells::kInnerThenRoomiestWall, Search::Boards::kMostRemovedFirst, 0x9E3779B9},
    {Search::Cells::kTightestWallFirst, Search::Boards::kMostRemovedFirst, 0x85EBCA6B},
    {Search::Cells::kInnerThenRoomiestWall, Search::Boards::kAsListed, 0xC2B2AE35},
    {Search::Cells::kTightestWallFirst, Search::Boards::kAsListed, 0x27D4EB2F},
};

}  // namespace

Solution Solve(const State& from, int lastCard, uint64_t maxPositions) {
  Search search(from, lastCard, maxPositions);
  Solution out;
  try {
    if (!Over(from)) {
      // Aim at the bound of the whole hand; a search that falls short leaves a lower bound
      // (what its positions could still give), the next target. The first target met is
      // the par. Which order of cells finds a line soon differs from deck to deck, so the
      // orders take turns with budgets doubling each round; what a search worked out stays
      // remembered for the next.
      int target = search.Root(from, kCardsInDeck * kCourtCardPoints).points;
      bool done = false;
      for (uint64_t budget = kFirstBudget; !done; budget *= 2) {
        for (const Search::Order order : kOrders) {
          const Value v = search.Root(from, target, order, budget);
          if (search.found()) break;
          if (search.stopped()) continue;  // its budget was spent
          // A whole search fell short: nothing scores the target. An exact value is the
          // par, and the best line found scores it; otherwise aim lower.
          target = v.points;
          done = v.exact || search.best() >= target;
          if (done) break;
        }
        done = done || search.found();
      }
      out.par = search.best();
      out.line = Line(from, search.line());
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
