// Code page 437 and Unicode, both ways.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>

namespace {

using platform::AppendUtf8;
using platform::Cp437ToUnicode;
using platform::UnicodeToCp437;

TEST(Cp437, EveryByteButZeroComesBack) {
  // Decoding then encoding each byte from 1 to 255 gives it back; 0 is left out because it decodes
  // to a space, which encodes as 0x20.
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << "byte " << b;
  }
}

TEST(Cp437, GlyphsAreDistinctAndNeverControls) {
  std::set<char32_t> seen;
  // All 255 nonzero bytes give distinct code points, none of them a C0 control, DEL or a C1
  // control, so even the low control bytes show as symbols.
  for (int b = 1; b < 256; ++b) {
    const char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " repeats a glyph";
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "byte " << b << " is a control";
  }
}

struct Pair {
  int byte;
  char32_t unicode;
};

class Cp437Glyph : public testing::TestWithParam<Pair> {};

TEST_P(Cp437Glyph, MatchesTheTable) {
  // Samples from each range of the table, byte 0 included.
  EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(GetParam().byte)), GetParam().unicode);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, Cp437Glyph,
    testing::Values(Pair{0x00, U' '}, Pair{0x01, U'\u263A'}, Pair{0x03, U'\u2665'},
                    Pair{0x04, U'\u2666'}, Pair{0x05, U'\u2663'}, Pair{0x06, U'\u2660'},
                    Pair{0x0A, U'\u25D9'}, Pair{0x1B, U'\u2190'}, Pair{0x1F, U'\u25BC'},
                    Pair{0x41, U'A'}, Pair{0x7F, U'\u2302'}, Pair{0x80, U'\u00C7'},
                    Pair{0x9E, U'\u20A7'}, Pair{0xAB, U'\u00BD'}, Pair{0xB0, U'\u2591'},
                    Pair{0xB3, U'\u2502'}, Pair{0xC9, U'\u2554'}, Pair{0xCD, U'\u2550'},
                    Pair{0xDB, U'\u2588'}, Pair{0xDF, U'\u2580'}, Pair{0xE1, U'\u00DF'},
                    Pair{0xE6, U'\u00B5'}, Pair{0xF9, U'\u2219'}, Pair{0xFA, U'\u00B7'},
                    Pair{0xFE, U'\u25A0'}, Pair{0xFF, U'\u00A0'}));

TEST(Cp437, AsciiIsItselfAndTheRestHasNoByte) {
  // Code points below 0x80 map to themselves; anything without a glyph in the code page, a C1
  // control included, gives -1.
  for (char32_t c = 0; c < 0x80; ++c) EXPECT_EQ(UnicodeToCp437(c), static_cast<int>(c));
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // euro sign
  EXPECT_EQ(UnicodeToCp437(U'\u00C0'), -1);  // A grave
  EXPECT_EQ(UnicodeToCp437(U'\u0085'), -1);  // a C1 control
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), -1);
}

struct Utf8Case {
  char32_t ch;
  std::string bytes;
};

class Utf8Form : public testing::TestWithParam<Utf8Case> {};

// Each length boundary, and a character appended after text already there.
TEST_P(Utf8Form, AppendsTheBytesAfterWhatIsThere) {
  // The "x" already in the string must survive, so AppendUtf8 adds to the end and never replaces.
  std::string out = "x";
  AppendUtf8(out, GetParam().ch);
  EXPECT_EQ(out, "x" + GetParam().bytes);
}

// The cases sit on each side of the length boundaries, 0x7F/0x80, 0x7FF/0x800 and 0xFFFF/0x10000,
// up to the last code point 0x10FFFF.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Utf8Form,
    testing::Values(Utf8Case{U'\0', std::string(1, '\0')}, Utf8Case{U'A', "A"},
                    Utf8Case{0x7F, "\x7F"}, Utf8Case{0x80, "\xC2\x80"},
                    Utf8Case{U'\u00C7', "\xC3\x87"}, Utf8Case{0x7FF, "\xDF\xBF"},
                    Utf8Case{0x800, "\xE0\xA0\x80"}, Utf8Case{U'\u2665', "\xE2\x99\xA5"},
                    Utf8Case{0xFFFF, "\xEF\xBF\xBF"}, Utf8Case{0x10000, "\xF0\x90\x80\x80"},
                    Utf8Case{U'\U0001F600', "\xF0\x9F\x98\x80"},
                    Utf8Case{0x10FFFF, "\xF4\x8F\xBF\xBF"}));

}  // namespace

namespace {

TEST(Utf8ToCp437, ValidTextIsConvertedAndTheRestRefused) {
  // Malformed UTF-8 makes the whole result nullopt: a truncated or broken sequence, an overlong
  // form, a surrogate, a code point beyond U+10FFFF, or a lone code-page byte such as 0x89; a
  // valid character with no form in the code page becomes "?", and empty text stays empty.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Ann Lee", "Ann Lee"},
      {"Zo\u00EB \u00C7a",
       "Zo\x89 \x80"
       "a"},
      {"\u2665\u2554", "\x03\xC9"},
      {"Li \u674E", "Li ?"},               // no form in the code page
      {"Zo\x89", std::nullopt},            // already code page 437
      {"\xC3", std::nullopt},              // cut short
      {"\xC3(", std::nullopt},             // broken off
      {"\xC0\xAF", std::nullopt},          // an overlong slash
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // beyond U+10FFFF
      {"", ""},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(platform::Utf8ToCp437(text), want) << text;
}

TEST(Utf8Decoder, ABrokenSequenceIsDroppedAndTheNextByteReadAfresh) {
  platform::Utf8Decoder d;
  // Push answers kMore while a sequence is unfinished; a plain byte arriving mid-sequence drops
  // what was held and is decoded itself, a lone continuation byte is kBad, and C3 A9 then decodes
  // to U+00E9.
  EXPECT_EQ(d.Push(0xE2), platform::Utf8Decoder::kMore);
  EXPECT_TRUE(d.Holding());
  EXPECT_EQ(d.Push('q'), U'q');
  EXPECT_FALSE(d.Holding());
  EXPECT_EQ(d.Push(0x80), platform::Utf8Decoder::kBad);
  EXPECT_EQ(d.Push(0xC3), platform::Utf8Decoder::kMore);
  EXPECT_EQ(d.Push(0xA9), U'\u00E9');
}

}  // namespace
