// The month's decks: the shuffle generator and the building of the hands file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "records/records.h"
#include "vrl_lib/door.h"

namespace game {

// The old shuffle generator: a 24-bit linear congruential state, once seeded from the time
// of day, drawing values in [0, 1). Its states can be searched, so it only deals league
// months from before the league's switch to its keyed stream.
class ShuffleRandom {
 public:
  static constexpr uint32_t kStart = 327680;

  // A generator at the program's start state, or at a given 24-bit state (a league's decks).
  explicit ShuffleRandom(uint32_t state = kStart) : x_(state & 0xFFFFFF) {}

  // Mixes the time of day (seconds since midnight) into the state: the time as a single,
  // widened to a double; the two high 16-bit words of that double, exclusive-or'ed, replace
  // bits 8-23 of the state, whose low 8 bits stay.
  void Seed(double secondsSinceMidnight);
  // Steps the state and returns it as a fraction of 2^24.
  double Draw();
  // A deck position 1..n: the integer part of Draw() x n, plus 1.
  int Position(int n);

  uint32_t state() const { return x_; }

 private:
  uint32_t x_ = kStart;
};

// Where the shuffle's exchanges take their positions: a deck position 1..n, every one
// equally likely. The month's decks are only as secret as this source.
using DrawSource = std::function<int(int n)>;

// Draws from the operating system's cryptographic generator: nothing a caller sees lets
// anybody work out another deck.
DrawSource SystemDraws();
// Draws from the old 24-bit generator at `state` (the decks of league months dealt before
// a league moved to its keyed stream, and the tests that pin the exchange order).
DrawSource OldGeneratorDraws(uint32_t state);

// The decks of every day of a month, shuffled in order from `draw`: the table starts as
// the identity and each day's decks are shuffled further from the day before, three passes
// of exchanges per hand. `onDay(day)` runs before each day is shuffled.
std::vector<HandsRecord> ShuffleDays(const DrawSource& draw, int days,
                                     const std::function<void(int day)>& onDay);

// The hands file's bytes: the days' records one after another.
platform::Bytes EncodeMonth(const std::vector<HandsRecord>& month);

// Builds the hands file for the current month, showing its progress, and writes it whole
// (readers never see half a file), readable by the door's user only. The positions come
// from `draw`, or from the system's generator when it is empty (a league passes its keyed
// stream, the same on every member board).
void ShuffleMonth(vrl::Door& d, const DrawSource& draw = {});

}  // namespace game
