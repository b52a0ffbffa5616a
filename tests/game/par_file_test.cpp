// The par file: worked out for the days that are over only, kept while it matches the
// hands file, made again when damaged or when the hands file changes, and never by two
// workers at once.
#include <gtest/gtest.h>

#include <optional>

#include "game/par.h"
#include "platform/files.h"
#include "records/records.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"

namespace {

struct ParFile : ::testing::Test {
  ParFile() { dir.Write("CRTWALLS.HND", tourtest::ParHands(31, 2)); }
  game::ParTable Read() const { return game::ReadPar(files, "CRTWALLS"); }
  cwtest::TempDir dir;
  platform::Files files{dir.path()};
};

TEST_F(ParFile, OnlyTheDaysThatAreOverAreWorkedOut) {
  EXPECT_TRUE(game::ParDue(files, "CRTWALLS", 4));
  EXPECT_EQ(game::WorkOutPar(files, "CRTWALLS", 4), 3);
  const game::ParTable par = Read();
  for (int day = 1; day <= 3; ++day) EXPECT_TRUE(par[day].ready) << day;
  EXPECT_FALSE(par[4].ready) << "today's decks are in play";
  EXPECT_EQ(par[1].Sum(10), 70000);
  EXPECT_EQ(par[2].hand[1], 1600);
  EXPECT_EQ(par[2].Sum(2), 8600);
  EXPECT_EQ(dir.Read("CRTWALLS.PAR").size(), game::kParFileSize);
  EXPECT_FALSE(game::ParDue(files, "CRTWALLS", 4));
  EXPECT_EQ(game::WorkOutPar(files, "CRTWALLS", 4), 0) << "nothing left to do";
  EXPECT_FALSE(game::ParDue(files, "CRTWALLS", 1)) << "on the 1st no day is over";
}

// A worker's day whose work is called off (its hands file went away) is never taken for a
// day worked out, and no hand is solved after the call.
TEST_F(ParFile, WorkCalledOffLeavesTheDayNotReady) {
  const std::string hands = dir.Read("CRTWALLS.HND");
  const game::HandsRecord r = game::DecodeHands(std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(hands.data()), game::HandsRecord::kSize));
  int asked = 0;
  const game::ParDay day = game::ParOfDay(r, [&] { return ++asked < 4; });
  EXPECT_FALSE(day.ready);
  EXPECT_EQ(asked, 4);
  EXPECT_TRUE(game::ParOfDay(r, [] { return true; }).ready);
}

TEST_F(ParFile, ADamagedFileIsMadeAgain) {
  ASSERT_EQ(game::WorkOutPar(files, "CRTWALLS", 2), 1);
  const std::string good = dir.Read("CRTWALLS.PAR");
  for (const std::string& bad : {good.substr(0, 100), std::string("XX") + good.substr(2),
                                 good.substr(0, 8 + 32) + "\xFF\xFF" + good.substr(42)}) {
    dir.Write("CRTWALLS.PAR", bad);
    EXPECT_FALSE(Read()[1].ready);
    EXPECT_TRUE(game::ParDue(files, "CRTWALLS", 2));
    EXPECT_EQ(game::WorkOutPar(files, "CRTWALLS", 2), 1);
    EXPECT_EQ(dir.Read("CRTWALLS.PAR"), good);
  }
}

// A hand whose search gave up is stored as not known: its day stays ready, and the sums that
// take it in are not known either.
TEST_F(ParFile, AHandNotKnownKeepsItsDayAndSpoilsItsSums) {
  ASSERT_EQ(game::WorkOutPar(files, "CRTWALLS", 2), 1);
  const std::string good = dir.Read("CRTWALLS.PAR");
  const std::string third = "\xFE\xFF";  // hand 3 of day 1: the mark of a par not known
  dir.Write("CRTWALLS.PAR", good.substr(0, 8 + 32 + 4) + third + good.substr(8 + 32 + 6));
  const game::ParTable par = Read();
  ASSERT_TRUE(par[1].ready);
  EXPECT_EQ(par[1].hand[3], -1);
  EXPECT_EQ(par[1].Sum(2), 14000);
  EXPECT_EQ(par[1].Sum(3), -1);
  EXPECT_EQ(par[1].Sum(10), -1);
  EXPECT_FALSE(game::ParDue(files, "CRTWALLS", 2)) << "a par not known is not worked out again";
}

TEST_F(ParFile, ANewHandsFileLeavesTheParToBeWorkedOutAgain) {
  ASSERT_EQ(game::WorkOutPar(files, "CRTWALLS", 3), 2);
  dir.Write("CRTWALLS.HND", tourtest::ParHands(31, 1));  // the month's new decks: day 1 blocks now
  EXPECT_FALSE(Read()[1].ready);
  EXPECT_FALSE(Read()[2].ready) << "day 2's decks changed too";
  EXPECT_TRUE(game::ParDue(files, "CRTWALLS", 3));
  game::WorkOutPar(files, "CRTWALLS", 3);
  EXPECT_EQ(Read()[1].hand[1], 1600);
  EXPECT_EQ(Read()[2].hand[1], 7000);
}

TEST_F(ParFile, AWorkerHoldingTheLockKeepsAnotherOut) {
  std::optional<platform::RecordFile> lock;
  lock.emplace(files, "CRTWALLS.PLK", 1, platform::RecordFile::Mode::kReadWrite,
               platform::Lock::kExclusive);
  EXPECT_EQ(game::WorkOutPar(files, "CRTWALLS", 3), -1);
  EXPECT_EQ(dir.Read("CRTWALLS.PAR"), "");
  lock.reset();
  EXPECT_EQ(game::WorkOutPar(files, "CRTWALLS", 3), 2);
}

TEST_F(ParFile, NoHandsFileNoPar) {
  std::filesystem::remove(dir.path() / "CRTWALLS.HND");
  EXPECT_FALSE(game::ParDue(files, "CRTWALLS", 3));
  EXPECT_FALSE(Read()[1].ready);
}

}  // namespace
