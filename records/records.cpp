/*
 * Converts the tournament's records to and from their fixed-size little-endian byte layouts, and
 * checks hands records. Each Encode fills a zeroed Writer buffer field by field at fixed offsets
 * and takes the buffer out. Each Decode copies the bytes into a Reader buffer of the record's size
 * and reads the same offsets back, so an Encode and its Decode must keep their offsets paired.
 * IsDeck and IsSoundDay validate a decoded hands record.
 */
#include "records/records.h"

#include <algorithm>
#include <bitset>

namespace game {

namespace {

// Writes fields at their offsets in a record of fixed size.
class Writer {
 public:
  // The buffer starts all zero, so bytes that no field writes, such as day slot 0 and unused gaps,
  // stay zero.
  explicit Writer(size_t size) : bytes_(size, 0) {}

  // Little-endian 16-bit integer.
  void Int16(size_t at, int16_t value) { Unsigned(at, static_cast<uint16_t>(value), 2); }
  // Little-endian 64-bit stored score.
  void Money(size_t at, Currency value) { Unsigned(at, static_cast<uint64_t>(value.raw()), 8); }
  // Blank-padded text.
  void Text(size_t at, const std::string& text, size_t width) {
    // Cuts or pads the text to exactly `width` bytes, so the copy never spills into the next
    // field.
    const std::string fixed = FixedText(text, width);
    std::copy(fixed.begin(), fixed.end(), bytes_.begin() + at);
  }
  // Day arrays: element 0 stays zero bytes.
  void Int16Days(size_t at, const DayArray<int16_t>& days) {
    // Element i sits at at + 2 x i, so element 1 starts two bytes in and slot 0's two bytes stay
    // zero.
    for (int i = 1; i < kDaySlots; ++i) Int16(at + 2 * i, days[i]);
  }
  void MoneyDays(size_t at, const DayArray<Currency>& days) {
    for (int i = 1; i < kDaySlots; ++i) Money(at + 8 * i, days[i]);
  }
  void TextDays(size_t at, const DayArray<std::string>& days, size_t width) {
    for (int i = 1; i < kDaySlots; ++i) Text(at + width * i, days[i], width);
  }

  // Moves the buffer out, so call it once, after every field is written.
  platform::Bytes Take() { return std::move(bytes_); }

 private:
  // `size` bytes of `value`, lowest first.
  void Unsigned(size_t at, uint64_t value, size_t size) {
    // Writes the lowest byte first: a 16-bit -2 (0xFFFE) becomes FE FF, and money writes all 8
    // bytes of the raw two's-complement value.
    for (size_t i = 0; i < size; ++i) bytes_[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }

  platform::Bytes bytes_;
};

// Reads fields at their offsets; bytes beyond a short record read as zero.
class Reader {
 public:
  // Copies to the record's size: a short input leaves its trailing fields zero, and a long one has
  // its extra bytes ignored.
  Reader(std::span<const uint8_t> bytes, size_t size) : bytes_(size, 0) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), size), bytes_.begin());
  }

  // Casting the 16-bit pattern back restores the sign, so FF FF reads as -1.
  int16_t Int16(size_t at) const { return static_cast<int16_t>(Unsigned(at, 2)); }
  Currency Money(size_t at) const {
    return Currency::FromRaw(static_cast<int64_t>(Unsigned(at, 8)));
  }
  std::string Text(size_t at, size_t width) const {
    // Returns the text as stored, blank padding included, with no trimming.
    return std::string(bytes_.begin() + at, bytes_.begin() + at + width);
  }
  DayArray<int16_t> Int16Days(size_t at) const {
    DayArray<int16_t> days{};
    for (int i = 1; i < kDaySlots; ++i) days[i] = Int16(at + 2 * i);
    return days;
  }
  DayArray<Currency> MoneyDays(size_t at) const {
    DayArray<Currency> days{};
    for (int i = 1; i < kDaySlots; ++i) days[i] = Money(at + 8 * i);
    return days;
  }
  DayArray<std::string> TextDays(size_t at, size_t width) const {
    DayArray<std::string> days{};
    for (int i = 1; i < kDaySlots; ++i) days[i] = Text(at + width * i, width);
    return days;
  }

 private:
  uint64_t Unsigned(size_t at, size_t size) const {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value |= static_cast<uint64_t>(bytes_[at + i]) << (8 * i);
    return value;
  }

  platform::Bytes bytes_;
};

}  // namespace

// Truncates, then pads with blanks: at width 4, "AB" gives "AB  " and "ABCDEF" gives "ABCD".
std::string FixedText(const std::string& text, size_t width) {
  std::string fixed = text.substr(0, width);
  fixed.resize(width, ' ');
  return fixed;
}

platform::Bytes Encode(const PlayerRecord& r) {
  Writer w(PlayerRecord::kSize);
  w.Text(0, r.Name, PlayerRecord::kNameWidth);
  // Day d's score sits at 30 + 8 x d, so day 1 is at 38 and slot 0 takes bytes 30 to 37.
  w.MoneyDays(30, r.DayScore);
  w.Money(286, r.MonthScore);
  w.Int16(294, r.DaysPlayed);
  w.Int16(296, r.HandsWon);
  w.Int16Days(298, r.HandsAllowed);
  w.Int16Days(362, r.HandsPlayed);
  w.Int16(426, r.ExtraHands);
  w.Text(428, r.LastVisitDate, PlayerRecord::kDateWidth);
  w.Int16Days(438, r.DayOpened);
  w.Int16(502, r.PastDaysToday);
  return w.Take();
}

// Reads the same offsets that Encode writes, so a change to one must be made in the other.
PlayerRecord DecodePlayer(std::span<const uint8_t> bytes) {
  const Reader r(bytes, PlayerRecord::kSize);
  PlayerRecord p;
  p.Name = r.Text(0, PlayerRecord::kNameWidth);
  p.DayScore = r.MoneyDays(30);
  p.MonthScore = r.Money(286);
  p.DaysPlayed = r.Int16(294);
  p.HandsWon = r.Int16(296);
  p.HandsAllowed = r.Int16Days(298);
  p.HandsPlayed = r.Int16Days(362);
  p.ExtraHands = r.Int16(426);
  p.LastVisitDate = r.Text(428, PlayerRecord::kDateWidth);
  p.DayOpened = r.Int16Days(438);
  p.PastDaysToday = r.Int16(502);
  return p;
}

platform::Bytes Encode(const HandsRecord& r) {
  Writer w(HandsRecord::kSize);
  // Each hand value is one 16-bit field at 2 x its index.
  for (size_t i = 0; i < r.Hand.size(); ++i) w.Int16(2 * i, r.Hand[i]);
  return w.Take();
}

HandsRecord DecodeHands(std::span<const uint8_t> bytes) {
  const Reader r(bytes, HandsRecord::kSize);
  HandsRecord h;
  for (size_t i = 0; i < h.Hand.size(); ++i) h.Hand[i] = r.Int16(2 * i);
  return h;
}

platform::Bytes Encode(const ChampionsRecord& r) {
  Writer w(ChampionsRecord::kSize);
  w.Text(0, r.LastMonthName, ChampionsRecord::kNameWidth);
  w.Money(30, r.LastMonthScore);
  w.Text(38, r.LastMonthDate, ChampionsRecord::kDateWidth);
  // Bytes 48 and 49 belong to no field and stay zero.
  w.Text(50, r.AllTimeName, ChampionsRecord::kNameWidth);
  w.Money(80, r.AllTimeScore);
  w.Text(88, r.AllTimeDate, ChampionsRecord::kDateWidth);
  w.Int16(98, r.CreatedDayNumber);
  w.Int16Days(100, r.DayChampRecord);
  w.TextDays(164, r.DayChampName, ChampionsRecord::kNameWidth);
  w.MoneyDays(1124, r.DayChampScore);
  w.Int16(1380, r.LastUpdateDay);
  return w.Take();
}

ChampionsRecord DecodeChampions(std::span<const uint8_t> bytes) {
  const Reader r(bytes, ChampionsRecord::kSize);
  ChampionsRecord c;
  c.LastMonthName = r.Text(0, ChampionsRecord::kNameWidth);
  c.LastMonthScore = r.Money(30);
  c.LastMonthDate = r.Text(38, ChampionsRecord::kDateWidth);
  // Bytes 48 and 49 are skipped, matching the gap that Encode leaves.
  c.AllTimeName = r.Text(50, ChampionsRecord::kNameWidth);
  c.AllTimeScore = r.Money(80);
  c.AllTimeDate = r.Text(88, ChampionsRecord::kDateWidth);
  c.CreatedDayNumber = r.Int16(98);
  c.DayChampRecord = r.Int16Days(100);
  c.DayChampName = r.TextDays(164, ChampionsRecord::kNameWidth);
  c.DayChampScore = r.MoneyDays(1124);
  c.LastUpdateDay = r.Int16(1380);
  return c;
}

platform::Bytes Encode(const ResultRecord& r) {
  Writer w(ResultRecord::kSize);
  w.Text(0, r.Name, ResultRecord::kNameWidth);
  w.Money(30, r.MonthTotal);
  w.Money(38, r.MonthBonus);
  w.Text(46, r.ChampDays, ResultRecord::kChampDaysWidth);
  w.Int16(108, r.DaysPlayed);
  w.Int16(110, r.HandsWon);
  return w.Take();
}

ResultRecord DecodeResult(std::span<const uint8_t> bytes) {
  const Reader r(bytes, ResultRecord::kSize);
  ResultRecord res;
  res.Name = r.Text(0, ResultRecord::kNameWidth);
  res.MonthTotal = r.Money(30);
  res.MonthBonus = r.Money(38);
  res.ChampDays = r.Text(46, ResultRecord::kChampDaysWidth);
  res.DaysPlayed = r.Int16(108);
  res.HandsWon = r.Int16(110);
  return res;
}

bool IsDeck(const HandsRecord& record, int h) {
  if (h < 1 || h > HandsRecord::kHands) return false;
  // The set is indexed by code, so entry 0 is unused, and a repeated code is caught the second
  // time it is seen.
  std::bitset<HandsRecord::kPositions + 1> seen;
  for (int p = 1; p <= HandsRecord::kPositions; ++p) {
    const int code = record.At(h, p);
    // Positions 1 to kPositions must hold each code from 1 to kPositions exactly once, forming a
    // permutation. Position 0 is not checked here.
    if (code < 1 || code > HandsRecord::kPositions || seen[code]) return false;
    seen[code] = true;
  }
  return true;
}

bool IsSoundDay(const HandsRecord& record) {
  // Hand 0 of the record, position 0 included, must be all zero.
  for (int p = 0; p <= HandsRecord::kPositions; ++p) {
    if (record.At(0, p) != 0) return false;
  }
  for (int h = 1; h <= HandsRecord::kHands; ++h) {
    // Each hand's position 0 must be zero, and its positions must also form a deck.
    if (record.At(h, 0) != 0 || !IsDeck(record, h)) return false;
  }
  return true;
}

}  // namespace game
