#include "vrl_lib/output.h"

#include <cstdlib>

namespace vrl {

namespace {

constexpr char kEsc = '\x1b';

// Reduces a foreground to what a monochrome ANSI terminal can show.
int MonoForeground(int fg, int bg) {
  if (fg == 0) return bg == 7 ? 0 : 7;
  if (fg >= 1 && fg <= 7) return 7;
  if (fg >= 9 && fg <= 15) return 15;
  return fg;  // 8 and 16 stay
}

// Reduces a background to black or white for a monochrome ANSI terminal.
int MonoBackground(int bg) {
  return bg >= 0 && bg <= 6 ? 0 : bg;
}

// The remote cursor-positioning sequence.
std::string Position(int row, int col) {
  return std::string(1, kEsc) + "[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

}  // namespace

std::string ForegroundAnsi(int fg) {
  static const char* const kDigits = "04261537";  // PC colour order to ANSI colour digit
  if (fg >= 0 && fg <= 15) {
    return std::string(fg >= 8 ? "[1;3" : "[0;3") + kDigits[fg & 7] + "m";
  }
  if (fg == 16) return "[2J";
  return "";
}

std::string BackgroundAnsi(int bg) {
  static const char* const kDigits = "04261537";
  if (bg >= 0 && bg <= 7) return std::string("[4") + kDigits[bg] + "m";
  return "";
}

void ChangeColor(Door& d, int fg, int bg) {
  d.LastProcedure = "ChangeColor";
  if (d.GraphicsMode == 2) {
    if (fg >= 0) fg = MonoForeground(fg, bg);
    if (bg >= 0) bg = MonoBackground(bg);
  }
  const int requestedFg = fg;

  std::string fgText, bgText;
  int localFg = d.console.fg(), localBg = d.console.bg();
  if (fg >= 0 && fg <= 15) {
    localFg = fg;
    d.CurrentFg = fg;
    fgText = std::string(1, kEsc) + ForegroundAnsi(fg);
  } else if (fg == 16) {
    fgText = std::string(1, kEsc) + ForegroundAnsi(16);
  }
  // The normal-intensity strings start with attribute 0, which resets the terminal's
  // background, so the current background is sent again.
  if (fg >= 0 && !(fg >= 8 && fg <= 15) && d.CurrentBg != 0 && bg < 0) bg = d.CurrentBg;
  if (bg >= 0 && bg <= 7) {
    localBg = bg;
    d.CurrentBg = bg;
    bgText = std::string(1, kEsc) + BackgroundAnsi(bg);
  }
  // The console keeps the colours asked for; a monochrome local display maps them when
  // drawing, so cells read back keep the caller's colours.
  d.console.Color(localFg, localBg);

  std::string remote;
  if (requestedFg == 16) {
    remote = bgText + fgText;  // the terminal clears to the new background
    d.console.ClearWindow();
  } else {
    remote = fgText + bgText;
  }
  if (!d.LocalMode) {
    CheckCarrier(d);
    SendRemote(d, remote);
  }
}

void PrintAt(Door& d, int row, int col, int fg, int bg, int lineEnd) {
  ChangeColor(d, fg, bg);
  CheckCarrier(d);
  if (d.OutLine == "\x07" && !d.LocalMode) d.OutLine.clear();  // a lone bell rings locally only

  std::string remote;
  if (row > 0) remote = Position(row, col);
  if (d.OutLine.size() >= 2 && d.OutLine[0] == kEsc && d.OutLine[1] == 'J') {
    // ESC "J" n: move the caller's cursor forward n columns; blanks locally.
    std::string count = d.OutLine.substr(2);
    remote += std::string(1, kEsc) + "[" + count + "C";
    int n = std::atoi(count.c_str());
    d.OutLine.assign(n > 0 ? n : 0, ' ');
  } else {
    remote += d.OutLine;
  }
  if (lineEnd > 0) remote += "\r\n";

  if (lineEnd != 3) {
    if (row > 0) {
      d.console.Locate(row, col);
      d.console.ShowCursor(false);
    }
    d.console.Print(d.OutLine, lineEnd == 1);
  }
  if (!d.LocalMode) SendRemote(d, remote);
  d.OutLine.clear();

  if (d.PollKeyAfterPrint) {
    d.KeyIn = d.LocalMode ? d.local.ReadKey() : SerialPort(d);
  }
}

void PrintColor(Door& d, int fg, int bg) {
  PrintAt(d, -1, -1, fg, bg, 0);
}

void ClearLine(Door& d, int firstRow, int col, int lastRow) {
  d.LastProcedure = "ClearLine";
  for (int row = firstRow; row <= lastRow; ++row) {
    int width = 81 - col;
    d.OutLine.assign(width > 0 ? width : 0, ' ');
    if (!d.LocalMode) {
      CheckCarrier(d);
      SendRemote(d, Position(row, col) + kEsc + "[K");
    }
    d.console.Locate(row, col);
    d.console.ShowCursor(false);
    d.console.Print(d.OutLine, false);
    d.OutLine.clear();
  }
}

bool CallerGone(Door& d) {
  const bool lineDown = d.CommOpen && d.comm != nullptr && d.comm->CarrierLost();
  return lineDown || (d.signals != nullptr && d.signals->HangUp());
}

void CheckCarrier(Door& d) {
  const bool lineDown = d.CommOpen && !d.LocalMode && d.comm != nullptr && d.comm->CarrierLost();
  // A hang-up or termination signal ends a run, local or remote, as a lost carrier does.
  const bool hungUp = d.signals != nullptr && d.signals->HangUp();
  if (!lineDown && !hungUp) return;
  d.LocalMode = true;     // nothing more is sent
  if (d.Closing) return;  // the closing sequence already runs: only note the loss
  // From here the run is closing: the notice below prints, and every print checks the
  // carrier again, which must then only note the loss (a hang-up request stays seen).
  d.Closing = true;
  d.console.SetWindow(1, platform::kRows);
  d.console.ClearWindow();
  if (d.hooks.showScreen) d.hooks.showScreen(21, true);
  d.ExitReason = kCarrierDropped;
  EndRun(d);
}

void Attribute(Door& d, int row, int col, int& fg, int& bg, int& attr, int& ch) {
  d.LastProcedure = "Attribute";
  platform::Cell cell = d.console.CellAt(row, col);
  ch = cell.ch;
  attr = cell.attr;
  fg = attr % 16;
  bg = ((attr - fg) / 16) % 128;
}

std::string SerialPort(Door& d) {
  d.LastProcedure = "SerialPort$";
  // Bytes are taken from the line only until one key is whole, so type-ahead stays there.
  const double now = d.clock.Now();
  std::string key = d.CallerKeys.Take(now);
  while (key.empty() && d.comm != nullptr && d.comm->CharsWaiting()) {
    const int byte = d.comm->ReadByte();
    if (byte < 0) break;
    d.CallerKeys.Push(static_cast<uint8_t>(byte), now);
    key = d.CallerKeys.Take(now);
  }
  return key;
}

void SendRemote(Door& d, const std::string& bytes) {
  if (d.LocalMode || d.comm == nullptr) return;
  d.comm->Send(bytes);
}

}  // namespace vrl
