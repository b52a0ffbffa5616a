#include "vrl_lib/sysop.h"

#include <array>
#include <cmath>
#include <string>

#include "vrl_lib/closing.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace vrl {

namespace {

// The screen region under the chat frame, saved before the chat and redrawn after it.
constexpr int kRegionTop = 6, kRegionBottom = 16, kRegionLeft = 17, kRegionRight = 64;
constexpr int kRegionRows = kRegionBottom - kRegionTop + 1;
constexpr int kRegionCols = kRegionRight - kRegionLeft + 1;

// Columns of a chat window: text from column 20; a line wraps when its column reaches 62; a
// line begun by a carriage return starts with a blank at column 19.
constexpr int kTextCol = 20, kWrapCol = 62, kNewLineCol = 19;
// Blanks that clear one row of a window (columns 20 to 62).
constexpr int kWindowWidth = 43;

constexpr char kEsc = '\x1b';
constexpr char kCarriageReturn = '\r';
constexpr char kBackspace = '\b';
constexpr char kBell = '\x07';

// One side of the chat: its window rows, its colour and where its next character goes.
struct ChatSide {
  int top, bottom;
  int fg;            // local colour
  const char* ansi;  // the same colour for the caller's terminal, after ESC
  int row, col;
};

// The remote cursor-positioning sequence.
std::string Position(int row, int col) {
  return std::string(1, kEsc) + "[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// True for a key the chat writes: a character from blank to "~", or a carriage return.
bool Writable(char key) {
  return (key >= ' ' && key <= '~') || key == kCarriageReturn;
}

// Writes one character in a side's window on both screens, wrapping and clearing the window
// when it is full.
void WriteChar(Door& d, ChatSide& side, char ch) {
  bool newLine = false;
  if (ch == kCarriageReturn) {
    ++side.row;
    side.col = kNewLineCol;
    ch = ' ';
    newLine = true;
  }
  if (side.col >= kWrapCol) {
    side.col = kTextCol;
    ++side.row;
  }
  if (side.row > side.bottom) {
    for (int row = side.top; row <= side.bottom; ++row) {
      d.OutLine.assign(kWindowWidth, ' ');
      PrintAt(d, row, kTextCol, -1, 0, 0);
    }
    side.row = side.top;
    // The blank of a new line stands before the text, as on every other line, so the text
    // starts again at column 20.
    side.col = newLine ? kNewLineCol : kTextCol;
  }
  if (!d.LocalMode) {
    SendRemote(d, Position(side.row, side.col) + kEsc + side.ansi + ch);
  }
  d.console.Color(side.fg, 0);
  d.console.Locate(side.row, side.col);
  d.console.ShowCursor(true);
  d.console.Print(std::string(1, ch), false);
  ++side.col;
}

// Erases the character before a side's cursor on both screens and steps the cursor back,
// from the start of a line to the end of the line above. Nothing at the window's start.
void EraseChar(Door& d, ChatSide& side) {
  if (side.row == side.top && side.col == kTextCol) return;
  d.console.Locate(side.row, side.col);
  d.console.ShowCursor(true);
  d.console.Print(d.LocalErase, false);
  if (!d.LocalMode) SendRemote(d, Position(side.row, side.col) + d.RemoteErase);
  if (side.col == kTextCol) {
    --side.row;
    side.col = kWrapCol;
  } else {
    --side.col;
  }
}

}  // namespace

void ChatMode(Door& d) {
  d.LastProcedure = "ChatMode";
  const std::string activity = d.Activity;
  d.Activity = "chat";
  const bool showTime = d.ShowTimeOnRemote;
  d.ShowTimeOnRemote = false;  // no time counters are drawn during the chat
  // A listing's key poll must not take the caller's chat keys.
  const bool pollKeys = d.PollKeyAfterPrint;
  d.PollKeyAfterPrint = false;

  std::array<std::array<int, kRegionCols>, kRegionRows> attrs{}, chars{};
  for (int r = 0; r < kRegionRows; ++r) {
    for (int c = 0; c < kRegionCols; ++c) {
      int fg, bg;
      Attribute(d, kRegionTop + r, kRegionLeft + c, fg, bg, attrs[r][c], chars[r][c]);
    }
  }

  d.KeyIn.clear();
  ShowScreen(d, 22, false, "");

  ChatSide sysop{7, 10, 14, "[1;33m", 7, kTextCol};
  ChatSide caller{12, 15, 11, "[1;36m", 12, kTextCol};
  d.OutLine.clear();
  PrintAt(d, caller.row, caller.col, 11, 0, 0);  // the caller's cursor into the caller's window
  d.console.Color(11, 0);
  d.console.Locate(sysop.row, sysop.col);
  d.console.ShowCursor(true);

  for (bool done = false; !done;) {
    UpdateTimeLeft(d, false, false);
    CheckCarrier(d);
    const std::string local = d.local.ReadKey();
    d.KeyIn = d.LocalMode ? "" : SerialPort(d);
    if (local.empty() && d.KeyIn.empty()) {
      WaitForInput(d, 1.0);
      continue;
    }
    // Both keys of a pass are served: the sysop's (a plain key; extended keys do nothing
    // here) and the caller's (a cursor key's token does nothing either).
    if (local.size() == 1) {
      const char key = local[0];
      if (key == kEsc) {
        done = true;
      } else if (key == kBackspace) {
        EraseChar(d, sysop);
      } else if (Writable(key)) {
        WriteChar(d, sysop, key);
      }
    }
    if (d.KeyIn.size() == 1) {
      const char key = d.KeyIn[0];
      if (key == kBackspace || key == kBell) {
        EraseChar(d, caller);
      } else if (Writable(key)) {
        WriteChar(d, caller, key);
      }
    }
  }

  for (int r = 0; r < kRegionRows; ++r) {
    for (int c = 0; c < kRegionCols; ++c) {
      const int attr = attrs[r][c];
      const int fg = attr % 16;
      const int bg = ((attr - fg) / 16) % 128;
      d.OutLine.assign(1, static_cast<char>(chars[r][c]));
      if (c == 0) {
        PrintAt(d, kRegionTop + r, kRegionLeft, fg, bg, 0);
      } else {
        PrintColor(d, fg, bg);
      }
    }
  }

  NoteKeyTime(d);
  d.ShowTimeOnRemote = showTime;
  d.PollKeyAfterPrint = pollKeys;
  d.Activity = activity;
}

void ForceUserOff(Door& d) {
  d.LastProcedure = "ForceUserOff";
  d.ExitReason = kForcedOff;
  d.OutLine = "* ";
  PrintAt(d, 12, 24, 14, 0, 0);
  d.OutLine = "Sysop Forcing You Back To BBS";
  PrintColor(d, 15, -1);
  d.OutLine = " *";
  PrintColor(d, 14, -1);
  d.console.Color(7, 0);
  UserLogOff(d, kForcedOff);
  CloseCommPort(d);
}

void InstallSysopControls(Door& d) {
  d.hooks.chatMode = [&d] { ChatMode(d); };
  d.hooks.forceUserOff = [&d] { ForceUserOff(d); };
}

}  // namespace vrl
