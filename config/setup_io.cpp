/*
 * Implements the configuration program's key and timed waits, its screen-library display and its
 * cell-level drawing on top of the console, terminal, clock and files that SetupIo holds. Both
 * waits call terminal.Present before blocking, so whatever was drawn into the console becomes
 * visible. SavedArea copies cells row by row, and Restore puts them back in that same order.
 */
#include "config/setup_io.h"

#include "config/setup_screen.h"
#include "config/shipped_files.h"
#include "platform/errors.h"
#include "platform/terminal_gone.h"

namespace setup {

namespace {

constexpr double kTicksPerSecond = 18.2065;  // the PC timer's rate
constexpr double kSecondsPerDay = 86400.0;
constexpr double kLongestWait = 1.0;   // a key wait looks again at least once a second
constexpr double kClockGrain = 0.001;  // a timed wait this close to its end is over

}  // namespace

std::string SetupIo::WaitKey() {
  for (;;) {
    // An empty string means no key is waiting. The loop then checks the terminal, presents the
    // screen and waits on the terminal's descriptor for at most a second before looking again.
    std::string key = terminal.ReadKey();
    if (!key.empty()) return key;
    const int fd = terminal.PollFd();
    // A terminal closed under the program: leave without saving.
    if (platform::TerminalGone(fd)) throw ProgramEnd{Ending::kTerminalLost};
    terminal.Present(console);
    clock.Wait(std::span<const int>(&fd, 1), kLongestWait);
  }
}

void SetupIo::DiscardKeys() {
  while (!terminal.ReadKey().empty()) {
  }
}

void SetupIo::WaitTicks(int ticks) {
  // 18 ticks, for example, last 18 / 18.2065, about 0.99 seconds.
  const double length = ticks / kTicksPerSecond;
  const double start = clock.Now();
  terminal.Present(console);
  for (;;) {
    double passed = clock.Now() - start;
    if (passed < 0) passed += kSecondsPerDay;  // the wait ran past midnight
    if (passed >= length - kClockGrain) return;
    clock.Wait({}, length - passed);
  }
}

void SetupIo::ShowSetupScreen(int entry, bool clearFirst) {
  if (clearFirst) ClearScreen();
  const std::string library = std::string(kFileBase) + ".SLB";
  std::string text;
  // Only RunError is turned into kFileFailure here; the ProgramEnd thrown for a missing library
  // passes through unchanged.
  try {
    // The data directory's library, or the installed one.
    if (!config::FindShippedFile(files, library)) {
      ClearScreen();
      PutText(1, 1, library + " file does not exist and is needed to run.", kAttrPlain);
      throw ProgramEnd{Ending::kNoLibrary};
    }
    text = config::ReadShippedEntry(files, library, entry, platform::Lock::kNone);
  } catch (const platform::RunError&) {
    throw ProgramEnd{Ending::kFileFailure};
  }
  config::DrawSetupText(console, text);
}

void SetupIo::ClearScreen() {
  console.Color(7, 0);
  console.SetWindow(1, platform::kRows);
  console.ClearWindow();
}

void SetupIo::BlankHelpWindow() {
  console.ScrollRect(kHelpTop, kHelpLeft, kHelpBottom, kHelpRight, 0, kAttrPlain);
}

void SetupIo::PutText(int row, int col, std::string_view text, uint8_t attr) {
  // A row off the screen draws nothing. On a valid row, characters outside columns 1 to kCols are
  // skipped while col still advances, so text starting at column 0 loses only its first character.
  if (row < 1 || row > platform::kRows) return;
  for (char ch : text) {
    if (col >= 1 && col <= platform::kCols) {
      console.PutCell(row, col, {static_cast<uint8_t>(ch), attr});
    }
    ++col;
  }
}

SavedArea::SavedArea(const platform::Console& console, int top, int left, int bottom, int right)
    : top_(top), left_(left), bottom_(bottom), right_(right) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) cells_.push_back(console.CellAt(r, c));
  }
}

void SavedArea::Restore(platform::Console& console) const {
  size_t i = 0;
  for (int r = top_; r <= bottom_; ++r) {
    for (int c = left_; c <= right_; ++c) console.PutCell(r, c, cells_[i++]);
  }
}

}  // namespace setup
