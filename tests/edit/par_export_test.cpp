// The par export: every hand of every day that is over, from the par file where it is
// worked out and found on the spot where it is not; never a day still in play.
#include "edit/par_export.h"

#include <gtest/gtest.h>

#include "records/par_file.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"

namespace {

TEST(ParExport, ListsEveryHandOfTheDaysThatAreOver) {
  cwtest::TempDir dir;
  dir.Write("CRTWALLS.HND", tourtest::ParHands(31, 2));
  const platform::Files files(dir.path());
  ASSERT_EQ(game::WorkOutPar(files, "CRTWALLS", 2), 1);  // day 1 is in the par file
  const std::string parFile = dir.Read("CRTWALLS.PAR");

  const edit::Table table = edit::ParExport(files, 3);
  std::string expected = "day,hand,par\r\n";
  for (int day = 1; day <= 2; ++day) {
    for (int h = 1; h <= 10; ++h) {
      expected += std::to_string(day) + "," + std::to_string(h) + "," +
                  (day == 2 && h == 1 ? "1600" : "7000") + "\r\n";
    }
  }
  EXPECT_EQ(edit::WriteCsv(table), expected);
  EXPECT_EQ(dir.Read("CRTWALLS.PAR"), parFile) << "the export writes nothing";
  EXPECT_EQ(edit::WriteJson(edit::ParExport(files, 2)).substr(0, 40),
            "[\n  {\"day\": 1, \"hand\": 1, \"par\": 7000},\n");
  EXPECT_EQ(edit::ParExport(files, 1).rows.size(), 0u) << "on the 1st no day is over";
}

TEST(ParExport, WithoutAHandsFileThereIsNothingToList) {
  cwtest::TempDir dir;
  EXPECT_EQ(edit::WriteCsv(edit::ParExport(platform::Files(dir.path()), 20)), "day,hand,par\r\n");
}

}  // namespace
