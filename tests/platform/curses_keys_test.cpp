// The sysop's keys: what curses reads, mapped to the PC's key bytes.
#include "platform/curses_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Defined before curses.h so that ncurses declares its calls as functions and not macros.
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace {

using platform::CursesInput;

// Shorthands for the inputs of a case.
CursesInput Ch(int32_t c) {
  // Shorthands that build one curses read, a character, a key code or nothing, for the case
  // tables.
  return {CursesInput::kChar, c};
}
CursesInput Code(int32_t k) {
  return {CursesInput::kKeyCode, k};
}
CursesInput None() {
  return {CursesInput::kNone, 0};
}

// Extended key bytes: a zero, then the scan character.
std::string Ext(char scan) {
  // std::string(1, '\0') is needed because a "\0" literal would give an empty string.
  return std::string(1, '\0') + scan;
}

struct KeyCase {
  const char* name;
  // A kNone is appended to every list, which flushes any escape still waiting.
  std::vector<CursesInput> inputs;  // read in this order, then "nothing more"
  std::vector<std::string> keys;    // every key handed out, in order
};

class CursesKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(CursesKeys, MapToPcKeys) {
  platform::KeyDecoderState state;
  std::vector<std::string> keys;
  std::vector<CursesInput> inputs = GetParam().inputs;
  // The closing kNone settles any trailing escape, so every case ends with escPending false.
  inputs.push_back(None());
  for (const CursesInput& in : inputs) {
    for (const std::string& k : platform::DecodeCursesKey(state, in)) keys.push_back(k);
  }
  EXPECT_EQ(keys, GetParam().keys);
  EXPECT_FALSE(state.escPending);
}

// F1-F10 map to the scan characters ';' through 'D' in order, so F7 is 'A'; F11 and a resize give
// no key, and the keypad corners give the same codes as Home, PgUp, End and PgDn.
INSTANTIATE_TEST_SUITE_P(
    Extended, CursesKeys,
    testing::Values(KeyCase{"F1", {Code(KEY_F(1))}, {Ext(';')}},
                    KeyCase{"F2", {Code(KEY_F(2))}, {Ext('<')}},
                    KeyCase{"F7", {Code(KEY_F(7))}, {Ext('A')}},
                    KeyCase{"F10", {Code(KEY_F(10))}, {Ext('D')}},
                    KeyCase{"F11HasNoPcCode", {Code(KEY_F(11))}, {}},
                    KeyCase{"Arrows",
                            {Code(KEY_UP), Code(KEY_DOWN), Code(KEY_LEFT), Code(KEY_RIGHT)},
                            {Ext('H'), Ext('P'), Ext('K'), Ext('M')}},
                    KeyCase{"EditingKeys",
                            {Code(KEY_HOME), Code(KEY_END), Code(KEY_PPAGE), Code(KEY_NPAGE),
                             Code(KEY_IC), Code(KEY_DC)},
                            {Ext('G'), Ext('O'), Ext('I'), Ext('Q'), Ext('R'), Ext('S')}},
                    KeyCase{"KeypadCorners",
                            {Code(KEY_A1), Code(KEY_A3), Code(KEY_C1), Code(KEY_C3)},
                            {Ext('G'), Ext('I'), Ext('O'), Ext('Q')}},
                    KeyCase{"ResizeIsNoKey", {Code(KEY_RESIZE)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Enter as LF, CR or KEY_ENTER gives "\r"; 8, 127 and KEY_BACKSPACE give "\b"; wider characters
// become code page 437 bytes or are dropped when there is none, and a symbol that the code page
// shows for a control byte, such as U+2665, never becomes that control byte.
INSTANTIATE_TEST_SUITE_P(
    Plain, CursesKeys,
    testing::Values(
        KeyCase{"Letters", {Ch('a'), Ch('Z'), Ch(' '), Ch('~')}, {"a", "Z", " ", "~"}},
        KeyCase{"EnterInEveryForm", {Ch(10), Ch(13), Code(KEY_ENTER)}, {"\r", "\r", "\r"}},
        KeyCase{"BackspaceInEveryForm", {Ch(8), Ch(127), Code(KEY_BACKSPACE)}, {"\b", "\b", "\b"}},
        KeyCase{"Tab", {Ch(9)}, {"\t"}}, KeyCase{"ControlKeys", {Ch(3), Ch(26)}, {"\x03", "\x1a"}},
        KeyCase{"ZeroIsDropped", {Ch(0)}, {}},
        KeyCase{
            "AccentsBecomeCodePage437", {Ch(0xE9), Ch(0xC7), Ch(0xBD)}, {"\x82", "\x80", "\xAB"}},
        KeyCase{"BoxDrawing", {Ch(0x2554)}, {"\xC9"}},
        KeyCase{"NoCodePage437Byte", {Ch(0x20AC), Ch(0x1F600)}, {}},
        KeyCase{"SymbolsOfControlCodesAreNotControls", {Ch(0x2665), Ch(0x2190)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// After ESC the next read decides: a letter makes an Alt key whatever its case, a letter without
// an Alt code is dropped along with the ESC, and ESC, Enter or a function key first releases the
// waiting ESC, with a second ESC then waiting in its turn.
INSTANTIATE_TEST_SUITE_P(
    Escape, CursesKeys,
    testing::Values(KeyCase{"EscAlone", {Ch(27)}, {"\x1b"}},
                    KeyCase{"AltK", {Ch(27), Ch('k')}, {Ext('%')}},
                    KeyCase{"AltKShifted", {Ch(27), Ch('K')}, {Ext('%')}},
                    KeyCase{"AltC", {Ch(27), Ch('c')}, {Ext('.')}},
                    KeyCase{"AltR", {Ch(27), Ch('r')}, {Ext('\x13')}},
                    KeyCase{"OtherAltKeysAreDropped", {Ch(27), Ch('x'), Ch('y')}, {"y"}},
                    KeyCase{"EscThenEsc", {Ch(27), Ch(27)}, {"\x1b", "\x1b"}},
                    KeyCase{"EscThenEnter", {Ch(27), Ch(13)}, {"\x1b", "\r"}},
                    KeyCase{"EscThenFunctionKey", {Ch(27), Code(KEY_F(1))}, {"\x1b", Ext(';')}},
                    KeyCase{"EscThenAltK", {Ch(27), Ch(27), Ch('k')}, {"\x1b", Ext('%')}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CursesKeys, AWaitingEscapeEndsWhenNothingFollows) {
  platform::KeyDecoderState state;
  // ESC alone gives nothing yet and is held in escPending; the first kNone releases it as "\x1b",
  // and a second kNone finds nothing left.
  EXPECT_TRUE(platform::DecodeCursesKey(state, Ch(27)).empty());
  EXPECT_TRUE(state.escPending);
  EXPECT_EQ(platform::DecodeCursesKey(state, None()), std::vector<std::string>{"\x1b"});
  EXPECT_TRUE(platform::DecodeCursesKey(state, None()).empty());
}

}  // namespace
