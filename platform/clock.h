// The clock seam: date text, seconds since midnight and the one blocking wait.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>

namespace platform {

// Where the door reads the time of day and where it blocks while idle.
class Clock {
 public:
  virtual ~Clock() = default;
  // Today's date as "mm-dd-yyyy", local time.
  virtual std::string Date() = 0;
  // Seconds since local midnight, with a fraction.
  virtual double Now() = 0;
  // Seconds on a clock that never steps (CLOCK_MONOTONIC): what has passed is measured
  // here, so a time of day set back or forward neither stretches nor cuts a wait.
  virtual double Monotonic() = 0;
  // Blocks until one of `fds` is readable or `seconds` have passed; never spins.
  // Descriptors below 0 are ignored; a signal may end the wait early.
  virtual void Wait(std::span<const int> fds, double seconds) = 0;
  // As Wait, and also ends when one of `writeFds` can take more bytes. A clock that watches
  // no descriptors (a test's) waits as Wait does.
  virtual void WaitIo(std::span<const int> readFds, std::span<const int> writeFds, double seconds) {
    (void)writeFds;
    Wait(readFds, seconds);
  }

  // The time of day as "hh:mm:ss".
  std::string TimeText();
};

// The machine's own clock; Wait is poll(2).
class SystemClock : public Clock {
 public:
  std::string Date() override;
  double Now() override;
  double Monotonic() override;
  void Wait(std::span<const int> fds, double seconds) override;
  void WaitIo(std::span<const int> readFds, std::span<const int> writeFds, double seconds) override;
};

// A clock for tests: time moves only when the program waits or the test moves it.
// Events scheduled with After() run when the virtual time reaches them, ending a wait early;
// an event already due runs at the next Wait() or Advance() without time passing.
class VirtualClock : public Clock {
 public:
  // Starts at `date` ("mm-dd-yyyy") and `seconds` after midnight.
  explicit VirtualClock(const std::string& date = "06-15-2026", double seconds = 12 * 3600.0);

  std::string Date() override;
  double Now() override { return seconds_; }
  // Moves only as virtual time passes (waits, Advance); Set() steps the time of day alone.
  double Monotonic() override { return elapsed_; }
  void Wait(std::span<const int> fds, double seconds) override;

  // Sets the date and time of day, as a clock stepped by hand: the monotonic time stays.
  void Set(const std::string& date, double seconds);
  // Moves time forward, running the events that fall due, rolling the date past midnight.
  void Advance(double seconds);
  // Runs `fn` once the virtual time has moved `delay` seconds past the present.
  void After(double delay, std::function<void()> fn);
  // Total virtual seconds that Wait() has let pass.
  double waited() const { return waited_; }

 private:
  // Starts the next day for every whole day in seconds_, with month lengths and leap years.
  void RollMidnight();
  // Moves the absolute virtual time forward to `when` (never back).
  void MoveTo(double when);
  // Runs every event due at the present time; true when one ran.
  bool RunDueEvents();

  int year_ = 2026, month_ = 6, day_ = 15;
  double seconds_ = 0;
  double elapsed_ = 0;  // absolute virtual time, for ordering events across midnight
  double waited_ = 0;
  std::multimap<double, std::function<void()>> events_;
};

}  // namespace platform
