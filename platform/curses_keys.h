// Turns what curses reads from the sysop's keyboard into the PC's key bytes. Pure: no
// terminal is needed, so the mapping can be checked key by key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One thing read from curses: a typed character (Unicode), a key code that curses decoded
// (KEY_UP, KEY_F(1), ...), or the news that nothing more is waiting.
struct CursesInput {
  enum Kind { kChar, kKeyCode, kNone };
  Kind kind = kNone;
  int32_t value = 0;
};

// What the decoder keeps between inputs: an ESC that may be the first half of an Alt key.
struct KeyDecoderState {
  bool escPending = false;
};

// Maps one input to the keys it completes: each a single byte, or a zero byte and the scan
// character of an extended key. Usually one key; none while an ESC waits or for a key the PC
// has no code for; two when a waiting ESC turns out to be the Esc key itself.
std::vector<std::string> DecodeCursesKey(KeyDecoderState& state, CursesInput input);

}  // namespace platform
