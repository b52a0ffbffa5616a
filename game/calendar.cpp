#include "game/calendar.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace game {

namespace {

// Days before the first of each month in a common year, by month 1-12.
constexpr std::array<int, 13> kDaysBefore = {0,   0,   31,  59,  90,  120, 151,
                                             181, 212, 243, 273, 304, 334};

// The column of "Month Of " and the month's name, which centres it over the calendar.
int MonthTitleColumn(int month) {
  switch (month) {
    case 3:
    case 4:
    case 8:
      return 52;
    case 9:
      return 50;
    case 5:
    case 6:
    case 7:
      return 53;
    default:
      return 51;
  }
}

// The mark of a day state and its colour.
struct Mark {
  const char* text;
  int fg;
};

// The mark shown beside a day number.
Mark MarkOf(DayState state) {
  switch (state) {
    case DayState::kUsedUp:
      return {"x", 12};
    case DayState::kHandsLeft:
      return {"h", 14};
    case DayState::kNotYet:
      return {"u", 5};
    default:
      return {"o", 2};
  }
}

// A day number as the calendar shows it: one leading blank below 10.
std::string DayText(int day) {
  return (day < 10 ? " " : "") + std::to_string(day);
}

// Shows `text` at (row, col) in these colours.
void SayAt(vrl::Door& d, int row, int col, int fg, int bg, const std::string& text) {
  d.OutLine = text;
  vrl::PrintAt(d, row, col, fg, bg, 0);
}

// Shows `text` at the cursor in foreground `fg`.
void Say(vrl::Door& d, int fg, const std::string& text) {
  d.OutLine = text;
  vrl::PrintColor(d, fg, -1);
}

// Blanks the question rows of the calendar on a black background.
void ClearQuestion(vrl::Door& d) {
  d.OutLine.clear();
  vrl::PrintColor(d, -1, 0);
  vrl::ClearLine(d, 21, 51, 22);
}

// Draws the days of the month with their marks, today black on white.
void DrawDays(vrl::Door& d, const DayStates& states, int days, int today, int weekday) {
  int row = 10;
  int col = 46 + 4 * weekday;
  for (int day = 1; day <= days; ++day) {
    if (day == today) {
      SayAt(d, row, col, 0, 7, DayText(day));
      d.OutLine.clear();
      vrl::PrintColor(d, -1, 0);
    } else {
      SayAt(d, row, col, 15, 0, DayText(day));
    }
    const Mark mark = MarkOf(states[day]);
    Say(d, mark.fg, mark.text);
    col += 4;
    if (col > 70) {
      col = 46;
      ++row;
    }
  }
}

}  // namespace

DayStates CalendarStates(const PlayerRecord& player, int days, int today, bool aheadAllowed) {
  DayStates states{};
  states.fill(DayState::kNotOpened);
  for (int day = 1; day <= days && day < kDaySlots; ++day) {
    DayState state = player.DayOpened[day] != 0 ? DayState::kUsedUp : DayState::kNotOpened;
    if (player.DayOpened[day] != 0 && player.HandsPlayed[day] < player.HandsAllowed[day]) {
      state = DayState::kHandsLeft;
    }
    if (day > today && !aheadAllowed) state = DayState::kNotYet;
    states[day] = state;
  }
  return states;
}

int FirstWeekday(int month, int year) {
  long days = 0;
  for (int y = 1899; y < year; ++y) days += vrl::IsLeapYear(y) ? 2 : 1;
  const int m = month >= 1 && month <= 12 ? month : 1;
  days += kDaysBefore[m];
  if (vrl::IsLeapYear(year) && m > 2) ++days;
  return static_cast<int>(days % 7);
}

int MonthCalendar(vrl::Door& d, PlayerRecord& player, bool aheadAllowed, int limitShown,
                  int today) {
  const vrl::DateParts now = vrl::Today(d);
  const int days = vrl::DaysInMonth(d);
  const DayStates states = CalendarStates(player, days, today, aheadAllowed);

  d.OutLine.clear();
  vrl::PrintColor(d, -1, 0);
  vrl::ClearLine(d, 4, 37, 23);
  vrl::ShowScreen(d, slb::kCalendarFrame, false);
  SayAt(d, 6, MonthTitleColumn(now.month), 14, 0, "Month Of " + vrl::MonthName(d, 0));
  SayAt(d, 17, 45, 14, 0, (limitShown < 10 ? "0" : "") + std::to_string(limitShown));
  DrawDays(d, states, days, today, FirstWeekday(now.month, now.year));

  vrl::ShowScreen(d, slb::kOpenDayQuestion, false);
  std::string answer;
  do {
    vrl::GetKey(d, 2);
    answer = vrl::FoldUpper(d.KeyIn);
  } while (answer != "Y" && answer != "N");
  ClearQuestion(d);
  if (answer == "N") return 0;

  vrl::ShowScreen(d, slb::kAskCalendarDay, false);
  const int lastAllowed = aheadAllowed ? days : std::min(today, days);
  for (;;) {
    d.OutLine.clear();
    int col = 72;
    vrl::GetInput(d, 21, col, 14, 0, 2, 3, 1);
    // A sysop's chat during the question leaves it unanswered: it is asked again.
    if (d.KeyIn == "END_CHAT") continue;
    const int day = std::atoi(d.KeyIn.c_str());
    if (day == 0) return 0;
    if (day > lastAllowed || states[day] == DayState::kUsedUp) {
      SayAt(d, 21, 72, -1, -1, "  ");
      vrl::ShowScreen(d, slb::kDayRefused, false);  // the caller learns why it is asked again
      continue;
    }
    player.DayOpened[day] = -1;
    return day;
  }
}

void TimeWarning(vrl::Door& d) {
  d.TimeWarningDue = false;
  if (!d.ShowTimeOnRemote) return;
  SayAt(d, 23, 51, 12, 0, "Warning! ");
  Say(d, -1, "\x07");
  Say(d, 15, std::to_string(d.MinutesLeft));
  Say(d, -1, "\x07");
  Say(d, 12, " Minutes");
  Say(d, -1, "\x07");
  vrl::TimeDelay(d, 3, true);
  SayAt(d, 23, 51, -1, 0, std::string(19, ' '));
}

void InstallTimeWarning(vrl::Door& d) {
  d.hooks.timeWarning = [&d] { TimeWarning(d); };
}

}  // namespace game
