// Par for the callers, with the real program: a run starts the worker that finds the par of
// the days that are over, the worker writes the par file, and a caller's par screen shows
// it; while the worker has not finished the screen comes at once and says so.

#include <optional>

#include "game/par.h"
#include "platform/files.h"
#include "tests/game/caller_binary.h"
#include "tests/support/tournament_files.h"

namespace {

using boardtest::Code;
using boardtest::Deck;
using callertest::CallerSession;
namespace fs = std::filesystem;

// The twelve court cards first, in the order of their walls: par 7,000.
std::vector<int> CourtsFirst() {
  return Deck({Code(13, 'H'), Code(13, 'D'), Code(13, 'C'), Code(13, 'S'), Code(12, 'H'),
               Code(12, 'D'), Code(12, 'C'), Code(12, 'S'), Code(11, 'H'), Code(11, 'D'),
               Code(11, 'C'), Code(11, 'S')});
}
// Sixteen cards of six to nine, no set of them worth ten: par 1,600.
std::vector<int> BlocksAtOnce() {
  std::vector<int> first;
  for (int v = 6; v <= 9; ++v) {
    for (char s : {'H', 'D', 'C', 'S'}) first.push_back(Code(v, s));
  }
  return Deck(first);
}

class ParScreen : public callertest::CallerBinary {
 protected:
  void SetUp() override {
    if (today < 2) GTEST_SKIP() << "no day of the month is over on the 1st";
    // Every day that is over deals the court cards first; day 1's second hand blocks.
    for (int day = 1; day < today; ++day) {
      for (int h = 1; h <= 10; ++h)
        SetDayHand(day, h, day == 1 && h == 2 ? BlocksAtOnce() : CourtsFirst());
    }
    // Ann Lee dealt two hands on day 1 and scored 3,100; Bo Pike's 9,900 was the day's best.
    game::PlayerRecord ann = tourtest::Player("Ann Lee", 3100);
    ann.HandsPlayed[1] = 2;
    ann.DayScore[1] = game::Currency::Points(3100);
    tourtest::WritePlayers(dir.path(), {ann});
    game::ChampionsRecord c = tourtest::StoredChampions(dir.path());
    c.DayChampName[1] = "Bo Pike";
    c.DayChampScore[1] = game::Currency::Points(9900);
    tourtest::WriteChampions(dir.path(), c);
  }
  // Puts `deck` in hand `h` of `day` of the hands file.
  void SetDayHand(int day, int h, const std::vector<int>& deck) {
    std::string file = dir.Read("CRTWALLS.HND");
    for (int q = 1; q <= 52; ++q) {
      const size_t at = 1166 * static_cast<size_t>(day - 1) + 22 * q + 2 * h;
      file[at] = static_cast<char>(deck[q - 1] & 0xFF);
      file[at + 1] = static_cast<char>(deck[q - 1] >> 8);
    }
    dir.Write("CRTWALLS.HND", file);
  }
  // From the opening screen to the par screen: a hand is dealt and left, the caller asks for
  // the scores and chooses par from the score menu.
  void ToTheParScreen(CallerSession& caller, bool atTheMenu = false) {
    if (atTheMenu) {
      caller.Type("1");
      ASSERT_NO_FATAL_FAILURE(WaitForTheDeal(caller));
    } else {
      ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
    }
    caller.Type("q");
    ASSERT_TRUE(caller.WaitForText(16, "carry on with this one")) << caller.Dump();
    caller.Type("q");
    ASSERT_TRUE(caller.WaitForText(15, "See the scores first?")) << caller.Dump();
    caller.Type("y");
    ASSERT_TRUE(caller.WaitForText(15, "Par of each day over")) << caller.Dump();
    caller.Type("6");
    ASSERT_TRUE(caller.WaitForText(4, "Par You")) << caller.Dump();
  }
  // Waits (blocking, with a generous limit) until yesterday's par is in the par file: the
  // worker goes through the days in order.
  bool WaitForPar() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
      if (game::ReadPar(platform::Files(dir.path()), "CRTWALLS")[today - 1].ready) return true;
      poll(nullptr, 0, 100);
    }
    return false;
  }
};

TEST_F(ParScreen, TheWorkerFindsDayOnesParAndTheCallerSeesIt) {
  {
    // The run starts the worker as soon as the files are up to date, and the main menu
    // comes at once; the worker writes the par file while the door waits for a key.
    CallerSession caller(dir.path(), {}, {"CRTWALLS_PAR=on"});
    ASSERT_TRUE(caller.WaitForText(23, "Press Any Key to continue")) << caller.Dump();
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitForText(5, "Play the board")) << caller.Dump();
    ASSERT_TRUE(WaitForPar()) << "the worker wrote no par for the days over";
    const game::ParTable par = game::ReadPar(platform::Files(dir.path()), "CRTWALLS");
    for (int day = 1; day < today; ++day) ASSERT_TRUE(par[day].ready) << "day " << day;
    EXPECT_EQ(par[1].hand[1], 7000);
    EXPECT_EQ(par[1].hand[2], 1600);
    EXPECT_FALSE(par[today].ready) << "today's decks are still in play";

    ASSERT_NO_FATAL_FAILURE(ToTheParScreen(caller, true));
    // Day 1: Ann's 3,100, par 8,600 of her two hands, Bo's 9,900, par 64,600 of all ten.
    const std::string day1 = "  1   3,100    8,600   9,900  64,600";
    EXPECT_TRUE(caller.WaitFor([&] { return caller.screen.Text(6, 2, 36) == day1; }))
        << caller.Dump();
    if (today > 2) {
      const std::string day2 = "  2       0        -       0  70,000";
      EXPECT_TRUE(caller.WaitFor([&] { return caller.screen.Text(7, 2, 36) == day2; }))
          << caller.Dump();
    }
    EXPECT_EQ(caller.screen.Row(21).find("still being worked out"), std::string::npos);
  }
  EXPECT_TRUE(fs::exists(dir.path() / "CRTWALLS.PAR"));
}

TEST_F(ParScreen, WhileTheParIsNotReadyTheScreenComesAtOnceAndSaysSo) {
  // Another worker holds the par lock: this run's worker gives up, and nobody waits.
  std::optional<platform::RecordFile> lock;
  lock.emplace(platform::Files(dir.path()), "CRTWALLS.PLK", 1,
               platform::RecordFile::Mode::kReadWrite, platform::Lock::kExclusive);
  {
    CallerSession caller(dir.path(), {}, {"CRTWALLS_PAR=on"});
    ASSERT_NO_FATAL_FAILURE(ToTheParScreen(caller));
    ASSERT_TRUE(caller.WaitForText(21, "still being worked out")) << caller.Dump();
    EXPECT_EQ(caller.screen.Text(6, 2, 36), "  1   3,100      ...   9,900     ...")
        << caller.Dump();
  }
  EXPECT_FALSE(fs::exists(dir.path() / "CRTWALLS.PAR"));
  lock.reset();
}

}  // namespace
