// Code page 437 (the PC's character set) and Unicode, both ways.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The Unicode character that shows `byte` as the PC screen drew it: symbols for 01-1F and
// 7F (smileys, card suits, arrows, house), box drawing and accents above 7F, a blank for 00.
char32_t Cp437ToUnicode(uint8_t byte);

// The code-page-437 byte for `ch`, or -1 when the code page has none. Characters below 80 hex
// are themselves (controls too); a PC symbol glyph such as U+2665 gives its byte (03).
int UnicodeToCp437(char32_t ch);

// Appends the UTF-8 form of the Unicode character `ch` (one to four bytes) to `out`.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace platform
