// An 80 x 25 grid of code-page-437 cells with a cursor: the pure model under the local
// console and under the tests' picture of the caller's terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// Builds a PC attribute byte from foreground 0-15 (16-31 blink) and background 0-7.
constexpr uint8_t MakeAttr(int fg, int bg) {
  return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 15) | (fg >= 16 ? 0x80 : 0));
}

// One character cell of the PC text screen.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Cells, cursor and current attribute; rows and columns are 1-based everywhere.
class ScreenBuffer {
 public:
  ScreenBuffer() { Clear(1, kRows, 0x07); }

  Cell& at(int row, int col) { return cells_[row - 1][col - 1]; }
  const Cell& at(int row, int col) const { return cells_[row - 1][col - 1]; }
  // The characters of one row as code-page-437 bytes, trailing blanks kept.
  std::string RowText(int row) const;
  // Foreground and background of a cell.
  int Fg(int row, int col) const { return at(row, col).attr & 15; }
  int Bg(int row, int col) const { return (at(row, col).attr >> 4) & 7; }

  // Blanks rows first..last with `attr`.
  void Clear(int first, int last, uint8_t attr);
  // Moves the rectangle's rows up (n > 0) or down (n < 0) by |n|, filling with blanks
  // in `attr`; n of 0 or at least the height blanks the whole rectangle (video BIOS scroll).
  void Scroll(int top, int left, int bottom, int right, int n, uint8_t attr);

  int row = 1, col = 1;  // cursor
  uint8_t attr = 0x07;   // attribute for new text
  uint64_t version = 0;  // bumped on every change, so a renderer knows when to redraw

 private:
  std::array<std::array<Cell, kCols>, kRows> cells_;
};

// ANSI-BBS interpreter (ANSI.SYS behaviour): pushes a byte stream into a ScreenBuffer.
// Holds only parser state; no I/O.
class AnsiInterpreter {
 public:
  explicit AnsiInterpreter(ScreenBuffer& screen) : screen_(screen) {}
  // Interprets `bytes`, which may end in the middle of a sequence.
  void Write(std::string_view bytes);
  // Number of BEL characters seen (the terminal would have beeped).
  int bells() const { return bells_; }

 private:
  void Put(uint8_t ch);
  void LineFeed();
  void Dispatch(char final);
  // The attribute byte for new text: colours with bold, blink and reverse applied.
  uint8_t CurrentAttr() const;

  ScreenBuffer& screen_;
  enum class State { kText, kEsc, kCsi } state_ = State::kText;
  std::string params_;
  bool bold_ = false, blink_ = false, reverse_ = false;
  int fg_ = 7, bg_ = 0;  // PC colour numbers before bold/reverse are applied
  int savedRow_ = 1, savedCol_ = 1;
  int bells_ = 0;
};

}  // namespace platform
