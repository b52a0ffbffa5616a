// The month's decks: the generator, its seeding, and the hands file ShuffleMonth writes.
#include "game/shuffle.h"

#include <gtest/gtest.h>

#include <span>

#include "records/records.h"
#include "tests/support/test_door.h"

namespace {

using cwtest::TestDoor;

// FNV-1a, 64 bits: a fingerprint of a whole hands file.
uint64_t Fingerprint(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Record `day` of a hands file's bytes.
game::HandsRecord Day(const std::string& file, int day) {
  const auto* data = reinterpret_cast<const uint8_t*>(file.data());
  return game::DecodeHands(std::span<const uint8_t>(data + 1166 * (day - 1), 1166));
}

TEST(ShuffleRandom, DrawsTheClassicSequenceFromItsStartingState) {
  game::ShuffleRandom random;
  EXPECT_EQ(random.state(), 327680u);
  EXPECT_NEAR(random.Draw(), 0.7055475, 1e-7);
  EXPECT_NEAR(random.Draw(), 0.5334240, 1e-7);
  EXPECT_NEAR(random.Draw(), 0.5795186, 1e-7);
}

TEST(ShuffleRandom, SeedMixesTheHighWordsOfTheTimeAsADouble) {
  // 43200.0 is 0x40E5180000000000: words 0x1800 ^ 0x40E5 = 0x58E5 go to bits 8-23.
  game::ShuffleRandom noon;
  noon.Seed(43200.0);
  EXPECT_EQ(noon.state(), 0x58E500u);
  // 3723.5 is 0x40AD170000000000.
  game::ShuffleRandom morning;
  morning.Seed(3723.5);
  EXPECT_EQ(morning.state(), 0x57AD00u);
  // The low 8 bits of the state survive seeding: 327680 stepped once is 0xB49EC3.
  game::ShuffleRandom stepped;
  stepped.Draw();
  ASSERT_EQ(stepped.state(), 0xB49EC3u);
  stepped.Seed(43200.0);
  EXPECT_EQ(stepped.state(), 0x58E5C3u);
}

struct MonthCase {
  const char* date;
  double seconds;
  int days;
  uint64_t fingerprint;
};

TEST(ShuffleMonth, WritesOneSoundRecordPerDayOfTheMonth) {
  // Fingerprints worked out independently of this program from the generator, its seeding
  // and the exchange order; any build must write exactly these files.
  const MonthCase cases[] = {
      {"02-10-2026", 43200.0, 28, 0xfd7b99f6d0d87ebdULL},
      {"01-05-2026", 43200.0, 31, 0xe4f98f0f7a8521c5ULL},
      {"07-31-2026", 3723.5, 31, 0xe0e39aefdddf0f55ULL},
  };
  for (const MonthCase& c : cases) {
    TestDoor t;
    t.clock.Set(c.date, c.seconds);
    game::ShuffleMonth(t.door);
    const std::string file = t.dir.Read("CRTWALLS.HND");
    ASSERT_EQ(file.size(), 1166u * c.days) << c.date;
    EXPECT_EQ(Fingerprint(file), c.fingerprint) << c.date;
    for (int day = 1; day <= c.days; ++day) {
      EXPECT_TRUE(game::IsSoundDay(Day(file, day))) << c.date << " day " << day;
    }
  }
}

TEST(ShuffleMonth, DecksGoOnShufflingFromDayToDay) {
  TestDoor t;
  t.clock.Set("02-10-2026", 43200.0);
  game::ShuffleMonth(t.door);
  const std::string file = t.dir.Read("CRTWALLS.HND");
  const game::HandsRecord first = Day(file, 1);
  const int16_t expected[8] = {19, 48, 26, 37, 11, 20, 2, 14};
  for (int q = 1; q <= 8; ++q) EXPECT_EQ(first.At(1, q), expected[q - 1]) << q;
  const game::HandsRecord last = Day(file, 28);
  const int16_t expected28[8] = {18, 40, 36, 2, 4, 6, 9, 43};
  for (int q = 1; q <= 8; ++q) EXPECT_EQ(last.At(10, q), expected28[q - 1]) << q;
  EXPECT_NE(Day(file, 1).Hand, Day(file, 2).Hand);
}

TEST(ShuffleMonth, TheSameTimeGivesTheSameFileAndAnotherTimeAnother) {
  TestDoor a, b, c;
  a.clock.Set("03-01-2026", 30000.25);
  b.clock.Set("03-01-2026", 30000.25);
  c.clock.Set("03-01-2026", 30001.25);
  game::ShuffleMonth(a.door);
  game::ShuffleMonth(b.door);
  game::ShuffleMonth(c.door);
  EXPECT_EQ(a.dir.Read("CRTWALLS.HND"), b.dir.Read("CRTWALLS.HND"));
  EXPECT_NE(a.dir.Read("CRTWALLS.HND"), c.dir.Read("CRTWALLS.HND"));
}

TEST(ShuffleMonth, ReplacesAnOldFileWhole) {
  TestDoor t;
  t.clock.Set("04-20-2026", 43200.0);
  t.dir.Write("CRTWALLS.HND", std::string(40000, '\x7f'));
  game::ShuffleMonth(t.door);
  const std::string file = t.dir.Read("CRTWALLS.HND");
  ASSERT_EQ(file.size(), 1166u * 30);
  for (int day = 1; day <= 30; ++day) EXPECT_TRUE(game::IsSoundDay(Day(file, day))) << day;
  EXPECT_EQ(t.door.RetryCount, 0);
}

TEST(ShuffleMonth, ShowsItsProgressAndWaitsASecond) {
  TestDoor t;
  t.clock.Set("02-10-2026", 43200.0);
  game::ShuffleMonth(t.door);
  const std::string sent = t.Sent();

  EXPECT_EQ(t.caller.Row(14), std::string(25, ' ') + "Shuffling Hands For February");
  EXPECT_EQ(t.caller.Fg(14, 26), 14);
  EXPECT_EQ(t.caller.Row(16), std::string(29, ' ') + "Initializing Day : 28");
  EXPECT_EQ(t.caller.Fg(16, 30), 15);
  EXPECT_EQ(t.caller.Fg(16, 49), 14);
  EXPECT_EQ(t.caller.Row(18), std::string(34, ' ') + "Finished...");
  EXPECT_EQ(t.caller.Fg(18, 35), 15);
  EXPECT_EQ(cwtest::ConsoleRow(t.console, 16), t.caller.Row(16));

  // Every day is shown in turn, days below 10 with a leading blank.
  size_t at = 0;
  for (int day = 1; day <= 28; ++day) {
    const std::string shown =
        "\x1b[16;49H" + std::string(day < 10 ? " " : "") + std::to_string(day);
    at = sent.find(shown, at);
    ASSERT_NE(at, std::string::npos) << "day " << day;
  }
  EXPECT_EQ(sent.find("\x1b[16;49H29"), std::string::npos);
  EXPECT_DOUBLE_EQ(t.clock.waited(), 1.0);
}

}  // namespace
