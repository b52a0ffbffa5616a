/*
 * Gives the clock interface two implementations. The system clock reads local time through
 * clock_gettime and localtime_r, and blocks in poll. The virtual clock keeps its own date parts,
 * seconds since midnight (seconds_) and an absolute virtual time (elapsed_). Its events sit in a
 * multimap keyed by that absolute time, and they run only as Advance or Wait move elapsed_
 * forward, with seconds_ rolling the date at each midnight. TimeText formats whatever Now()
 * returns, so both clocks share it.
 */
#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

constexpr double kDaySeconds = 86400.0;

// Formats a date as "mm-dd-yyyy".
std::string DateText(int year, int month, int day) {
  char text[16];
  // Each field is cut to its width with %, so the ten-character text fits the 16-byte buffer.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", month % 100, day % 100, year % 10000);
  return text;
}

// True in a Gregorian leap year.
bool LeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days in `month` (1-12) of `year`.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && LeapYear(year)) return 29;
  // Expects month 1-12, which ParseDate checks and RollMidnight keeps.
  return kDays[month - 1];
}

// Reads "mm-dd-yyyy" into its parts; throws std::invalid_argument for anything else.
void ParseDate(const std::string& date, int& year, int& month, int& day) {
  int y = 0, m = 0, d = 0;
  char dash1 = 0, dash2 = 0;
  int used = 0;
  // used must be 10 as well as the size, so nothing may follow the year. The day is checked
  // against its month, so 02-29-2025 is rejected because 2025 is no leap year.
  if (date.size() != 10 ||
      std::sscanf(date.c_str(), "%2d%c%2d%c%4d%n", &m, &dash1, &d, &dash2, &y, &used) != 5 ||
      used != 10 || dash1 != '-' || dash2 != '-' || m < 1 || m > 12 || y < 1 || d < 1 ||
      d > DaysInMonth(y, m)) {
    throw std::invalid_argument("not a date mm-dd-yyyy: " + date);
  }
  year = y;
  month = m;
  day = d;
}

// Milliseconds for poll(2): rounded up so a wait never ends just short of its time.
int PollMillis(double seconds) {
  if (!(seconds > 0)) return 0;  // also NaN
  // Rounding up means 0.0012 s becomes 1.2 ms and then 2 ms, never 1.
  const double ms = std::ceil(seconds * 1000.0);
  // Clamped before the cast so a huge wait cannot overflow int.
  if (ms >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(ms);
}

}  // namespace

std::string Clock::TimeText() {
  double now = Now();
  // Negative or NaN times read as midnight.
  if (!(now >= 0)) now = 0;
  // Capped at 86399 so the text never shows 24:00:00; for example 45296.7 gives 12:34:56.
  const int whole = now >= 86399 ? 86399 : static_cast<int>(now);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", whole / 3600 % 24, whole / 60 % 60,
                whole % 60);
  return text;
}

// ---- SystemClock ----------------------------------------------------------------------

std::string SystemClock::Date() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return DateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

double SystemClock::Now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  localtime_r(&ts.tv_sec, &local);
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in the day
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + second + ts.tv_nsec / 1e9;
}

double SystemClock::Monotonic() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void SystemClock::Wait(std::span<const int> fds, double seconds) {
  // No write descriptors, so only readability or the timeout ends the wait.
  WaitIo(fds, {}, seconds);
}

void SystemClock::WaitIo(std::span<const int> readFds, std::span<const int> writeFds,
                         double seconds) {
  std::vector<pollfd> watched;
  watched.reserve(readFds.size() + writeFds.size());
  for (int fd : readFds) {
    if (fd >= 0) watched.push_back(pollfd{fd, POLLIN, 0});
  }
  for (int fd : writeFds) {
    if (fd >= 0) watched.push_back(pollfd{fd, POLLOUT, 0});
  }
  // A signal (EINTR) or a ready descriptor ends the wait early; the caller looks again.
  (void)poll(watched.data(), watched.size(), PollMillis(seconds));
}

// ---- VirtualClock ---------------------------------------------------------------------

VirtualClock::VirtualClock(const std::string& date, double seconds) {
  // A malformed date throws std::invalid_argument out of the constructor.
  Set(date, seconds);
}

std::string VirtualClock::Date() {
  return DateText(year_, month_, day_);
}

void VirtualClock::Set(const std::string& date, double seconds) {
  ParseDate(date, year_, month_, day_);
  // Seconds past a whole day roll the date forward. For example, 02-28-2024 with 90000 s becomes
  // 02-29-2024 at 3600 s.
  seconds_ = seconds < 0 ? 0 : seconds;
  RollMidnight();
}

void VirtualClock::RollMidnight() {
  while (seconds_ >= kDaySeconds) {
    seconds_ -= kDaySeconds;
    if (++day_ > DaysInMonth(year_, month_)) {
      day_ = 1;
      if (++month_ > 12) {
        month_ = 1;
        ++year_;
      }
    }
  }
}

void VirtualClock::MoveTo(double when) {
  // Time never goes back. seconds_ and elapsed_ move by the same amount here, while Set changes
  // seconds_ alone.
  if (when <= elapsed_) return;
  seconds_ += when - elapsed_;
  elapsed_ = when;
  RollMidnight();
}

bool VirtualClock::RunDueEvents() {
  bool ran = false;
  // Each event is taken out before it runs, so it may schedule further events.
  while (!events_.empty() && events_.begin()->first <= elapsed_) {
    // An event added with delay 0 while this one runs is due at once and runs in this same loop.
    auto node = events_.extract(events_.begin());
    node.mapped()();
    ran = true;
  }
  return ran;
}

void VirtualClock::Advance(double seconds) {
  // The target is fixed first, so an event scheduled during the advance still runs if it falls
  // before the target.
  const double target = elapsed_ + (seconds > 0 ? seconds : 0);
  RunDueEvents();
  // Moves to each event's time in turn, so every event sees Now() and Monotonic() at its own time.
  while (!events_.empty() && events_.begin()->first <= target) {
    MoveTo(events_.begin()->first);
    RunDueEvents();
  }
  MoveTo(target);
}

void VirtualClock::Wait(std::span<const int> /*fds*/, double seconds) {
  const double start = elapsed_;
  const double target = start + (seconds > 0 ? seconds : 0);
  // An event that is already due ends the wait with no time passing. Otherwise the wait stops at
  // the earliest event inside the wait, or else at the full target.
  if (!RunDueEvents()) {
    if (!events_.empty() && events_.begin()->first <= target) {
      MoveTo(events_.begin()->first);
      RunDueEvents();
    } else {
      MoveTo(target);
    }
  }
  waited_ += elapsed_ - start;
}

void VirtualClock::After(double delay, std::function<void()> fn) {
  // A negative delay places the event in the past, so the next Wait or Advance runs it.
  events_.emplace(elapsed_ + delay, std::move(fn));
}

}  // namespace platform
