#include "config/setup_screen.h"

#include <string>

namespace config {

namespace {

constexpr char kEsc = '\x1b';

// A colour byte of an ESC "F"/"B" command: its value, the character "0" standing for 0.
int ColourByte(char c) {
  return c == '0' ? 0 : static_cast<unsigned char>(c);
}

// Writes `glyphs` at the pen in its attribute and moves the pen past them.
void Write(platform::Console& console, SetupPen& pen, std::string_view glyphs) {
  for (char g : glyphs) {
    if (pen.row >= 1 && pen.row <= platform::kRows && pen.col >= 1 && pen.col <= platform::kCols) {
      console.PutCell(pen.row, pen.col, {static_cast<uint8_t>(g), pen.attr()});
    }
    ++pen.col;
  }
}

}  // namespace

SetupPen DrawSetupText(platform::Console& console, std::string_view text, SetupPen pen) {
  std::string pending;  // text collected since the last command
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != kEsc) {
      pending += text[i++];
      continue;
    }
    Write(console, pen, pending);
    pending.clear();
    if (i + 1 >= text.size()) break;  // a lone ESC at the end is dropped
    const char cmd = text[i + 1];
    const size_t operands = cmd == 'P' ? 2 : (cmd == 'F' || cmd == 'B' || cmd == 'J') ? 1 : 0;
    if (operands > 0 && i + 1 + operands >= text.size()) break;  // cut off by the end
    switch (cmd) {
      case 'F':
        pen.fg = ColourByte(text[i + 2]);
        break;
      case 'B':
        pen.bg = ColourByte(text[i + 2]);
        break;
      case 'J':
        Write(console, pen, std::string(static_cast<unsigned char>(text[i + 2]), ' '));
        break;
      case 'P':
        pen.row = static_cast<unsigned char>(text[i + 2]);
        pen.col = static_cast<unsigned char>(text[i + 3]);
        break;
      default:
        break;  // the ESC is dropped and the next byte is read as text
    }
    i += 1 + (operands > 0 ? 1 + operands : 0);
  }
  Write(console, pen, pending);
  return pen;
}

}  // namespace config
