// Code page 437 (the PC's character set) and Unicode, both ways.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character that shows `byte` as the PC screen drew it: symbols for 01-1F and
// 7F (smileys, card suits, arrows, house), box drawing and accents above 7F, a blank for 00.
char32_t Cp437ToUnicode(uint8_t byte);

// The code-page-437 byte for `ch`, or -1 when the code page has none. Characters below 80 hex
// are themselves (controls too); a PC symbol glyph such as U+2665 gives its byte (03).
int UnicodeToCp437(char32_t ch);

// Appends the UTF-8 form of the Unicode character `ch` (one to four bytes) to `out`.
void AppendUtf8(std::string& out, char32_t ch);

// Reads UTF-8 one byte at a time, as bytes arrive from a line.
class Utf8Decoder {
 public:
  // Push gives these instead of a character: a sequence is under way, or a byte broke the
  // rules (overlong forms, surrogates, beyond U+10FFFF, a stray continuation byte).
  static constexpr char32_t kMore = 0xFFFFFFFF;
  static constexpr char32_t kBad = 0xFFFFFFFE;

  // Takes one byte: the character it completes, kMore or kBad. A byte that breaks off a
  // sequence drops what was held and is read afresh.
  char32_t Push(uint8_t byte);
  // True while part of a sequence is held.
  bool Holding() const { return need_ > 0; }

 private:
  char32_t value_ = 0;
  char32_t least_ = 0;  // the smallest value the sequence under way may have
  int need_ = 0;        // continuation bytes still to come
};

// The code-page-437 form of UTF-8 `text`, `missing` for each character the code page has no
// form for; nothing when `text` is not valid UTF-8.
std::optional<std::string> Utf8ToCp437(std::string_view text, char missing = '?');

}  // namespace platform
