#include "platform/curses_keys.h"

#define NCURSES_NOMACROS 1
#include <curses.h>

#include "platform/cp437.h"
#include "platform/local_terminal.h"

namespace platform {

namespace {

constexpr int32_t kEscChar = 27;

// The PC key for a key code curses decoded, or "" when the PC has none.
std::string FromKeyCode(int32_t code) {
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    return ExtendedKey(static_cast<char>(scan::kF1 + (code - KEY_F(1))));  // F1-F10: 3B-44
  }
  switch (code) {
    case KEY_UP:
      return ExtendedKey(scan::kUp);
    case KEY_DOWN:
      return ExtendedKey(scan::kDown);
    case KEY_LEFT:
      return ExtendedKey(scan::kLeft);
    case KEY_RIGHT:
      return ExtendedKey(scan::kRight);
    case KEY_HOME:
    case KEY_A1:
      return ExtendedKey(scan::kHome);
    case KEY_END:
    case KEY_C1:
      return ExtendedKey(scan::kEnd);
    case KEY_PPAGE:
    case KEY_A3:
      return ExtendedKey(scan::kPgUp);
    case KEY_NPAGE:
    case KEY_C3:
      return ExtendedKey(scan::kPgDn);
    case KEY_IC:
      return ExtendedKey(scan::kIns);
    case KEY_DC:
      return ExtendedKey(scan::kDel);
    case KEY_BTAB:
      return ExtendedKey('\x0f');  // Shift-Tab
    case KEY_ENTER:
      return "\r";
    case KEY_BACKSPACE:
      return "\b";
    default:
      return "";
  }
}

// The PC key for a typed character, or "" when it has none in code page 437.
std::string FromChar(int32_t ch) {
  switch (ch) {
    case 0:
      return "";  // would read as the start of an extended key
    case 10:
    case 13:
      return "\r";
    case 8:
    case 127:
      return "\b";
    default:
      break;
  }
  if (ch > 0 && ch < 0x7F) return std::string(1, static_cast<char>(ch));
  // Typed non-ASCII text: its code-page-437 byte. A symbol that the PC shows for a control
  // code (a heart is 03) is not a control key, so it is dropped.
  const int b = UnicodeToCp437(static_cast<char32_t>(ch));
  if (b >= 0x80) return std::string(1, static_cast<char>(b));
  return "";
}

// The Alt key that ESC followed by `ch` stands for, or "" when the door knows none.
std::string AltKey(int32_t ch) {
  switch (ch) {
    case 'k':
    case 'K':
      return ExtendedKey(scan::kAltK);
    case 'c':
    case 'C':
      return ExtendedKey(scan::kAltC);
    case 'r':
    case 'R':
      return ExtendedKey(scan::kAltR);
    default:
      return "";
  }
}

}  // namespace

// Pairs a waiting ESC with the input after it, then maps the input itself.
std::vector<std::string> DecodeCursesKey(KeyDecoderState& state, CursesInput input) {
  std::vector<std::string> keys;
  if (state.escPending) {
    state.escPending = false;
    if (input.kind == CursesInput::kChar && input.value != kEscChar) {
      std::string alt = AltKey(input.value);
      if (!alt.empty()) return {alt};
      // Any other Alt-letter: the PC would give an extended key the door ignores anyway.
      if (input.value >= 0x20 && input.value != 0x7F) return {};
    }
    keys.push_back("\x1b");  // nothing, a control or a function key followed: Esc itself
  }
  if (input.kind == CursesInput::kNone) return keys;
  if (input.kind == CursesInput::kChar && input.value == kEscChar) {
    state.escPending = true;
    return keys;
  }
  std::string key =
      input.kind == CursesInput::kKeyCode ? FromKeyCode(input.value) : FromChar(input.value);
  if (!key.empty()) keys.push_back(key);
  return keys;
}

}  // namespace platform
