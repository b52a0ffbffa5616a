// The local console: a model of the PC text screen with its text window and BASIC-style
// printing, plus a raw ANSI device for picture files. Pure model; a LocalTerminal draws it.
#pragma once

#include <string_view>

#include "platform/screen_buffer.h"

namespace platform {

class Console {
 public:
  Console();

  // Sets the colours of text printed from now on (fg 0-15, or 16-31 blinking; bg 0-7).
  void Color(int fg, int bg);
  int fg() const { return fg_; }
  int bg() const { return bg_; }
  // Makes rows top..bottom the text window (rows 1-23 or 1-25 for the door).
  void SetWindow(int top, int bottom);
  int windowTop() const { return top_; }
  int windowBottom() const { return bottom_; }
  // Clears the text window in the current colours and homes the cursor in it.
  void ClearWindow();
  // Moves the cursor (1-based).
  void Locate(int row, int col);
  // Shows or hides the cursor.
  void ShowCursor(bool visible) {
    cursorVisible_ = visible;
    ++screen_.version;
  }
  bool cursorVisible() const { return cursorVisible_; }
  // Chooses the cursor's shape: an underline, or a larger block (an editor's insert mode).
  void CursorBlock(bool block) {
    cursorBlock_ = block;
    ++screen_.version;
  }
  bool cursorBlock() const { return cursorBlock_; }
  int row() const { return screen_.row; }
  int col() const { return screen_.col; }
  // Prints bytes at the cursor like BASIC's PRINT: every byte is a glyph except 7 (the
  // bell: nothing is drawn, it is counted for the terminal to ring), 13 and 10 (next line; CR LF
  // counts once) and 29 (cursor left). The cursor wraps after column 80 when the next glyph comes,
  // and a line end (newline true) or a wrap on the window's last row scrolls the window only.
  void Print(std::string_view bytes, bool newline);
  // Scrolls a rectangle by n rows (positive up), blanking with `attr`.
  void ScrollRect(int top, int left, int bottom, int right, int n, uint8_t attr);
  // Reads back one cell.
  Cell CellAt(int row, int col) const { return screen_.at(row, col); }
  // Writes one cell directly (used to restore a saved region).
  void PutCell(int row, int col, Cell cell);
  // The raw ANSI.SYS output device: interprets ANSI-BBS sequences on the whole screen.
  void AnsiWrite(std::string_view bytes);

  const ScreenBuffer& screen() const { return screen_; }
  // Times the bell was printed; the terminal that shows the console rings for new ones.
  uint64_t bells() const { return bells_; }

 private:
  void NewLine();
  // Writes one glyph at the cursor, first carrying out a wrap left pending at column 80.
  void PutGlyph(uint8_t ch);

  ScreenBuffer screen_;
  AnsiInterpreter ansi_;
  int fg_ = 7, bg_ = 0;
  int top_ = 1, bottom_ = kRows;
  bool cursorVisible_ = true;
  bool cursorBlock_ = false;
  bool pendingWrap_ = false;  // a glyph went into column 80; the wrap waits for the next one
  uint64_t bells_ = 0;
};

}  // namespace platform
