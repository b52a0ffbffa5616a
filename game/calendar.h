// Two small screens over the board: the day calendar, from which a caller opens a missed
// day or a day ahead, and the warning that the caller's time is nearly up.
#pragma once

#include <array>

#include "records/records.h"
#include "vrl_lib/door.h"

namespace game {

namespace slb {
inline constexpr int kCalendarFrame = 30;    // the calendar's frame and texts, right half
inline constexpr int kOpenDayQuestion = 31;  // whether to open a day (Y/N)
inline constexpr int kAskCalendarDay = 32;   // the number of the day to open
inline constexpr int kDayRefused = 54;       // the day typed cannot be opened
}  // namespace slb

// The state of a day on the calendar.
enum class DayState : int {
  kNotOpened = 0,
  kUsedUp = -1,    // opened and every hand dealt
  kHandsLeft = 2,  // opened with hands left
  kNotYet = 1,     // after today while days ahead may not be chosen
};

// Day states indexed by day of month (element 0 unused), for days 1..days.
using DayStates = std::array<DayState, kDaySlots>;

// The states of days 1..days from the caller's record.
DayStates CalendarStates(const PlayerRecord& player, int days, int today, bool aheadAllowed);

// The weekday of the first of a month, 0 for Sunday.
int FirstWeekday(int month, int year);

// Shows the calendar of the current month on the right half of the board screen and lets
// the caller open a day: the chosen day (its DayOpened set in the record in memory), or 0
// when none was chosen. Days after today may be chosen only with aheadAllowed; a day whose
// hands are all dealt never. limitShown is only displayed.
int MonthCalendar(vrl::Door& d, PlayerRecord& player, bool aheadAllowed, int limitShown, int today);

// Warns the caller at the bottom row for three seconds that fewer than 4 minutes are left,
// while the board screen shows the time (ShowTimeOnRemote).
void TimeWarning(vrl::Door& d);

// Makes TimeWarning the warning the key input shows.
void InstallTimeWarning(vrl::Door& d);

}  // namespace game
