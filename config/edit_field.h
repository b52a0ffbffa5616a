// The configuration program's one-line field editor.
#pragma once

#include <cstdint>
#include <string>

#include "config/setup_io.h"

namespace setup {

// What an edit gives back: the field's text at its full width, and the key that ended it.
struct FieldEdit {
  std::string text;
  std::string key;
};

// How a field sits on the screen beyond its text. The default is the classic field: every
// character shown, and a character typed into the last position ends the edit.
struct FieldShape {
  // Cells the field shows; 0 shows the whole text. A longer text scrolls sideways so that
  // the cursor stays in view.
  int shown = 0;
  // A character typed into the last position keeps the edit going, the cursor passing to
  // the place after the field, where further characters are refused: the field stops at
  // its limit instead of ending the edit (and never starts again over its own start).
  bool stopAtEnd = false;
};

// True for a character a digits-only field takes: 0-9, the signs, the point and E or e.
bool DigitsOnlyChar(char c);

// `EditField`: edits `text` (padded by the caller to the field's width) at (row, col) in
// `editAttr`, in overwrite mode with an underline cursor to begin with, and returns when a
// key ends the edit, with the field drawn again in `restAttr`. A capitals field shows and
// keeps its small letters as capitals. Enter, Esc, Tab, every other control key and every
// extended key but the editing ones end the edit, and so do Backspace and Left at the first
// position, Right at the last and a character typed into the last position (unless `shape`
// says the field stops there). At rest the field shows the start of its text.
FieldEdit EditField(SetupIo& io, const std::string& text, int row, int col, bool capitals,
                    bool digitsOnly, uint8_t restAttr, uint8_t editAttr, FieldShape shape = {});

}  // namespace setup
