// The clock seam: the virtual clock's waits, events and midnight, and the system clock.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::VirtualClock;

// With nothing queued, each wait runs its whole timeout: Now goes 1000 → 1002.5 → 1003, and
// waited() adds up 2.5 + 0.5 = 3.
TEST(VirtualClock, WaitWithoutEventsLetsTheWholeTimePass) {
  VirtualClock clock("06-15-2026", 1000);
  clock.Wait({}, 2.5);
  clock.Wait({}, 0.5);
  EXPECT_DOUBLE_EQ(clock.Now(), 1003);
  EXPECT_DOUBLE_EQ(clock.waited(), 3);
}

TEST(VirtualClock, TheMonotonicTimeMovesWithWaitsAndNeverWithTheTimeOfDay) {
  // Starting one second before midnight, a 2 s wait wraps the time of day to 1 on the next date,
  // yet Monotonic still rises by exactly 2.
  VirtualClock clock("06-15-2026", 86399);
  const double start = clock.Monotonic();
  clock.Wait({}, 2);  // across midnight
  EXPECT_DOUBLE_EQ(clock.Monotonic() - start, 2);
  // Set moves the date and time of day either way without touching the monotonic time, which only
  // Wait and Advance move.
  clock.Set("06-16-2026", 1);  // set by hand, back and forward
  clock.Set("06-15-2026", 0);
  clock.Set("06-20-2026", 0);
  EXPECT_DOUBLE_EQ(clock.Monotonic() - start, 2);
  // Advance moves the monotonic time just as a wait does: 2 + 3 = 5 since the start.
  clock.Advance(3);
  EXPECT_DOUBLE_EQ(clock.Monotonic() - start, 5);
}

// Real time passes here; the lower bound of 0.015 sits below the requested 0.02 wait.
TEST(SystemClock, TheMonotonicTimeNeverGoesBack) {
  platform::SystemClock clock;
  const double first = clock.Monotonic();
  clock.Wait({}, 0.02);
  const double second = clock.Monotonic();
  EXPECT_GE(second - first, 0.015);
}

// The pipe already holds a byte, yet the virtual wait still runs its full 4 s: the virtual clock
// does not look at the watched descriptors.
TEST(VirtualClock, DescriptorsDoNotEndAVirtualWait) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  VirtualClock clock("06-15-2026", 0);
  const int watched[] = {fds[0], -1};
  clock.Wait(watched, 4);
  EXPECT_DOUBLE_EQ(clock.Now(), 4);
  close(fds[0]);
  close(fds[1]);
}

// The event is due at 100 + 1.25 = 101.25, so the 10 s wait stops there and only 1.25 s counts as
// waited.
TEST(VirtualClock, AnEventEndsTheWaitAtItsOwnTime) {
  VirtualClock clock("06-15-2026", 100);
  bool ran = false;
  clock.After(1.25, [&] {
    ran = true;
    EXPECT_DOUBLE_EQ(clock.Now(), 101.25) << "the event sees its own time";
  });
  clock.Wait({}, 10);
  EXPECT_TRUE(ran);
  EXPECT_DOUBLE_EQ(clock.Now(), 101.25);
  EXPECT_DOUBLE_EQ(clock.waited(), 1.25);
  // The queue is empty now, so this wait runs its full 10 s, 101.25 + 10 = 111.25, and the event's
  // own check does not run a second time.
  clock.Wait({}, 10);
  EXPECT_DOUBLE_EQ(clock.Now(), 111.25) << "an event runs once";
}

// Due at 3: the waits ending at 1 and 2 leave it queued; the third ends at exactly 3, and an event
// due at the very end of a wait still runs.
TEST(VirtualClock, AnEventBeyondTheTimeoutWaitsForLaterWaits) {
  VirtualClock clock("06-15-2026", 0);
  int runs = 0;
  clock.After(3, [&] { ++runs; });
  clock.Wait({}, 1);
  clock.Wait({}, 1);
  EXPECT_EQ(runs, 0);
  clock.Wait({}, 1);
  EXPECT_EQ(runs, 1) << "due exactly at the end of the wait";
  EXPECT_DOUBLE_EQ(clock.Now(), 3);
}

// Scheduled as b@2, a@1, c@2: the first wait stops at 1 and runs a alone; the second stops at 2
// and runs b and c there in the order After was called, leaving Now at 2 rather than 5.
TEST(VirtualClock, EventsAtOneMomentAllRunInTheOrderScheduled) {
  VirtualClock clock("06-15-2026", 0);
  std::string order;
  clock.After(2, [&] { order += "b"; });
  clock.After(1, [&] { order += "a"; });
  clock.After(2, [&] { order += "c"; });
  clock.Wait({}, 5);
  EXPECT_EQ(order, "a");
  clock.Wait({}, 5);
  EXPECT_EQ(order, "abc");
  EXPECT_DOUBLE_EQ(clock.Now(), 2);
}

// Negative and zero delays are due at once, but they run only inside a wait, and that wait then
// returns without time passing.
TEST(VirtualClock, AnEventAlreadyDueRunsAtTheNextWaitWithoutTimePassing) {
  VirtualClock clock("06-15-2026", 50);
  int runs = 0;
  clock.After(-5, [&] { ++runs; });
  clock.After(0, [&] { ++runs; });
  EXPECT_EQ(runs, 0) << "nothing runs before the program waits";
  clock.Wait({}, 1);
  EXPECT_EQ(runs, 2);
  EXPECT_DOUBLE_EQ(clock.Now(), 50);
  EXPECT_DOUBLE_EQ(clock.waited(), 0);
}

// Advance walks the queue by due time: the event at 1 queues another for 1 + 0.5 = 1.5, which
// still runs before the one at 3, while the one at 20 stays queued past 10.
TEST(VirtualClock, AdvanceRunsEveryEventAtItsTimeIncludingOnesScheduledOnTheWay) {
  VirtualClock clock("06-15-2026", 0);
  std::vector<double> seen;
  clock.After(1, [&] {
    seen.push_back(clock.Now());
    clock.After(0.5, [&] { seen.push_back(clock.Now()); });
  });
  clock.After(3, [&] { seen.push_back(clock.Now()); });
  clock.After(20, [&] { seen.push_back(clock.Now()); });
  clock.Advance(10);
  EXPECT_EQ(seen, (std::vector<double>{1, 1.5, 3}));
  EXPECT_DOUBLE_EQ(clock.Now(), 10);
  EXPECT_DOUBLE_EQ(clock.waited(), 0) << "only waits count as waited";
}

// From 86399 the events fall at 86399.5, shown as 23:59:59 because TimeText drops the fraction,
// and at 86401, which is 00:00:01 on the next date; they run by due time, not by the order
// scheduled.
TEST(VirtualClock, EventsKeepTheirOrderAcrossMidnight) {
  VirtualClock clock("06-15-2026", 86399);
  std::vector<std::string> seen;
  clock.After(2, [&] { seen.push_back(clock.Date() + " " + clock.TimeText()); });
  clock.After(0.5, [&] { seen.push_back(clock.Date() + " " + clock.TimeText()); });
  clock.Advance(5);
  EXPECT_EQ(seen, (std::vector<std::string>{"06-15-2026 23:59:59", "06-16-2026 00:00:01"}));
}

// One rollover case: the start date and seconds since midnight, how far to advance, and the date
// and time of day expected afterwards.
struct MidnightCase {
  const char* start;
  double seconds;
  double advance;
  const char* date;
  double now;
};

class Midnight : public testing::TestWithParam<MidnightCase> {};

// Example: 86000 + 500 = 86500 is 100 past the 86400 of a day, so the date moves on by one and Now
// is 100.
TEST_P(Midnight, DateRollsWithMonthLengthsAndLeapYears) {
  const MidnightCase& c = GetParam();
  VirtualClock clock(c.start, c.seconds);
  clock.Advance(c.advance);
  EXPECT_EQ(clock.Date(), c.date);
  EXPECT_DOUBLE_EQ(clock.Now(), c.now);
}

// 2028 and 2000 get a February 29 while 2100 does not; the last case advances three whole days
// from December 30 into the next year and keeps 3600; the second stays short of midnight at
// 86399.75.
INSTANTIATE_TEST_SUITE_P(
    Days, Midnight,
    testing::Values(MidnightCase{"06-15-2026", 86399, 1, "06-16-2026", 0},
                    MidnightCase{"06-15-2026", 86399.5, 0.25, "06-15-2026", 86399.75},
                    MidnightCase{"04-30-2026", 86000, 500, "05-01-2026", 100},
                    MidnightCase{"01-31-2026", 86000, 500, "02-01-2026", 100},
                    MidnightCase{"02-28-2026", 86000, 500, "03-01-2026", 100},
                    MidnightCase{"02-28-2028", 86000, 500, "02-29-2028", 100},
                    MidnightCase{"02-29-2028", 86000, 500, "03-01-2028", 100},
                    MidnightCase{"02-28-2100", 86000, 500, "03-01-2100", 100},
                    MidnightCase{"02-28-2000", 86000, 500, "02-29-2000", 100},
                    MidnightCase{"12-31-2026", 86000, 500, "01-01-2027", 100},
                    MidnightCase{"12-30-2026", 3600, 3 * 86400.0, "01-02-2027", 3600}));

// 86399.5 + 1 = 86400.5, so the wait ends 0.5 s into January 1 and the year rolls too.
TEST(VirtualClock, WaitAcrossMidnightRollsTheDate) {
  VirtualClock clock("12-31-2026", 86399.5);
  clock.Wait({}, 1);
  EXPECT_EQ(clock.Date(), "01-01-2027");
  EXPECT_DOUBLE_EQ(clock.Now(), 0.5);
}

// The event stays due 10 s after it was queued, whatever Set does to the time of day: the wait
// ends at 86395 + 10 = 86405, which is 5 s into March 1.
TEST(VirtualClock, SetMovesTheTimeOfDayButNotTheEvents) {
  VirtualClock clock("06-15-2026", 100);
  bool ran = false;
  clock.After(10, [&] { ran = true; });
  clock.Set("02-29-2028", 86395);
  EXPECT_EQ(clock.Date(), "02-29-2028");
  clock.Wait({}, 60);
  EXPECT_TRUE(ran);
  EXPECT_EQ(clock.Date(), "03-01-2028");
  EXPECT_DOUBLE_EQ(clock.Now(), 5);
}

// Only an exact MM-DD-YYYY with two-digit fields and a real calendar day is taken: year first,
// month 13 or 00, February 29 of 2026, June 31, a one-digit month, slashes and a trailing blank
// all throw.
TEST(VirtualClock, RefusesWhatIsNotADate) {
  for (const char* bad : {"2026-06-15", "13-01-2026", "02-29-2026", "06-31-2026", "6-15-2026",
                          "06/15/2026", "00-10-2026", "06-15-2026 "}) {
    EXPECT_THROW(VirtualClock(bad, 0), std::invalid_argument) << bad;
  }
}

// TimeText truncates the seconds rather than rounding: 59.999 stays 00:00:59, 3661.5 is 1 h 1 min
// 1.5 s so 01:01:01, and 86399.99 stays 23:59:59.
TEST(Clock, TimeTextShowsWholeSeconds) {
  const std::pair<double, const char*> cases[] = {
      {0, "00:00:00"},     {59.999, "00:00:59"},   {3661.5, "01:01:01"},
      {43200, "12:00:00"}, {86399.99, "23:59:59"},
  };
  for (const auto& [seconds, text] : cases) {
    VirtualClock clock("06-15-2026", seconds);
    EXPECT_EQ(clock.TimeText(), text) << seconds;
  }
}

// The system clock gives the same forms as the virtual one: MM-DD-YYYY and a time of day in [0,
// 86400).
TEST(SystemClock, GivesTheDateAndTimeOfDayInTheirForms) {
  platform::SystemClock clock;
  EXPECT_TRUE(std::regex_match(clock.Date(), std::regex(R"(\d\d-\d\d-\d\d\d\d)"))) << clock.Date();
  const double now = clock.Now();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, 86400);
  EXPECT_TRUE(std::regex_match(clock.TimeText(), std::regex(R"(\d\d:\d\d:\d\d)")));
}

// A wait on the system clock returns as soon as any watched descriptor is readable, and a -1 entry
// sits beside the real one in the list.
TEST(SystemClock, WaitEndsWhenADescriptorIsReadable) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  platform::SystemClock clock;
  const int watched[] = {-1, fds[0]};
  clock.Wait(watched, 60);  // returns at once: the byte is there (a fault would hang here)
  char c = 0;
  // The wait leaves the byte unread: it is still there for read to take.
  EXPECT_EQ(read(fds[0], &c, 1), 1);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
