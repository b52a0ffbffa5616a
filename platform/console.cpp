#include "platform/console.h"

#include <algorithm>

namespace platform {

namespace {

// Limits `v` to lo..hi.
int Clamp(int v, int lo, int hi) {
  return std::min(std::max(v, lo), hi);
}

constexpr uint8_t kBell = 7, kLineFeed = 10, kReturn = 13, kCursorLeft = 29;

}  // namespace

// Starts as a blank screen, light grey on black, the whole screen as the window.
Console::Console() : ansi_(screen_) {}

// Takes the colours for new text; a value out of range leaves that colour as it was.
void Console::Color(int fg, int bg) {
  if (fg >= 0 && fg <= 31) fg_ = fg;
  if (bg >= 0 && bg <= 7) bg_ = bg;
  screen_.attr = MakeAttr(fg_, bg_);
  ++screen_.version;
}

// Sets the text window to whole rows top..bottom and homes the cursor in it (VIEW PRINT).
void Console::SetWindow(int top, int bottom) {
  top_ = Clamp(top, 1, kRows);
  bottom_ = Clamp(bottom, top_, kRows);
  screen_.row = top_;
  screen_.col = 1;
  pendingWrap_ = false;
  ++screen_.version;
}

// Blanks the window rows in the current colours and puts the cursor at its top left.
void Console::ClearWindow() {
  screen_.Clear(top_, bottom_, screen_.attr);
  screen_.row = top_;
  screen_.col = 1;
  pendingWrap_ = false;
}

// Moves the cursor anywhere on the screen, clamped to its edges.
void Console::Locate(int row, int col) {
  screen_.row = Clamp(row, 1, kRows);
  screen_.col = Clamp(col, 1, kCols);
  pendingWrap_ = false;
  ++screen_.version;
}

// Goes to column 1 of the next row; on the window's bottom row the window scrolls up.
// Below the window the cursor moves down to the last screen row and stays there, so the
// rows under the window never scroll.
void Console::NewLine() {
  pendingWrap_ = false;
  screen_.col = 1;
  if (screen_.row == bottom_) {
    screen_.Scroll(top_, 1, bottom_, kCols, 1, screen_.attr);
  } else if (screen_.row < kRows) {
    ++screen_.row;
  }
}

// Writes a glyph at the cursor and advances; column 80 leaves the wrap pending.
void Console::PutGlyph(uint8_t ch) {
  if (pendingWrap_) NewLine();
  screen_.at(screen_.row, screen_.col) = Cell{ch, screen_.attr};
  if (screen_.col < kCols) {
    ++screen_.col;
  } else {
    pendingWrap_ = true;
  }
}

// Prints bytes as BASIC's PRINT does on the PC screen, then a line end when asked.
void Console::Print(std::string_view bytes, bool newline) {
  bool afterReturn = false;  // a line feed right after a carriage return ends the same line
  for (char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    const bool lineFeedOfPair = afterReturn && b == kLineFeed;
    afterReturn = false;
    switch (b) {
      case kBell:
        ++bells_;
        break;
      case kReturn:
        NewLine();
        afterReturn = true;
        break;
      case kLineFeed:
        if (!lineFeedOfPair) NewLine();
        break;
      case kCursorLeft:
        if (pendingWrap_) {
          pendingWrap_ = false;  // back onto the glyph just written in column 80
        } else if (screen_.col > 1) {
          --screen_.col;
        }
        break;
      default:
        PutGlyph(b);
        break;
    }
  }
  if (newline) NewLine();
  ++screen_.version;
}

// Scrolls any rectangle of the screen (the video BIOS scroll).
void Console::ScrollRect(int top, int left, int bottom, int right, int n, uint8_t attr) {
  screen_.Scroll(top, left, bottom, right, n, attr);
}

// Stores one cell as given; positions off the screen are ignored.
void Console::PutCell(int row, int col, Cell cell) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  screen_.at(row, col) = cell;
  ++screen_.version;
}

// Sends bytes through the ANSI device; its colours are its own, the cursor is shared.
void Console::AnsiWrite(std::string_view bytes) {
  const uint8_t printAttr = screen_.attr;
  pendingWrap_ = false;
  ansi_.Write(bytes);
  screen_.attr = printAttr;
}

}  // namespace platform
