// The day calendar (states, marks, placement, the choice of a day) and the time warning.
#include "game/calendar.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/tournament.h"
#include "platform/local_terminal.h"
#include "tests/support/library_files.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"
#include "vrl_lib/input.h"

namespace {

// A caller on the 15th of June 2026 (a month of 30 days beginning on a Monday) with days 2
// (used up) and 3 (hands left) opened.
struct CalendarDoor : cwtest::TestDoor {
  // The door, its library and the caller's record.
  CalendarDoor() {
    clock.Set("06-15-2026", 43200);
    tourtest::WriteTokenLibrary(dir);
    cwtest::StartInput(*this);
    // Three hands played on day 2 make it used up, while the single hand played on day 3 leaves it
    // with hands left, as the states test expects.
    player = game::NewPlayerRecord("ANN", 3);
    player.DayOpened[2] = -1;
    player.HandsPlayed[2] = 3;
    player.DayOpened[3] = -1;
    player.HandsPlayed[3] = 1;
  }
  // Types the caller's keys and shows the calendar; returns the day chosen.
  int Choose(const std::string& keys, bool ahead) {
    // The keys are queued before the calendar runs, so MonthCalendar reads them as answers; the
    // screen is read only after Sent.
    line.Type(keys);
    const int day = game::MonthCalendar(door, player, ahead, 3, 15);
    Sent();
    return day;
  }

  game::PlayerRecord player;
};

TEST(FirstWeekday, CountsFromASundayIn1899) {
  const struct {
    int month, year, weekday;
  } cases[] = {{1, 1899, 0}, {1, 1900, 1}, {3, 2000, 3}, {2, 2024, 4}, {10, 2023, 0}, {6, 2026, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(game::FirstWeekday(c.month, c.year), c.weekday) << c.month << "-" << c.year;
  }
}

TEST(CalendarStates, FollowTheCallersRecord) {
  CalendarDoor t;
  t.player.DayOpened[20] = -1;
  // Without days ahead, any day after today is kNotYet even when opened. With days ahead, 16 is
  // kNotOpened and the opened 20 has hands left.
  const game::DayStates closed = game::CalendarStates(t.player, 30, 15, false);
  EXPECT_EQ(closed[1], game::DayState::kNotOpened);
  EXPECT_EQ(closed[2], game::DayState::kUsedUp);
  EXPECT_EQ(closed[3], game::DayState::kHandsLeft);
  EXPECT_EQ(closed[15], game::DayState::kNotOpened);
  EXPECT_EQ(closed[16], game::DayState::kNotYet);
  EXPECT_EQ(closed[20], game::DayState::kNotYet) << "even when opened";
  const game::DayStates open = game::CalendarStates(t.player, 30, 15, true);
  EXPECT_EQ(open[16], game::DayState::kNotOpened);
  EXPECT_EQ(open[20], game::DayState::kHandsLeft);
}

TEST(MonthCalendar, DrawsTheMonthWithItsMarksFromTheWeekdayOfTheFirst) {
  CalendarDoor t;
  // "N" declines the choice, so 0 comes back after the calendar has been drawn.
  EXPECT_EQ(t.Choose("N", false), 0);
  EXPECT_EQ(t.caller.Text(6, 53, 13), "Month Of June");
  EXPECT_EQ(t.caller.Fg(6, 53), 14);
  EXPECT_EQ(t.caller.Text(17, 45, 2), "03");
  EXPECT_EQ(t.caller.Text(10, 50, 23), " 1o  2x  3h  4o  5o  6o");
  // Each day takes four columns and a week runs Sunday to Saturday. Monday the 1st starts at
  // column 50 and Sunday the 7th at column 46 on the next row.
  EXPECT_EQ(t.caller.Text(11, 46, 3), " 7o") << "Sunday starts the next row";
  EXPECT_EQ(t.caller.Text(12, 46, 27), "14o 15o 16u 17u 18u 19u 20u");
  EXPECT_EQ(t.caller.Text(14, 46, 12), "28u 29u 30u ");
  // Days 28 to 30 end on row 14, so row 15 stays empty.
  EXPECT_EQ(t.caller.Row(15), "") << "June has no 31st";
  const struct {
    int row, col, fg, bg;
  } colours[] = {
      {10, 51, 15, 0},  // a day number
      {10, 52, 2, 0},   // "o"
      {10, 56, 12, 0},  // "x"
      {10, 60, 14, 0},  // "h"
      {12, 56, 5, 0},   // "u"
      {12, 50, 0, 7},   // today, black on white
      {12, 52, 2, 0},   // today's mark on black again
  };
  for (const auto& c : colours) {
    EXPECT_EQ(t.caller.Fg(c.row, c.col), c.fg) << c.row << "," << c.col;
    EXPECT_EQ(t.caller.Bg(c.row, c.col), c.bg) << c.row << "," << c.col;
  }
}

struct ChoiceCase {
  const char* name;
  bool ahead;
  const char* keys;
  int day;
};

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, AcceptsOnlyDaysThatMayBeOpened) {
  const ChoiceCase& c = GetParam();
  CalendarDoor t;
  EXPECT_EQ(t.Choose(c.keys, c.ahead), c.day);
  // All typed answers, refused days included, must be read.
  EXPECT_FALSE(t.line.CharsWaiting()) << "every answer was read";
  // The loop starts at day 4 because the fixture has already opened days 2 and 3, and only the
  // accepted day may be opened.
  for (int day = 4; day <= 31; ++day) {
    EXPECT_EQ(t.player.DayOpened[day], day == c.day ? -1 : 0) << day;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, Choice,
    ::testing::Values(ChoiceCase{"No", false, "xN", 0}, ChoiceCase{"Today", false, "Y15\r", 15},
                      ChoiceCase{"AheadRefusedWithoutDaysAhead", false, "Y16\r0\r", 0},
                      ChoiceCase{"UsedUpDayRefused", true, "Y2\r12\r", 12},
                      ChoiceCase{"HandsLeftAccepted", false, "Y3\r", 3},
                      ChoiceCase{"ThirtyFirstRefusedInJune", true, "Y31\r30\r", 30},
                      ChoiceCase{"EnterGivesUp", true, "Y\r", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MonthCalendar, ARefusedDayIsBlankedSaidAndAskedAgain) {
  CalendarDoor t;
  t.line.Type("Y31\r");
  // The check runs while MonthCalendar waits after refusing 31: the answer field is blank again
  // and entry 54 is on row 22. Typing 9 then ends the wait.
  t.clock.After(5, [&] {
    t.Sent();
    EXPECT_EQ(t.caller.Text(21, 72, 2), "  ");
    EXPECT_EQ(t.caller.Text(22, 51, 4), tourtest::Token(54)) << "the caller is told";
    t.line.Type("9\r");
  });
  EXPECT_EQ(game::MonthCalendar(t.door, t.player, true, 3, 15), 9);
}

TEST(MonthCalendar, TheShippedDayQuestionLeavesABlankBeforeTheTypedDay) {
  CalendarDoor t;
  // The library file from the build's data directory replaces the test library, so the shipped day
  // question is the one shown.
  std::filesystem::copy_file(std::filesystem::path(CW_BINARY_DIR) / "data" / "CRTWALLS.SLB",
                             t.dir.path() / "CRTWALLS.SLB",
                             std::filesystem::copy_options::overwrite_existing);
  t.line.Type("Y12\r");
  EXPECT_EQ(game::MonthCalendar(t.door, t.player, true, 3, 15), 12);
  t.Sent();
  const std::string row = t.caller.Row(21);
  EXPECT_EQ(row.substr(70, 3), " 12") << row;
}

TEST(MonthCalendar, ASysopChatDuringTheDayNumberAsksAgain) {
  CalendarDoor t;
  t.line.Type("Y");
  // F7 is pressed locally between "Y" and the digits, and the 12 typed afterwards is still
  // accepted as the day.
  t.clock.After(2, [&] { t.local.Press(platform::scan::kF7); });
  t.clock.After(4, [&] { t.line.Type("12\r"); });
  EXPECT_EQ(game::MonthCalendar(t.door, t.player, true, 3, 15), 12);
}

// ---- Time warning ---------------------------------------------------------------------

TEST(TimeWarning, ShowsTheMinutesLeftAtTheBottomForThreeSecondsBelowFourMinutes) {
  CalendarDoor t;
  // StartInput gives 4 minutes 55 seconds; advancing 60 seconds leaves 3:55, which the warning
  // shows as 3 minutes.
  cwtest::StartInput(t, 5);  // 4 minutes 55 seconds
  t.door.ShowTimeOnRemote = true;
  game::InstallTimeWarning(t.door);
  t.clock.Advance(60);
  std::string during;
  int fgWarning = -1, fgMinutes = -1;
  // The screen is read 2.5 seconds in, while the warning is still up: 50 blanks put it at column
  // 51, and its digit sits 9 columns later at column 60.
  t.clock.After(2.5, [&] {
    t.Sent();
    during = t.caller.Row(23);
    fgWarning = t.caller.Fg(23, 51);
    fgMinutes = t.caller.Fg(23, 60);
  });
  // The key typed at 5 seconds comes after the three-second delay, so GetKey returns it and row 23
  // is blank by then.
  t.clock.After(5, [&] { t.line.Type("k"); });
  vrl::GetKey(t.door, 0);
  t.Sent();
  EXPECT_EQ(during, std::string(50, ' ') + "Warning! 3 Minutes");
  EXPECT_EQ(fgWarning, 12);
  EXPECT_EQ(fgMinutes, 15);
  EXPECT_EQ(t.caller.Row(23), "") << "blanked after the delay";
  EXPECT_EQ(t.door.KeyIn, "k");
  EXPECT_FALSE(t.door.TimeWarningDue);
}

TEST(TimeWarning, RingsTheBellThreeTimesOnTheSysopsScreenInALocalRun) {
  CalendarDoor t;
  t.MakeLocal();
  t.door.TimeWarningDue = true;
  t.door.ShowTimeOnRemote = true;
  t.door.MinutesLeft = 3;
  // The counter is read first so that only the bells from this call are counted.
  const uint64_t before = t.console.bells();
  game::TimeWarning(t.door);
  EXPECT_EQ(t.console.bells() - before, 3u) << "the terminal showing the console rings them";
  EXPECT_EQ(cwtest::ConsoleRow(t.console, 23), "") << "blanked after the delay; no glyph drawn";
}

TEST(TimeWarning, ShowsNothingWithoutTheTimeOnTheScreen) {
  CalendarDoor t;
  t.door.TimeWarningDue = true;
  t.door.ShowTimeOnRemote = false;
  // Earlier output is drained, so the empty Sent below covers this call alone.
  t.Sent();
  game::TimeWarning(t.door);
  EXPECT_FALSE(t.door.TimeWarningDue);
  EXPECT_EQ(t.Sent(), "");
}

}  // namespace
