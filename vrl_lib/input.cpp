#include "vrl_lib/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "platform/local_terminal.h"
#include "platform/screen_buffer.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace vrl {

namespace {

constexpr int32_t kDaySeconds = 86400;
constexpr int32_t kNoInputSeconds = 300;

// The clock second, rounded to the nearest (half to even, as the times are stored).
int32_t NowSecond(Door& d) {
  return static_cast<int32_t>(std::lrint(d.clock.Now()));
}

// True for the two-byte form of a local extended key.
bool IsExtended(const std::string& key) {
  return key.size() == 2 && key[0] == '\0';
}

// Blocks for up to `seconds` (to the next whole second at most) without watching the
// keyboard or the line: a delay nobody may interrupt must not wake for every waiting key.
void Pause(Door& d, double seconds) {
  d.local.Present(d.console);
  const double now = d.clock.Now();
  const double toNextSecond = std::floor(now) + 1.0 - now;
  if (seconds > toNextSecond) seconds = toNextSecond;
  if (seconds < 0) seconds = 0;
  WaitForOutput(d, seconds);
}

// The monotonic clock second, rounded as the clock seconds are.
int32_t MonoSecond(Door& d) {
  return static_cast<int32_t>(std::lrint(d.clock.Monotonic()));
}

// Seconds since the last accepted key, on the monotonic clock: midnight and a clock set
// back or forward change nothing.
int32_t SecondsSinceLastKey(Door& d) {
  return MonoSecond(d) - static_cast<int32_t>(std::lrint(d.LastKeyMono));
}

// Only a drop of the clock second below the window's start by more than half a day is the
// next day; a smaller one is the clock set back (the end of summer time).
constexpr int32_t kNextDayDrop = kDaySeconds / 2;

// Ends the run of a caller who typed nothing for five minutes.
[[noreturn]] void NoInputTimeOut(Door& d) {
  d.OutLine.clear();
  PrintAt(d, 1, 1, 16, 0, -1);
  d.OutLine = "No input in ";
  PrintAt(d, 1, 1, 15, -1, -1);
  d.OutLine = "5";
  PrintAt(d, -1, -1, 4, -1, -1);
  d.OutLine = " minutes! ";
  PrintAt(d, -1, -1, 15, -1, -1);
  d.ExitReason = kNoInput;
  EndRun(d);
}

// The sysop's F10: the caller is sent back at once, past the closing sequence.
[[noreturn]] void ForcedOff(Door& d) {
  d.ExitReason = kForcedOff;
  if (d.hooks.forceUserOff) d.hooks.forceUserOff();
  throw EndOfRun(d.ExitReason);
}

// Serves the sysop's function keys F1, F2, F7 and F10 (and Alt-K when `toggle` is set).
// Returns true when the key was one of them.
bool ServeSysopKey(Door& d, char scanChar, bool toggle) {
  switch (std::toupper(static_cast<unsigned char>(scanChar))) {
    case platform::scan::kF1:
      IncreaseTime(d);
      return true;
    case platform::scan::kF2:
      DecreaseTime(d);
      return true;
    case platform::scan::kF7:
      d.ChatEnded = true;
      if (d.hooks.chatMode) d.hooks.chatMode();
      return true;
    case platform::scan::kF10:
      ForcedOff(d);
    case platform::scan::kAltK:
      if (!toggle) return false;
      if (d.hooks.toggleKeyBoard) d.hooks.toggleKeyBoard();
      return true;
    default:
      return false;
  }
}

// The key token of a local cursor key, or "" for any other scan character.
std::string_view CursorToken(char scanChar) {
  switch (std::toupper(static_cast<unsigned char>(scanChar))) {
    case platform::scan::kUp:
      return "ARROW_UP";
    case platform::scan::kDown:
      return "ARROW_DN";
    case platform::scan::kLeft:
      return "ARROW_LF";
    case platform::scan::kRight:
      return "ARROW_RT";
    case platform::scan::kHome:
      return "HOME";
    case platform::scan::kEnd:
      return "END";
    case platform::scan::kPgUp:
      return "PAGE_UP";
    case platform::scan::kPgDn:
      return "PAGE_DN";
    case platform::scan::kIns:
      return "INSERT";
    case platform::scan::kDel:
      return "DELETE";
    default:
      return "";
  }
}

// True when the upper-cased key belongs to character set 1, 2 or 3 (any key otherwise).
bool InCharSet(int charSet, char key) {
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  std::string_view set;
  switch (charSet) {
    case 1:
      set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ ";
      break;
    case 2:
      set = "ABCDEFGHIJKLMNOPQRSTUVWXYZ ";
      break;
    case 3:
      set = "0123456789";
      break;
    default:
      return true;
  }
  return set.find(up) != std::string_view::npos;
}

// The time counters on the caller's screen: a number followed by one blank below 10.
std::string CounterText(int value) {
  std::string s = std::to_string(value);
  if (value < 10) s += ' ';
  return s;
}

}  // namespace

void GetInput(Door& d, int row, int& col, int fg, int bg, int maxLen, int charSet, int echoMode) {
  ChangeColor(d, fg, bg);

  std::string field;       // the text of the field so far
  int count = 0;           // characters in the field
  bool isDefault = false;  // the field still holds the default value shown with the call
  if (!d.OutLine.empty() && row > 0) {
    field = d.OutLine;
    count = static_cast<int>(field.size());
    isDefault = true;
    if (static_cast<int>(d.OutLine.size()) < maxLen) d.OutLine.resize(maxLen, ' ');
    PrintAt(d, row, col, -1, -1, -1);
    col += count;
    d.console.Locate(row, col);
    PrintAt(d, row, col, fg, bg, 0);  // the caller's cursor to the same place
    d.console.ShowCursor(true);
  } else if (!d.OutLine.empty()) {
    PrintAt(d, -1, -1, -1, -1, -1);  // a prompt, where the cursor is
  } else if (maxLen > 1) {
    d.OutLine.assign(maxLen, ' ');
    PrintAt(d, row, col, fg, bg, 0);
    PrintAt(d, row, col, fg, bg, 0);  // the caller's cursor back to the field's start
    d.console.Locate(row, col);
    d.console.ShowCursor(true);
  }

  NoteKeyTime(d);

  // Keys typed ahead on the local keyboard are dropped; the sysop's keys among them count.
  for (std::string key = d.local.ReadKey(); !key.empty(); key = d.local.ReadKey()) {
    if (IsExtended(key)) ServeSysopKey(d, key[1], false);
  }

  for (;;) {
    if (!d.LocalMode && SecondsSinceLastKey(d) >= kNoInputSeconds) NoInputTimeOut(d);
    CheckCarrier(d);
    UpdateTimeLeft(d, false, false);
    if (d.TimeWarningDue && d.hooks.timeWarning) {
      const int fgSaved = d.CurrentFg, bgSaved = d.CurrentBg;
      d.hooks.timeWarning();
      d.CurrentFg = fgSaved;
      d.CurrentBg = bgSaved;
      d.OutLine.clear();
      PrintColor(d, d.CurrentFg, d.CurrentBg);
    }
    if (d.ChatEnded) {
      d.ChatEnded = false;
      d.KeyIn = "END_CHAT";
      return;
    }

    d.KeyIn.clear();
    std::string key = d.local.ReadKey();
    if (IsExtended(key)) {
      if (!ServeSysopKey(d, key[1], true) && d.LocalMode) {
        std::string_view token = CursorToken(key[1]);
        if (!token.empty()) {
          d.KeyIn = token;
          return;
        }
      }
      key.clear();
    }
    if (!key.empty()) {
      d.KeyIn = key;  // the sysop may type for the caller
    } else if (!d.LocalMode) {
      d.KeyIn = SerialPort(d);
    }
    if (d.KeyIn.empty()) {
      WaitForInput(d, 1.0);
      continue;
    }

    NoteKeyTime(d);
    if (d.KeyIn.size() > 1) {
      // A caller's cursor key: its token for a single-key prompt, as a local one gives;
      // inside a field it is ignored like any key outside the field's characters.
      if (maxLen > 1) continue;
      return;
    }
    const char k = d.KeyIn[0];
    if (maxLen > 1 && (k == '\b' || k == '\x07')) {
      isDefault = false;
      if (field.empty()) continue;
      --count;
      --col;
      field.pop_back();
      d.console.Print(d.LocalErase, false);
      if (!d.LocalMode) SendRemote(d, d.RemoteErase);
      continue;
    }
    if (k == '\r') {
      if (maxLen > 1) d.KeyIn = field;
      return;
    }
    if (!InCharSet(charSet, k)) continue;
    if (maxLen <= 1) return;
    if (isDefault) {
      const int len = static_cast<int>(field.size());
      d.OutLine.assign(len, ' ');
      PrintAt(d, row, col - len, fg, bg, 0);
      col -= len;
      count -= len;
      field.clear();
      isDefault = false;
      // The caller's cursor stands behind the blanks: an echo without positioning
      // must find it back at the field's start.
      if (echoMode != 1) PrintAt(d, row, col, fg, bg, 0);
    }
    if (count >= maxLen) continue;
    field += k;
    d.console.Locate(row, col);
    d.console.ShowCursor(true);
    d.console.Print(d.KeyIn, false);
    if (!d.LocalMode) {
      CheckCarrier(d);
      std::string echo;
      if (echoMode == 1) {
        echo = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
      }
      SendRemote(d, echo + d.KeyIn);
    }
    ++count;
    ++col;
  }
}

void NoteKeyTime(Door& d) {
  d.LastKeyTime = NowSecond(d);
  d.LastKeyMono = d.clock.Monotonic();
}

void GetKey(Door& d, int charSet) {
  int col = -1;
  GetInput(d, -1, col, -1, -1, 1, charSet, 0);
}

void FlushInput(Door& d) {
  do {
    d.KeyIn.clear();
    CheckCarrier(d);
    d.KeyIn = d.local.ReadKey();
    if (!d.LocalMode) d.KeyIn = SerialPort(d);
  } while (!d.KeyIn.empty());
}

void TimeDelay(Door& d, double seconds, bool interruptible) {
  d.LastProcedure = "TimeDelay";
  if (interruptible) FlushInput(d);
  // Waits once, watching the keyboard and the line only when a key may end the wait.
  auto waitFor = [&](double s) {
    if (interruptible) {
      WaitForInput(d, s);
    } else {
      Pause(d, s);
    }
  };
  // Measured on the monotonic clock: midnight, or the time of day set back, never
  // stretches a pause.
  const double end = d.clock.Monotonic() + seconds;
  for (;;) {
    const double left = end - d.clock.Monotonic();
    if (left <= 0) return;
    if (interruptible) {
      // A hang-up, a termination request or a lost carrier ends the pause at once (and the
      // run, unless it is closing already).
      CheckCarrier(d);
      if (CallerGone(d)) return;
      d.KeyIn = d.local.ReadKey();
      if (!d.LocalMode) d.KeyIn = SerialPort(d);  // a remote run listens to the caller only
      if (!d.KeyIn.empty()) return;
    }
    waitFor(left);
  }
}

void SetTimes(Door& d, int& minutes) {
  d.LastProcedure = "SetTimes";
  d.ErrorStage = 8;
  if (minutes > 99) minutes = 99;
  const double now = d.clock.Now();
  d.TimeLeftSecs = minutes * 60 - 5;
  const double toMidnight = kDaySeconds - now - 5;
  const int32_t toMidnightSecs = static_cast<int32_t>(std::lrint(toMidnight));
  if (toMidnightSecs < d.TimeLeftSecs && d.MultiNode) {
    d.MidnightCutMinutes = static_cast<int32_t>(std::lrint(toMidnight / 60));
    d.TimeLeftSecs = toMidnightSecs;
    d.TimeEnd = kDaySeconds - 5;
  } else {
    d.MidnightCutMinutes = 0;
    d.TimeEnd = static_cast<int32_t>(std::lrint(now + d.TimeLeftSecs));
  }
  d.TimeStart = static_cast<int32_t>(std::lrint(now));
  d.StartMono = d.clock.Monotonic();
}

void UpdateTimeLeft(Door& d, bool force, bool quiet) {
  int32_t now = NowSecond(d);
  // A clock second far below the start is on the next day: the window ran past midnight
  // (a multi-node window, cut at midnight, has then ended; it never starts over).
  if (d.TimeStart - now > kNextDayDrop) now += kDaySeconds;
  // The time run, on the monotonic clock, bounds the time left: a clock set back never
  // gives more than the window holds, nor lets it start over.
  const int32_t run = MonoSecond(d) - static_cast<int32_t>(std::lrint(d.StartMono));
  d.TimeLeftSecs = std::min(d.TimeEnd - now, d.TimeEnd - d.TimeStart - run);
  d.MinutesLeft = static_cast<int>(std::floor(d.TimeLeftSecs / 60.0));
  if (!force && d.MinutesLeft == d.LastMinutesShown) return;
  d.LastMinutesShown = d.MinutesLeft;

  if (d.TimeLeftSecs <= 0) {
    d.ExitReason = kTimeLimit;
    if (d.RunStage == 2) {
      ShowScreen(d, 23, true, "");
      EndRun(d);
    }
  }

  const int fgSaved = d.CurrentFg, bgSaved = d.CurrentBg;
  const int rowSaved = d.console.row(), colSaved = d.console.col();
  const bool cursorSaved = d.console.cursorVisible();

  // The minutes on the status line: a signed number left-aligned in five columns from
  // column 77; the fifth column lies past the screen's edge and is clipped.
  std::string minutes = (d.MinutesLeft >= 0 ? " " : "") + std::to_string(d.MinutesLeft);
  minutes.resize(5, ' ');
  for (int i = 0; i < 5 && 77 + i <= platform::kCols; ++i) {
    d.console.PutCell(24, 77 + i,
                      platform::Cell{static_cast<uint8_t>(minutes[i]), platform::MakeAttr(0, 7)});
  }

  if (d.ShowTimeOnRemote) {
    if (d.RunStage == 2 && d.ElapsedRow != 0) {
      const int elapsed = static_cast<int>(std::lrint(run / 60.0));
      d.OutLine = CounterText(elapsed);
      PrintAt(d, d.ElapsedRow, d.ElapsedCol, d.TimeFg, d.TimeBg, 0);
      d.OutLine = CounterText(d.MinutesLeft);
      PrintAt(d, d.LeftRow, d.LeftCol, d.TimeFg, d.TimeBg, 0);
    }
    if (d.MinutesLeft < 4 && !quiet) d.TimeWarningDue = true;
  }

  d.CurrentFg = fgSaved;
  d.CurrentBg = bgSaved;
  d.OutLine.clear();
  PrintAt(d, rowSaved, colSaved, d.CurrentFg, d.CurrentBg, 0);
  d.console.ShowCursor(cursorSaved);
}

void IncreaseTime(Door& d) {
  d.LastProcedure = "IncreaseTime";
  const int32_t now = NowSecond(d);
  const int32_t step = 60;
  bool fits;
  if (d.MultiNode) {
    // The window stays cut at midnight: a minute is added only when it fits before.
    fits = d.TimeLeftSecs + step <= kDaySeconds - now - 5;
  } else {
    fits = d.TimeLeftSecs < std::min(kDaySeconds - now, int32_t{5940});
  }
  if (fits && d.TimeLeftSecs < 5880) {
    d.MinutesLeft += 1;
    d.TimeLeftSecs += step;
    d.TimeEnd += step;
    NoteKeyTime(d);
  }
  UpdateTimeLeft(d, true, true);
}

void DecreaseTime(Door& d) {
  d.LastProcedure = "DecreaseTime";
  if (d.TimeLeftSecs > 60) {
    d.MinutesLeft -= 1;
    d.TimeLeftSecs -= 60;
    d.TimeEnd -= 60;
    NoteKeyTime(d);
  }
  UpdateTimeLeft(d, true, false);
}

}  // namespace vrl
