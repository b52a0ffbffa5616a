#include "records/par_file.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "hand/solver.h"
#include "platform/errors.h"

namespace game {

namespace {

constexpr char kMark[8] = {'C', 'W', 'P', 'A', 'R', ' ', '1', '\0'};
constexpr int kMaxPar = 11000;
using Digest = std::array<uint8_t, 32>;

// The digest of one day's record of the hands file.
Digest DayDigest(std::span<const uint8_t> record) {
  Digest out{};
  if (sodium_init() < 0) return out;
  crypto_generichash(out.data(), out.size(), record.data(), record.size(), nullptr, 0);
  return out;
}

// The hands file's bytes, or nothing when it cannot be read.
std::optional<platform::Bytes> ReadHands(const platform::Files& files, const std::string& base) {
  try {
    return files.ReadAll(base + ".HND", platform::Lock::kShared);
  } catch (const platform::RunError&) {
    return std::nullopt;
  }
}

// Record `day` of the hands file, or an empty span past its end.
std::span<const uint8_t> DayRecord(const platform::Bytes& hands, int day) {
  const size_t at = HandsRecord::kSize * static_cast<size_t>(day - 1);
  if (at + HandsRecord::kSize > hands.size()) return {};
  return std::span<const uint8_t>(hands).subspan(at, HandsRecord::kSize);
}

// The stored par of a hand whose search reached its cap.
constexpr int kParUnknown = 0xFFFE;

uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void Put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8 & 0xFF);
}

// The par file's entries as stored: digest and pars by day; nothing when damaged.
struct Stored {
  std::array<Digest, kParDays + 1> digest{};
  std::array<std::array<int, 11>, kParDays + 1> par{};
};
std::optional<Stored> DecodeParFile(const platform::Bytes& bytes) {
  if (bytes.size() != kParFileSize || std::memcmp(bytes.data(), kMark, sizeof kMark) != 0) {
    return std::nullopt;
  }
  Stored s;
  for (int day = 1; day <= kParDays; ++day) {
    const uint8_t* e = bytes.data() + 8 + kParEntrySize * (day - 1);
    std::memcpy(s.digest[day].data(), e, 32);
    for (int h = 1; h <= 10; ++h) {
      const int v = Get16(e + 32 + 2 * (h - 1));
      if (v == kParUnknown) {
        s.par[day][h] = -1;
        continue;
      }
      if (v > kMaxPar) return std::nullopt;
      s.par[day][h] = v;
    }
  }
  return s;
}
platform::Bytes EncodeParFile(const Stored& s) {
  platform::Bytes bytes(kParFileSize, 0);
  std::memcpy(bytes.data(), kMark, sizeof kMark);
  for (int day = 1; day <= kParDays; ++day) {
    uint8_t* e = bytes.data() + 8 + kParEntrySize * (day - 1);
    std::memcpy(e, s.digest[day].data(), 32);
    for (int h = 1; h <= 10; ++h)
      Put16(e + 32 + 2 * (h - 1), s.par[day][h] < 0 ? kParUnknown : s.par[day][h]);
  }
  return bytes;
}

// The stored entries, or empty ones when the file is missing or damaged.
Stored ReadStored(const platform::Files& files, const std::string& base) {
  try {
    if (auto s = DecodeParFile(files.ReadAll(ParFileName(base), platform::Lock::kShared))) {
      return *s;
    }
  } catch (const platform::RunError&) {
  }
  return Stored{};
}

// Whether day `day` of the hands file is a sound day of decks, and its entry matches.
bool EntryMatches(const Stored& s, const platform::Bytes& hands, int day) {
  const auto record = DayRecord(hands, day);
  return !record.empty() && s.digest[day] == DayDigest(record);
}
bool SoundDay(const platform::Bytes& hands, int day) {
  const auto record = DayRecord(hands, day);
  return !record.empty() && IsSoundDay(DecodeHands(record));
}

}  // namespace

int LastDayOver(int today) {
  return std::min(today - 1, kParDays);
}

ParDay ParOfDay(const HandsRecord& r, const std::function<bool()>& goOn) {
  ParDay day;
  for (int h = 1; h <= HandsRecord::kHands; ++h) {
    if (goOn && !goOn()) return ParDay{};
    std::vector<int> values;
    for (int q = 1; q <= HandsRecord::kPositions; ++q)
      values.push_back(hand::CodeValue(r.At(h, q)));
    day.hand[h] = hand::Par(values);
  }
  day.ready = true;
  return day;
}

int ParDay::Sum(int n) const {
  int sum = 0;
  for (int h = 1; h <= n && h <= 10; ++h) {
    if (hand[h] < 0) return -1;  // a hand whose search gave up: the sum is not known
    sum += hand[h];
  }
  return sum;
}

ParTable ReadPar(const platform::Files& files, const std::string& fileBase) {
  ParTable table{};
  const auto hands = ReadHands(files, fileBase);
  if (!hands) return table;
  const Stored s = ReadStored(files, fileBase);
  for (int day = 1; day <= kParDays; ++day) {
    if (!EntryMatches(s, *hands, day)) continue;
    table[day].ready = true;
    table[day].hand = s.par[day];
  }
  return table;
}

bool ParDue(const platform::Files& files, const std::string& fileBase, int today) {
  const auto hands = ReadHands(files, fileBase);
  if (!hands) return false;
  const Stored s = ReadStored(files, fileBase);
  for (int day = 1; day <= LastDayOver(today); ++day) {
    if (SoundDay(*hands, day) && !EntryMatches(s, *hands, day)) return true;
  }
  return false;
}

int WorkOutPar(const platform::Files& files, const std::string& fileBase, int today) {
  // The lock is the kernel's, held while the file is open: it goes with the process, so a
  // killed worker never blocks the next. Taken or not to be had, the work is left alone.
  std::optional<platform::RecordFile> lock;
  try {
    lock.emplace(files, fileBase + ".PLK", 1, platform::RecordFile::Mode::kReadWrite,
                 platform::Lock::kExclusive);
  } catch (const platform::RunError&) {
    return -1;
  }
  int worked = 0;
  const auto hands = ReadHands(files, fileBase);
  if (hands) {
    Stored s = ReadStored(files, fileBase);
    // Entries of another hands file are no longer wanted.
    for (int day = 1; day <= kParDays; ++day) {
      if (!EntryMatches(s, *hands, day)) {
        s.digest[day] = Digest{};
        s.par[day] = {};
      }
    }
    for (int day = 1; day <= LastDayOver(today); ++day) {
      if (!SoundDay(*hands, day) || EntryMatches(s, *hands, day)) continue;
      const ParDay found = ParOfDay(DecodeHands(DayRecord(*hands, day)), [&] {
        const auto now = ReadHands(files, fileBase);
        return now && *now == *hands;
      });
      if (!found.ready) break;
      s.par[day] = found.hand;
      s.digest[day] = DayDigest(DayRecord(*hands, day));
      files.ReplaceWhole(ParFileName(fileBase), EncodeParFile(s));
      ++worked;
    }
  }
  return worked;
}

}  // namespace game
