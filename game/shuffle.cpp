/*
 * Builds the month's hands file. A draw source picks deck positions; ShuffleDays turns them into
 * one HandsRecord per day by exchanging positions in a table that starts as the identity;
 * EncodeMonth joins the records' bytes; and ShuffleMonth shows the progress and replaces the file.
 * The old 24-bit generator stays available as a draw source beside the system's cryptographic one.
 */
#include "game/shuffle.h"

#include <sodium.h>

#include <bit>
#include <memory>
#include <string>

#include "game/tournament.h"
#include "platform/errors.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"

namespace game {

namespace {

// The generator's state is kept within 24 bits, and Draw masks every step with this.
constexpr uint32_t kMask24 = 0xFFFFFF;

}  // namespace

void ShuffleRandom::Seed(double secondsSinceMidnight) {
  const auto bits =
      std::bit_cast<uint64_t>(static_cast<double>(static_cast<float>(secondsSinceMidnight)));
  // Bits 32-47 and 48-63 of the widened double. Rounding to a single first means only the single's
  // precision reaches these words.
  const uint32_t word4 = static_cast<uint32_t>(bits >> 32) & 0xFFFF;
  const uint32_t word6 = static_cast<uint32_t>(bits >> 48) & 0xFFFF;
  // A 16-bit value shifted by 8 fills bits 8-23, so the state stays below 2^24.
  x_ = (x_ & 0xFF) | ((word4 ^ word6) << 8);
}

double ShuffleRandom::Draw() {
  // The state and the multiplier are each below 2^24, so the product stays below 2^48 and cannot
  // overflow 64 bits.
  x_ = static_cast<uint32_t>((16598013ULL * x_ + 12820163ULL) & kMask24);
  return x_ / 16777216.0;
}

int ShuffleRandom::Position(int n) {
  Draw();
  // The integer part of (x / 2^24) x n, computed exactly.
  return static_cast<int>((static_cast<uint64_t>(x_) * static_cast<uint64_t>(n)) >> 24) + 1;
}

DrawSource SystemDraws() {
  if (sodium_init() < 0) throw platform::RunError(platform::kBadData, "libsodium cannot start");
  // randombytes_uniform(n) yields 0..n-1 uniformly; adding 1 gives positions 1..n.
  return [](int n) { return static_cast<int>(randombytes_uniform(static_cast<uint32_t>(n))) + 1; };
}

DrawSource OldGeneratorDraws(uint32_t state) {
  // A shared_ptr lets every copy of the returned function advance one common state.
  auto random = std::make_shared<ShuffleRandom>(state);
  return [random](int n) { return random->Position(n); };
}

std::vector<HandsRecord> ShuffleDays(const DrawSource& draw, int days,
                                     const std::function<void(int day)>& onDay) {
  std::vector<HandsRecord> month;
  HandsRecord table;
  for (int h = 1; h <= HandsRecord::kHands; ++h) {
    for (int p = 1; p <= HandsRecord::kPositions; ++p) table.At(h, p) = static_cast<int16_t>(p);
  }
  for (int day = 1; day <= days; ++day) {
    if (onDay) onDay(day);
    for (int h = 1; h <= HandsRecord::kHands; ++h) {
      for (int pass = 0; pass < 3; ++pass) {
        for (int p = 1; p <= HandsRecord::kPositions; ++p) {
          // Each pass exchanges every position with one drawn at random, and the table carries
          // over into the next day.
          const int r = draw(HandsRecord::kPositions);
          std::swap(table.At(h, p), table.At(h, r));
        }
      }
    }
    month.push_back(table);
  }
  return month;
}

platform::Bytes EncodeMonth(const std::vector<HandsRecord>& month) {
  platform::Bytes file;
  file.reserve(HandsRecord::kSize * month.size());
  for (const HandsRecord& record : month) {
    const platform::Bytes bytes = Encode(record);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

void ShuffleMonth(vrl::Door& d, const DrawSource& draw) {
  const DrawSource source = draw ? draw : SystemDraws();

  d.OutLine = "Shuffling Hands For " + vrl::MonthName(d, 0);
  vrl::PrintAt(d, 14, 40 - static_cast<int>(d.OutLine.size()) / 2, 14, -1, 0);
  d.OutLine = "Initializing Day : ";
  vrl::PrintAt(d, 16, 30, 15, -1, 0);

  const int days = vrl::DaysInMonth(d);
  const std::vector<HandsRecord> month = ShuffleDays(source, days, [&](int day) {
    // Single-digit days are padded to two characters, so the new number fully overwrites the
    // previous one at column 49.
    d.OutLine = (day < 10 ? " " : "") + std::to_string(day);
    vrl::PrintAt(d, 16, 49, 14, -1, 0);
  });

  const platform::Bytes file = EncodeMonth(month);
  // Written to a temporary name and renamed over the old file, so no node ever reads a
  // half-built month; the decks are for the door's user only.
  vrl::FileOp(d, [&] { d.files.ReplaceName(HandsFile(d), file, 0600); });
  d.RetryCount = 0;

  d.OutLine = "Finished...";
  vrl::PrintAt(d, 18, 35, 15, -1, 0);
  vrl::TimeDelay(d, 1, true);
}

}  // namespace game
