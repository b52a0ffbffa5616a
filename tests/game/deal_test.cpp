// Dealing a hand from the hands file: the deck, the messages, and damaged files.
#include "game/deal.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/shuffle.h"
#include "platform/errors.h"
#include "tests/support/test_door.h"
#include "vrl_lib/end_of_run.h"

namespace {

using cwtest::TestDoor;

// A hands file of `days` records, laid out by hand: every hand deals 1..52 in order, except
// hand 3 of day 17, which deals 52 down to 1.
std::string HandsFileBytes(int days) {
  // Each day takes 1166 bytes: 53 blocks of 22 bytes, where block q (1 to 52) holds each hand's
  // two-byte code at offset 2*h. Block 0 and the first two bytes of each block stay zero. For
  // example, day 17, hand 3, card 5 lies at 1166*16 + 110 + 6.
  std::string file(1166 * days, '\0');
  auto put = [&](int day, int h, int q, int code) {
    const size_t at = 1166 * (day - 1) + 22 * q + 2 * h;
    // The low byte comes first. Every code is at most 53, so the high byte is always zero here.
    file[at] = static_cast<char>(code & 0xFF);
    file[at + 1] = static_cast<char>(code >> 8);
  };
  for (int day = 1; day <= days; ++day) {
    for (int h = 1; h <= 10; ++h) {
      for (int q = 1; q <= 52; ++q) put(day, h, q, day == 17 && h == 3 ? 53 - q : q);
    }
  }
  return file;
}

// A door playing hand `h` of day `day`, with a trap that notes errors and ends the run.
struct DealDoor : TestDoor {
  DealDoor(int day, int h) {
    clock.Set("06-17-2026", 43200.0);
    t.PlayDay = t.TodayDay = day;
    t.Player.HandsPlayed[day] = static_cast<int16_t>(h);
    // The trap records each error number and ends the run, so a test can check that exactly one
    // error was raised.
    door.hooks.errorTrap = [this](const platform::RunError& e) {
      errors.push_back(e.number());
      throw vrl::EndOfRun(0);
    };
  }
  game::Tournament t;
  game::Hand hand;
  std::vector<int> errors;
};

TEST(DealHand, TakesTheCodesOfTheHandBeingPlayed) {
  DealDoor d(17, 3);
  d.dir.Write("CRTWALLS.HND", HandsFileBytes(30));
  game::DealHand(d.door, d.t, d.hand);
  for (int q = 1; q <= 52; ++q) {
    // Hand 3 of day 17 is stored reversed, so position q expects code 53-q. Deck[1] therefore
    // expects code 52.
    const game::Card want = game::MakeCard(53 - q, 1);
    EXPECT_EQ(d.hand.Deck[q].Suit, want.Suit) << q;
    EXPECT_EQ(d.hand.Deck[q].Value, want.Value) << q;
    EXPECT_EQ(d.hand.Deck[q].Colour, want.Colour) << q;
  }
  EXPECT_EQ(d.hand.Deck[1].Value, 1) << "code 52 is the ace of spades";
  EXPECT_EQ(d.hand.Deck[1].Suit, 6);
  EXPECT_EQ(d.hand.Deck[0].Value, 0) << "entry 0 stays empty";
  EXPECT_EQ(d.door.RetryCount, 0);

  // A second door on hand 2 of the same day must read the ordinary 1 to 52 layout, so the hand
  // number picks the record's column.
  DealDoor other(17, 2);
  other.dir.Write("CRTWALLS.HND", HandsFileBytes(30));
  game::DealHand(other.door, other.t, other.hand);
  EXPECT_EQ(other.hand.Deck[1].Value, 2) << "hand 2 deals code 1, the two of hearts, first";
  EXPECT_EQ(other.hand.Deck[1].Suit, 3);
}

TEST(DealHand, RedSuitsAreBlackOnAMonochromeTerminal) {
  DealDoor d(5, 1);
  // With GraphicsMode 2, every card gets colour 0, red suits included.
  d.door.GraphicsMode = 2;
  d.dir.Write("CRTWALLS.HND", HandsFileBytes(30));
  game::DealHand(d.door, d.t, d.hand);
  for (int q = 1; q <= 52; ++q) EXPECT_EQ(d.hand.Deck[q].Colour, 0) << q;
}

TEST(DealHand, TwoPlayersOnTheSameDayAndHandGetTheSameDeck) {
  // The hands file is shuffled in the first door's directory and copied to the second. The
  // different names show that the deck depends only on the day and the hand.
  DealDoor first(12, 3), second(12, 3);
  first.t.Player.Name = "FIRST PLAYER";
  second.t.Player.Name = "SECOND PLAYER";
  first.clock.Set("05-12-2026", 50000.0);
  game::ShuffleMonth(first.door);
  second.dir.Write("CRTWALLS.HND", first.dir.Read("CRTWALLS.HND"));
  game::DealHand(first.door, first.t, first.hand);
  game::DealHand(second.door, second.t, second.hand);
  for (int q = 1; q <= 52; ++q) {
    EXPECT_EQ(first.hand.Deck[q].Suit, second.hand.Deck[q].Suit) << q;
    EXPECT_EQ(first.hand.Deck[q].Value, second.hand.Deck[q].Value) << q;
  }
}

TEST(DealHand, ShowsShufflingFiveDotsAndDoneForASecondThenBlanksIt) {
  DealDoor d(17, 3);
  d.dir.Write("CRTWALLS.HND", HandsFileBytes(30));
  // The typed key is left waiting, so the full one-second pause is measured.
  d.local.Type("x");  // a key does not cut the second short
  std::string during;
  int dotFg = -1, doneFg = -1, wordFg = -1, wordBg = -1;
  // Row 16 holds eight spaces, then Shuffling in columns 9 to 17, the five dots in 18 to 22, and
  // Done! from column 23.
  d.clock.After(0.5, [&] {
    d.Sent();
    during = d.caller.Row(16);
    wordFg = d.caller.Fg(16, 9);
    wordBg = d.caller.Bg(16, 9);
    dotFg = d.caller.Fg(16, 18);
    doneFg = d.caller.Fg(16, 23);
  });
  game::DealHand(d.door, d.t, d.hand);
  d.Sent();
  EXPECT_EQ(during, std::string(8, ' ') + "Shuffling.....Done!");
  EXPECT_EQ(wordFg, 15);
  EXPECT_EQ(wordBg, 0);
  EXPECT_EQ(dotFg, 5);
  EXPECT_EQ(doneFg, 15);
  EXPECT_DOUBLE_EQ(d.clock.waited(), 1.0);
  EXPECT_EQ(d.caller.Row(16), "") << "the message is blanked";
  EXPECT_EQ(cwtest::ConsoleRow(d.console, 16), "");
}

TEST(DealHand, AHandThatIsNotADeckIsARunTimeErrorForTheTrap) {
  // In the repeated-card case, the damage sets card 5 of day 17, hand 3 (normally 48) to code 1,
  // which card 52 also deals. The short file and the half record end before day 17 is complete,
  // and hands 0 and 11 fall outside 1 to 10.
  const struct {
    const char* what;
    int day, h;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"a repeated card", 17, 3, [](std::string& f) { f[1166 * 16 + 22 * 5 + 6] = 1; }},
      {"a code above 52", 4, 1, [](std::string& f) { f[1166 * 3 + 22 * 52 + 2] = 60; }},
      {"a zero code", 4, 1, [](std::string& f) { f[1166 * 3 + 22 * 9 + 2] = 0; }},
      {"a short file", 17, 3, [](std::string& f) { f.resize(1166 * 10); }},
      {"half a record", 17, 3, [](std::string& f) { f.resize(1166 * 16 + 600); }},
      {"no file", 17, 3, nullptr},
      {"hand 0", 17, 0, [](std::string&) {}},
      {"hand 11", 17, 11, [](std::string&) {}},
  };
  for (const auto& c : cases) {
    DealDoor d(c.day, c.h);
    if (c.damage) {
      std::string file = HandsFileBytes(30);
      c.damage(file);
      d.dir.Write("CRTWALLS.HND", file);
    }
    // Earlier output is drained, so the check below sees only what DealHand sent before the trap.
    d.Sent();
    EXPECT_THROW(game::DealHand(d.door, d.t, d.hand), vrl::EndOfRun) << c.what;
    EXPECT_EQ(d.errors, std::vector<int>{platform::kBadData}) << c.what;
    EXPECT_EQ(d.hand.Deck[1].Value, 0) << c.what << ": nothing dealt";
    EXPECT_EQ(d.Sent(), "") << c.what << ": nothing shown";
    // The missing-file case also checks that a failed read leaves no new hands file behind.
    if (!c.damage) {
      EXPECT_FALSE(d.files.Exists("CRTWALLS.HND")) << "reading creates nothing";
    }
  }
}

}  // namespace
