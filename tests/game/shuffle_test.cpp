// The month's decks: the generator, its seeding, and the hands file ShuffleMonth writes.
#include "game/shuffle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <vector>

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

// The old generator seeded from the time of day, as an injected draw source: the exchange
// order and the hands file it writes stay pinned.
game::DrawSource TimeSeeded(double seconds) {
  game::ShuffleRandom random;
  random.Seed(seconds);
  return game::OldGeneratorDraws(random.state());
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
    game::ShuffleMonth(t.door, TimeSeeded(c.seconds));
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
  game::ShuffleMonth(t.door, TimeSeeded(43200.0));
  const std::string file = t.dir.Read("CRTWALLS.HND");
  const game::HandsRecord first = Day(file, 1);
  const int16_t expected[8] = {19, 48, 26, 37, 11, 20, 2, 14};
  for (int q = 1; q <= 8; ++q) EXPECT_EQ(first.At(1, q), expected[q - 1]) << q;
  const game::HandsRecord last = Day(file, 28);
  const int16_t expected28[8] = {18, 40, 36, 2, 4, 6, 9, 43};
  for (int q = 1; q <= 8; ++q) EXPECT_EQ(last.At(10, q), expected28[q - 1]) << q;
  EXPECT_NE(Day(file, 1).Hand, Day(file, 2).Hand);
}

TEST(ShuffleMonth, TwoRunsInTheSameSecondDealOtherDecksOneSourceTheSame) {
  TestDoor a, b, c, d;
  for (TestDoor* t : {&a, &b, &c, &d}) t->clock.Set("03-01-2026", 30000.25);
  game::ShuffleMonth(a.door);
  game::ShuffleMonth(b.door);
  EXPECT_NE(a.dir.Read("CRTWALLS.HND"), b.dir.Read("CRTWALLS.HND"))
      << "the time of day no longer decides the decks";
  for (int day = 1; day <= 31; ++day) {
    EXPECT_TRUE(game::IsSoundDay(Day(a.dir.Read("CRTWALLS.HND"), day))) << day;
  }
  game::ShuffleMonth(c.door, game::OldGeneratorDraws(4242));
  game::ShuffleMonth(d.door, game::OldGeneratorDraws(4242));
  EXPECT_EQ(c.dir.Read("CRTWALLS.HND"), d.dir.Read("CRTWALLS.HND"));
}

TEST(ShuffleMonth, TheHandsFileIsForTheDoorsUserOnly) {
  TestDoor t;
  t.clock.Set("04-20-2026", 43200.0);
  t.dir.Write("CRTWALLS.HND", "old");
  chmod((t.dir.path() / "CRTWALLS.HND").c_str(), 0644);
  game::ShuffleMonth(t.door);
  struct stat st {};
  ASSERT_EQ(stat((t.dir.path() / "CRTWALLS.HND").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SystemDraws, EveryPositionComesUpAndNoneOutsideTheDeck) {
  const game::DrawSource draw = game::SystemDraws();
  std::vector<int> seen(53, 0);
  for (int i = 0; i < 52 * 200; ++i) {
    const int r = draw(52);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 52);
    ++seen[static_cast<size_t>(r)];
  }
  // 200 expected each; a position below 100 or above 300 would be a broken draw (the
  // chance of either by luck is far below one in a billion).
  for (int r = 1; r <= 52; ++r) {
    EXPECT_GT(seen[static_cast<size_t>(r)], 100) << r;
    EXPECT_LT(seen[static_cast<size_t>(r)], 300) << r;
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The card the old generator from `state` puts first in day 1's hand 1: its 156 exchange
// positions are drawn, then position 1 is followed back through the exchanges to the card
// it started as (the table starts as the identity).
int OldFirstCard(uint32_t state, int* positions) {
  uint32_t x = state;
  for (int i = 0; i < 156; ++i) {
    x = static_cast<uint32_t>((16598013ULL * x + 12820163ULL) & 0xFFFFFF);
    positions[i] = static_cast<int>((static_cast<uint64_t>(x) * 52) >> 24) + 1;
  }
  int at = 1;
  for (int i = 155; i >= 0; --i) {
    const int p = i % 52 + 1;
    if (at == p) {
      at = positions[i];
    } else if (at == positions[i]) {
      at = p;
    }
  }
  return at;
}

TEST(SystemDraws, NoStateOfTheOldGeneratorDealsTheMonthsFirstHand) {
  if (kSanitized) GTEST_SKIP() << "searches 2^24 states: the plain build runs it";
  TestDoor t;
  t.clock.Set("06-01-2026", 43200.0);
  game::ShuffleMonth(t.door);
  const game::HandsRecord first = Day(t.dir.Read("CRTWALLS.HND"), 1);
  // The search is checked on decks the old generator did deal: it finds their state.
  const uint32_t known = 0x58E5C3;
  const std::vector<game::HandsRecord> old =
      game::ShuffleDays(game::OldGeneratorDraws(known), 1, nullptr);
  int positions[156];
  std::vector<uint32_t> found, foundKnown;
  for (uint32_t state = 0; state < (1u << 24); ++state) {
    const int card = OldFirstCard(state, positions);
    for (auto [deck, hits] : {std::pair{&first, &found}, std::pair{&old.front(), &foundKnown}}) {
      if (card != deck->At(1, 1)) continue;
      // The whole hand from the same exchanges.
      int hand[53];
      for (int p = 1; p <= 52; ++p) hand[p] = p;
      for (int i = 0; i < 156; ++i) std::swap(hand[i % 52 + 1], hand[positions[i]]);
      bool same = true;
      for (int p = 1; p <= 52 && same; ++p) same = hand[p] == deck->At(1, p);
      if (same) hits->push_back(state);
    }
  }
  EXPECT_NE(std::find(foundKnown.begin(), foundKnown.end(), known), foundKnown.end());
  EXPECT_TRUE(found.empty()) << found.size() << " states deal the month's first hand";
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
