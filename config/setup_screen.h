// How the configuration program shows a screen-library entry: the text goes straight into
// the console cells, with no macro fields and no line ends.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console.h"

namespace config {

// Where the next text of an entry goes and in which colours. Foregrounds 16-31 blink.
struct SetupPen {
  int row = 1;
  int col = 1;
  int fg = 7;
  int bg = 0;
  // The attribute byte text is written in: background x 16 + foreground, +128 to blink.
  uint8_t attr() const { return platform::MakeAttr(fg, bg); }
};

// Writes entry text `text` into the console cells from `pen` and returns the pen as the
// text leaves it. Every byte but ESC is a glyph ("@" and carriage return included); ESC
// "F" c and ESC "B" c set the colours (the character "0" standing for 0), ESC "J" n writes
// n blanks, ESC "P" r c moves the pen; ESC followed by anything else is dropped and that
// byte is read as text. Cells outside the 80 x 25 screen are not written; the console's
// cursor does not move.
SetupPen DrawSetupText(platform::Console& console, std::string_view text, SetupPen pen = {});

}  // namespace config
