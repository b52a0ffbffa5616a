// Record codecs against bytes laid out by hand at their documented offsets.
#include "records/records.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using game::Currency;
using platform::Bytes;

// The bytes of a record from a hex text ("80 96 98") placed at `offset` of a zeroed record.
class Layout {
 public:
  // The record starts zero-filled, so every offset a test does not set reads as zero, and
  // whole-record comparisons check that codecs leave unset fields at zero.
  explicit Layout(size_t size) : bytes_(size, 0) {}
  Layout& At(size_t offset, std::initializer_list<uint8_t> bytes) {
    // at() throws std::out_of_range if an offset runs past the record size, so a wrong offset in a
    // test fails instead of silently growing the record.
    for (uint8_t b : bytes) bytes_.at(offset++) = b;
    return *this;
  }
  Layout& Text(size_t offset, const std::string& text) {
    // Text writes the characters only, with no padding and no terminator, so callers pass text
    // already padded to the field width; an empty text writes nothing.
    for (char c : text) bytes_.at(offset++) = static_cast<uint8_t>(c);
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// 1000 points stored as 10 000 000 = 0x989680.
const std::initializer_list<uint8_t> kThousand = {0x80, 0x96, 0x98, 0, 0, 0, 0, 0};
// -1 stored as -10000 = 0xFFFFFFFFFFFFD8F0.
const std::initializer_list<uint8_t> kMinusOne = {0xF0, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The player record used by both directions of the player codec test.
Layout PlayerBytes() {
  // The 504 bytes are Name 0..29, DayScore slots 0..31 of 8 bytes from 30, MonthScore 286,
  // DaysPlayed 294, HandsWon 296, HandsAllowed slots 0..31 of 2 bytes from 298, HandsPlayed from
  // 362, ExtraHands 426, LastVisitDate 428..437, DayOpened from 438, and PastDaysToday 502..503.
  Layout l(504);
  l.Text(0, "JOHN SMITH                    ")
      .At(30 + 8 * 3, kThousand)                      // DayScore[3]
      .At(30 + 8 * 31, kMinusOne)                     // DayScore[31]
      .At(286, {0x00, 0xE1, 0xF5, 0x05, 0, 0, 0, 0})  // MonthScore 10000 points
      .At(294, {0x02, 0x01})                          // DaysPlayed 258
      .At(296, {0x07, 0x00})                          // HandsWon
      .At(298 + 2 * 1, {0x03, 0x00})                  // HandsAllowed[1]
      .At(298 + 2 * 31, {0x0A, 0x00})                 // HandsAllowed[31]
      .At(362 + 2 * 3, {0x04, 0x00})                  // HandsPlayed[3]
      .At(426, {0x02, 0x00})                          // ExtraHands
      .Text(428, "06-15-2026")
      .At(438 + 2 * 3, {0xFF, 0xFF})  // DayOpened[3] = -1
      .At(502, {0xFE, 0xFF});         // PastDaysToday = -2 (sign kept)
  return l;
}

TEST(PlayerRecordCodec, ReadsFieldsAtTheirOffsets) {
  // Fields not written in the layout, such as DayScore[2] and DayOpened[4], are expected to decode
  // as zero, and text fields keep their trailing blanks.
  const game::PlayerRecord p = game::DecodePlayer(PlayerBytes().bytes());
  EXPECT_EQ(p.Name, "JOHN SMITH                    ");
  EXPECT_EQ(p.DayScore[3], Currency::Points(1000));
  EXPECT_EQ(p.DayScore[31], Currency::Points(-1));
  EXPECT_EQ(p.DayScore[2], Currency());
  EXPECT_EQ(p.MonthScore, Currency::Points(10000));
  // The little-endian bytes 0x02 0x01 read as 0x0102, which is 258.
  EXPECT_EQ(p.DaysPlayed, 258);
  EXPECT_EQ(p.HandsWon, 7);
  EXPECT_EQ(p.HandsAllowed[1], 3);
  EXPECT_EQ(p.HandsAllowed[31], 10);
  EXPECT_EQ(p.HandsPlayed[3], 4);
  EXPECT_EQ(p.ExtraHands, 2);
  EXPECT_EQ(p.LastVisitDate, "06-15-2026");
  EXPECT_EQ(p.DayOpened[3], -1);
  EXPECT_EQ(p.DayOpened[4], 0);
  // The bytes 0xFE 0xFF read as a signed 16-bit value give -2.
  EXPECT_EQ(p.PastDaysToday, -2);
}

TEST(PlayerRecordCodec, WritesFieldsAtTheirOffsets) {
  game::PlayerRecord p;
  p.Name = "JOHN SMITH";  // padded on writing
  p.DayScore[3] = Currency::Points(1000);
  p.DayScore[31] = Currency::Points(-1);
  p.MonthScore = Currency::Points(10000);
  p.DaysPlayed = 258;
  p.HandsWon = 7;
  p.HandsAllowed[1] = 3;
  p.HandsAllowed[31] = 10;
  p.HandsPlayed[3] = 4;
  p.ExtraHands = 2;
  p.LastVisitDate = "06-15-2026";
  p.DayOpened[3] = -1;
  p.PastDaysToday = -2;
  // The whole 504-byte output must match, so every field left at its default in PlayerRecord has
  // to encode as zero bytes.
  EXPECT_EQ(game::Encode(p), PlayerBytes().bytes());
}

// The name is 40 characters and must be cut to its 30-byte field. The empty date must come out as
// 10 blanks. The slot-0 values set here must not reach the bytes at 30, 298, 362 or 438.
TEST(PlayerRecordCodec, DayZeroIsWrittenAsZeroBytesAndTextIsCutToWidth) {
  game::PlayerRecord p;
  p.Name = std::string(40, 'N');
  p.LastVisitDate = "";
  p.DayScore[0] = Currency::Points(5);
  p.HandsAllowed[0] = 3;
  p.HandsPlayed[0] = 3;
  p.DayOpened[0] = -1;
  const Bytes bytes = game::Encode(p);
  ASSERT_EQ(bytes.size(), 504u);
  const Bytes expected = Layout(504)
                             .Text(0, std::string(30, 'N'))
                             .Text(30, "")  // DayScore[0] stays zero
                             .Text(428, "          ")
                             .bytes();
  EXPECT_EQ(bytes, expected);
}

// 1166 bytes is 53 positions of 22 bytes, with 11 two-byte hand slots at each position. At takes
// the hand first and the position second, the reverse of the order used in the offset formula.
TEST(HandsRecordCodec, HandsOfOnePositionLieSideBySide) {
  // The code at deal position q of hand h is at 22 x q + 2 x h.
  const Bytes bytes = Layout(1166)
                          .At(22 * 1 + 2 * 1, {52, 0})   // hand 1, position 1
                          .At(22 * 1 + 2 * 2, {13, 0})   // hand 2, position 1
                          .At(22 * 52 + 2 * 10, {7, 0})  // hand 10, position 52
                          .At(22 * 17 + 2 * 3, {0x34, 0x12})
                          .bytes();
  const game::HandsRecord r = game::DecodeHands(bytes);
  EXPECT_EQ(r.At(1, 1), 52);
  EXPECT_EQ(r.At(2, 1), 13);
  EXPECT_EQ(r.At(10, 52), 7);
  // The bytes 0x34 0x12 are read little-endian as 0x1234.
  EXPECT_EQ(r.At(3, 17), 0x1234);
  EXPECT_EQ(r.At(1, 2), 0);
  // Re-encoding the decoded record gives back the same bytes, so the decoder and encoder agree on
  // every slot, zero slots included.
  EXPECT_EQ(game::Encode(r), bytes);
}

// The champions record used by both directions of the champions codec test.
Layout ChampionsBytes() {
  // The 1382 bytes are LastMonthName 0..29, score 30..37, date 38..47, a two-byte gap, AllTimeName
  // 50..79, score 80..87, date 88..97, CreatedDayNumber 98, DayChampRecord slots from 100,
  // DayChampName 30-byte slots from 164, DayChampScore 8-byte slots from 1124, and LastUpdateDay
  // 1380.
  Layout l(1382);
  l.Text(0, "No Champ                      ")
      .At(30, kThousand)
      .Text(38, "06-01-2026")
      .Text(50, "Nobody                        ")
      .At(80, kMinusOne)
      .Text(88, "06-17-2026")
      .At(98, {0x34, 0x3A})            // CreatedDayNumber 14900
      .At(100 + 2 * 1, {0x05, 0x00})   // DayChampRecord[1]
      .At(100 + 2 * 31, {0x00, 0x01})  // DayChampRecord[31] = 256
      .Text(164 + 30 * 1, "JOHN SMITH                    ")
      .Text(164 + 30 * 31, "Player's Tied                 ")
      .At(1124 + 8 * 1, kThousand)
      .At(1124 + 8 * 31, kMinusOne)
      .At(1380, {0x11, 0x00});  // LastUpdateDay 17
  // Only days 2..30 are filled here. The day-0 name slot at 164..193 stays zero, matching the
  // encoder's skipping of day 0.
  for (int day = 2; day <= 30; ++day) l.Text(164 + 30 * day, "Nobody Yet                    ");
  return l;
}

TEST(ChampionsRecordCodec, ReadsFieldsAtTheirOffsets) {
  const game::ChampionsRecord c = game::DecodeChampions(ChampionsBytes().bytes());
  EXPECT_EQ(c.LastMonthName, "No Champ                      ");
  EXPECT_EQ(c.LastMonthScore, Currency::Points(1000));
  EXPECT_EQ(c.LastMonthDate, "06-01-2026");
  EXPECT_EQ(c.AllTimeName, "Nobody                        ");
  EXPECT_EQ(c.AllTimeScore, Currency::Points(-1));
  EXPECT_EQ(c.AllTimeDate, "06-17-2026");
  // The bytes 0x34 0x3A read as 0x3A34, which is 14900.
  EXPECT_EQ(c.CreatedDayNumber, 14900);
  EXPECT_EQ(c.DayChampRecord[1], 5);
  EXPECT_EQ(c.DayChampRecord[31], 256);
  EXPECT_EQ(c.DayChampName[1], "JOHN SMITH                    ");
  // Day 15 has no entry of its own above; it gets its name from the loop over days 2..30.
  EXPECT_EQ(c.DayChampName[15], "Nobody Yet                    ");
  EXPECT_EQ(c.DayChampName[31], "Player's Tied                 ");
  EXPECT_EQ(c.DayChampScore[1], Currency::Points(1000));
  EXPECT_EQ(c.DayChampScore[31], Currency::Points(-1));
  EXPECT_EQ(c.LastUpdateDay, 17);
}

TEST(ChampionsRecordCodec, WritesFieldsAtTheirOffsetsWithTheGapAndDayZeroAsZeros) {
  game::ChampionsRecord c;
  // Names and dates shorter than their fields are padded with blanks when encoded, so these values
  // match the padded text in ChampionsBytes.
  c.LastMonthName = "No Champ";
  c.LastMonthScore = Currency::Points(1000);
  c.LastMonthDate = "06-01-2026";
  c.AllTimeName = "Nobody";
  c.AllTimeScore = Currency::Points(-1);
  c.AllTimeDate = "06-17-2026";
  c.CreatedDayNumber = 14900;
  c.DayChampRecord[1] = 5;
  c.DayChampRecord[31] = 256;
  c.DayChampName[1] = "JOHN SMITH";
  c.DayChampName[31] = "Player's Tied";
  for (int day = 2; day <= 30; ++day) c.DayChampName[day] = "Nobody Yet";
  c.DayChampScore[1] = Currency::Points(1000);
  c.DayChampScore[31] = Currency::Points(-1);
  c.LastUpdateDay = 17;
  // Day 0 of each array is kept out of the file.
  c.DayChampRecord[0] = 9;
  c.DayChampName[0] = "NOT STORED";
  c.DayChampScore[0] = Currency::Points(9);
  // The day-0 values 9, "NOT STORED" and 9 points must be absent from the output, since the
  // expected bytes leave slot 0 of each array zero.
  const Bytes bytes = game::Encode(c);
  EXPECT_EQ(bytes, ChampionsBytes().bytes());
  // Bytes 48 and 49 lie between LastMonthDate, which ends at 47, and AllTimeName, which starts at
  // 50. The encoder must leave them zero.
  EXPECT_EQ(bytes[48], 0);
  EXPECT_EQ(bytes[49], 0);
}

TEST(ResultRecordCodec, BothDirectionsAtTheDocumentedOffsets) {
  // The 112 bytes are Name 0..29, MonthTotal 30..37, MonthBonus 38..45 (40,000,000 = 0x02625A00),
  // ChampDays 46..107 (62 characters), DaysPlayed 108 and HandsWon 110.
  const Bytes bytes = Layout(112)
                          .Text(0, "MARY JONES                    ")
                          .At(30, kThousand)
                          .At(38, {0x00, 0x5A, 0x62, 0x02, 0, 0, 0, 0})  // 4000 points
                          .Text(46, "0317" + std::string(58, ' '))
                          .At(108, {0x05, 0x00})
                          .At(110, {0x03, 0x00})
                          .bytes();
  const game::ResultRecord r = game::DecodeResult(bytes);
  EXPECT_EQ(r.Name, "MARY JONES                    ");
  EXPECT_EQ(r.MonthTotal, Currency::Points(1000));
  EXPECT_EQ(r.MonthBonus, Currency::Points(4000));
  EXPECT_EQ(r.ChampDays, "0317" + std::string(58, ' '));
  EXPECT_EQ(r.DaysPlayed, 5);
  EXPECT_EQ(r.HandsWon, 3);

  game::ResultRecord w;
  w.Name = "MARY JONES";
  w.MonthTotal = Currency::Points(1000);
  w.MonthBonus = Currency::Points(4000);
  // The encoder pads the 4 characters with 58 blanks to fill the 62-byte field, matching the text
  // the decoder returned.
  w.ChampDays = "0317";
  w.DaysPlayed = 5;
  w.HandsWon = 3;
  EXPECT_EQ(game::Encode(w), bytes);
}

TEST(RecordCodecs, AShortRecordReadsAsZeros) {
  // The input is only 10 bytes long, far short of a player record. Every field past the end is
  // expected to read as zero.
  const Bytes half = Layout(10).Text(0, "ABCDEFGHIJ").bytes();
  const game::PlayerRecord p = game::DecodePlayer(half);
  // Missing bytes come back as NUL characters, not blanks, so the decoder neither pads nor trims
  // the name.
  EXPECT_EQ(p.Name, std::string("ABCDEFGHIJ") + std::string(20, '\0'));
  EXPECT_EQ(p.MonthScore, Currency());
  // An empty buffer decodes to an all-zero champions record.
  const game::ChampionsRecord c = game::DecodeChampions(Bytes{});
  EXPECT_EQ(c.LastUpdateDay, 0);
  EXPECT_EQ(c.DayChampName[1], std::string(30, '\0'));
}

// A day's decks with every hand dealt in order 1..52.
game::HandsRecord OrderedDay() {
  game::HandsRecord r;
  // Only hands 1..10 and positions 1..52 are set. Every slot for hand 0 or position 0 stays at its
  // zero default, which is what IsSoundDay requires.
  for (int h = 1; h <= 10; ++h) {
    for (int p = 1; p <= 52; ++p) r.At(h, p) = static_cast<int16_t>(p);
  }
  return r;
}

TEST(IsDeck, AcceptsOnlyPermutationsOf1To52) {
  game::HandsRecord r = OrderedDay();
  EXPECT_TRUE(game::IsDeck(r, 1));
  EXPECT_TRUE(game::IsDeck(r, 10));
  EXPECT_TRUE(game::IsSoundDay(r));
  // Hands 0 and 11 lie outside 1..10, so IsDeck rejects them.
  EXPECT_FALSE(game::IsDeck(r, 0));
  EXPECT_FALSE(game::IsDeck(r, 11));

  const struct {
    const char* what;
    int h, p, code;
  } damage[] = {
      {"a repeated card", 4, 9, 10},
      {"a zero", 4, 52, 0},
      {"code 53", 4, 1, 53},
      {"a negative code", 4, 30, -1},
      {"the last card repeated", 4, 52, 1},
  };
  // Each case changes one card in hand 4. For example, setting position 9 to 10 leaves 10 twice
  // and no 9.
  for (const auto& c : damage) {
    game::HandsRecord bad = OrderedDay();
    bad.At(c.h, c.p) = static_cast<int16_t>(c.code);
    EXPECT_FALSE(game::IsDeck(bad, c.h)) << c.what;
    // Hand 3 is untouched and still passes, which shows the check looks at one hand only.
    EXPECT_TRUE(game::IsDeck(bad, 3)) << c.what;
    // One damaged hand is enough to make the whole day unsound.
    EXPECT_FALSE(game::IsSoundDay(bad)) << c.what;
  }
  game::HandsRecord stray = OrderedDay();
  // A stray value in a hand-0 or position-0 slot fails the day even though hands 1..10 are all
  // valid decks.
  stray.At(0, 5) = 1;
  EXPECT_FALSE(game::IsSoundDay(stray)) << "hand 0 must read 0";
  stray = OrderedDay();
  stray.At(6, 0) = 1;
  EXPECT_FALSE(game::IsSoundDay(stray)) << "position 0 must read 0";
  EXPECT_FALSE(game::IsSoundDay(game::HandsRecord{})) << "a record of zeros";
}

}  // namespace
