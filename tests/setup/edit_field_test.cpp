// The field editor: every key of the one-line editor, the digits-only and capitals rules,
// the colours and the cursor's shape.
#include "config/edit_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "tests/setup/setup_fixture.h"

namespace setuptest {
namespace {

// Every test puts the field at this row and column, and the Text, Attr and console cursor checks
// read the screen back from the same place.
constexpr int kRow = 5, kCol = 28;

class EditFieldTest : public SetupFixture {
 protected:
  // Edits `text` with the scripted keys.
  setup::FieldEdit Edit(const std::string& text, bool capitals = false, bool digits = false) {
    // The field ends drawn in 0x0F and is drawn in 0x1F while it is being edited, as
    // EditColourWhileEditingRestColourAfter shows; the field is as wide as the text passed in.
    return setup::EditField(io, text, kRow, kCol, capitals, digits, 0x0F, 0x1F);
  }
};

// One editing case: the field, the keys pressed, the text and ending key that come back.
struct EditCase {
  const char* name;
  std::string text;
  bool capitals;
  bool digits;
  // Each string is one key press, queued in order before the edit starts.
  std::vector<std::string> keys;
  std::string wantText;
  // The key that ended the edit; when typing fills the last position, this is the typed character
  // itself.
  std::string wantKey;
};

// Presses every key of a case, each a string of one key.
void Script(SysopKeyboard& keys, const std::vector<std::string>& list) {
  // All keys are queued before EditField runs, so the editor reads them in this order as it asks
  // for each key.
  for (const std::string& k : list) keys.Press(k);
}

TEST_F(EditFieldTest, KeysTable) {
  // The field keeps its width: in the insert case, "abcd" with Ins and Q becomes "Qabc", and the d
  // is pushed off the end.
  const std::vector<EditCase> cases = {
      {"overwrite replaces under the cursor",
       "xyz  ",
       false,
       false,
       {"a", "b", kEnter},
       "abz  ",
       kEnter},
      {"insert pushes the rest right and loses the last",
       "abcd",
       false,
       false,
       {kIns, "Q", kEnter},
       "Qabc",
       kEnter},
      {"insert toggles back to overwrite",
       "abcd",
       false,
       false,
       {kIns, kIns, "Q", kEnter},
       "Qbcd",
       kEnter},
      {"typing into the last position ends with that key",
       "ab",
       false,
       false,
       {"x", "y"},
       "xy",
       "y"},
      {"backspace at the first position ends",
       "abc",
       false,
       false,
       {kBackspace},
       "abc",
       kBackspace},
      {"backspace removes left of the cursor",
       "abcd",
       false,
       false,
       {kRight, kRight, kBackspace, kEnter},
       "acd ",
       kEnter},
      {"del removes under the cursor",
       "abcd",
       false,
       false,
       {kRight, kDel, kEnter},
       "acd ",
       kEnter},
      {"left at the first position ends", "abc", false, false, {kLeft}, "abc", kLeft},
      {"left moves back inside the field",
       "abc",
       false,
       false,
       {kRight, kLeft, "z", kEnter},
       "zbc",
       kEnter},
      {"right at the last position ends", "ab", false, false, {kRight, kRight}, "ab", kRight},
      {"end goes after the last non-blank",
       "ab  ",
       false,
       false,
       {kEnd, "c", kEnter},
       "abc ",
       kEnter},
      {"end in a full field is its last position", "abcd", false, false, {kEnd, "x"}, "abcx", "x"},
      {"end in a blank field is the first position",
       "   ",
       false,
       false,
       {kEnd, "x", kEnter},
       "x  ",
       kEnter},
      {"home goes to the first position",
       "abc",
       false,
       false,
       {kEnd, kHome, "z", kEnter},
       "zbc",
       kEnter},
      {"alt-c blanks the field",
       "abcd",
       false,
       false,
       {kRight, kAltC, "x", kEnter},
       "x   ",
       kEnter},
      {"alt-r brings the first text back",
       "abcd",
       false,
       false,
       {"z", "z", kAltR, kEnter},
       "abcd",
       kEnter},
      {"capitals show the text and typed letters as capitals",
       "abc ",
       true,
       false,
       {"d", kEnter},
       "DBC ",
       kEnter},
      {"capitals leave other characters alone",
       "    ",
       true,
       false,
       {"1", "\x84", kEnter},
       "1\x84  ",
       kEnter},
      {"digits only takes digits, signs, point and E",
       "        ",
       false,
       true,
       {"1", "a", "E", "-", "e", ".", "+", "x", " ", kEnter},
       "1E-e.+  ",
       kEnter},
      {"digits only with capitals makes e an E", "  ", true, true, {"e", kEnter}, "E ", kEnter},
      {"tab ends", "ab", false, false, {kTab}, "ab", kTab},
      {"esc ends", "ab", false, false, {"x", kEsc}, "xb", kEsc},
      {"another control key ends", "ab", false, false, {"\x01"}, "ab", "\x01"},
      {"up ends", "ab", false, false, {kUp}, "ab", kUp},
      {"page down ends", "ab", false, false, {kPgDn}, "ab", kPgDn},
      {"a function key ends", "ab", false, false, {kF1}, "ab", kF1},
  };
  for (const EditCase& c : cases) {
    // Labels any failure below with the case's name, since all cases share one test.
    SCOPED_TRACE(c.name);
    Script(keys, c.keys);
    const setup::FieldEdit got = Edit(c.text, c.capitals, c.digits);
    EXPECT_EQ(got.text, c.wantText);
    EXPECT_EQ(got.key, c.wantKey);
    // Fails if a case ends with keys still queued, so leftover keys cannot leak into the next
    // case's edit.
    EXPECT_TRUE(keys.Done());
  }
}

// A field that stops at its limit: typing on at the end is refused instead of ending the
// edit, so the form never starts the field again over its own start.
TEST_F(EditFieldTest, FieldThatStopsAtItsLimitRefusesCharactersPastIt) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> keys;
    std::string wantText;
  } cases[] = {
      {"typing past the end is refused", "    ", {"a", "b", "c", "d", "e", "f", kEnter}, "abcd"},
      {"insert past the end is refused", "    ", {kIns, "a", "b", "c", "d", "e", kEnter}, "abcd"},
      {"backspace after the end takes the last", "abcd", {kEnd, kBackspace, "x", kEnter}, "abcx"},
      {"end in a full field is after it", "abcd", {kEnd, "x", kLeft, "y", kEnter}, "abcy"},
      {"del after the end does nothing", "abcd", {kEnd, kDel, kEnter}, "abcd"},
  };
  // For example, "end in a full field is after it": End puts the cursor past d, x is refused, Left
  // lands on d, and y overwrites it, giving "abcy".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script(keys, c.keys);
    const setup::FieldEdit got =
        setup::EditField(io, c.text, kRow, kCol, false, false, 0x0F, 0x1F, {0, true});
    EXPECT_EQ(got.text, c.wantText);
    // Every case ends with Enter, because a key past the limit no longer ends the edit.
    EXPECT_EQ(got.key, kEnter);
    EXPECT_TRUE(keys.Done());
  }
}

// A field longer than its cells scrolls sideways with the cursor and writes only its cells.
TEST_F(EditFieldTest, LongFieldScrollsSidewaysWithinItsCells) {
  // At 50 characters, the path is far wider than the 10 cells the field shows, but it fits the
  // 60-character text.
  const std::string path = "/srv/bbs/synchronet/text/menu/bulletins/CWBULL.ASC";  // 50
  const std::string blank(60, ' ');
  const auto edit = [&] {
    return setup::EditField(io, blank, kRow, kCol, true, false, 0x0F, 0x1F, {10, true});
  };
  keys.Type(path);
  // The keys run out before any ending key arrives, so the edit is cut off mid-way and the screen
  // can be read as it stands.
  EXPECT_THROW(edit(), OutOfKeys);
  // The cursor sits at position 50, shown in the last cell, so the view starts at 41; cells show
  // "WBULL.ASC" and a blank, and the last two characters read lie outside the field.
  EXPECT_EQ(Text(kRow, kCol, 12), "WBULL.ASC   ");  // the end in view, the cursor after it
  EXPECT_EQ(console.col(), kCol + 9);

  // After Home and three Rights, the cursor is at position 3, so the view scrolls back to start at
  // 0.
  keys.Type(path).Press(kHome).Press(kRight, 3);
  EXPECT_THROW(edit(), OutOfKeys);
  EXPECT_EQ(Text(kRow, kCol, 12), "/SRV/BBS/S  ");
  EXPECT_EQ(console.col(), kCol + 3);

  keys.Type(path).Press(kHome).Press(kEnd).Press(kEnter);
  const setup::FieldEdit got = edit();
  // Scrolling loses nothing: the returned text is the whole path in capitals, padded to 60.
  EXPECT_EQ(got.text, setup::Fit(config::Upper(path), 60));  // the whole path, nothing lost
  EXPECT_EQ(Text(kRow, kCol, 12), "/SRV/BBS/S  ");           // at rest: its start
  EXPECT_EQ(Attr(kRow, kCol + 9), 0x0F);
  // Only the field's 10 cells are written; the cell after them keeps 0x07.
  EXPECT_EQ(Attr(kRow, kCol + 10), 0x07);
}

TEST_F(EditFieldTest, EditColourWhileEditingRestColourAfter) {
  keys.Type("Q");
  // Only Q is queued, so the edit throws while it waits for the next key, leaving the field in its
  // editing colour with the cursor after Q.
  EXPECT_THROW(Edit("abc"), OutOfKeys);  // stopped while waiting for the second key
  EXPECT_EQ(Text(kRow, kCol, 3), "Qbc");
  for (int c = kCol; c < kCol + 3; ++c) EXPECT_EQ(Attr(kRow, c), 0x1F);
  EXPECT_TRUE(console.cursorVisible());
  EXPECT_EQ(console.row(), kRow);
  EXPECT_EQ(console.col(), kCol + 1);

  // With Enter queued, this edit finishes, so the field is redrawn in its rest colour and the
  // cursor is hidden.
  keys.Press(kEnter);
  Edit("xyz");
  EXPECT_EQ(Text(kRow, kCol, 3), "xyz");
  for (int c = kCol; c < kCol + 3; ++c) EXPECT_EQ(Attr(kRow, c), 0x0F);
  EXPECT_FALSE(console.cursorVisible());
}

TEST_F(EditFieldTest, CursorIsAnUnderlineInOverwriteAndABlockInInsert) {
  // No keys are queued, so the edit stops at once, showing the cursor as it starts.
  EXPECT_THROW(Edit("abc"), OutOfKeys);
  EXPECT_FALSE(console.cursorBlock());  // every edit begins in overwrite mode
  keys.Press(kIns);
  EXPECT_THROW(Edit("abc"), OutOfKeys);
  EXPECT_TRUE(console.cursorBlock());
  keys.Press(kEnter);
  Edit("abc");
  // After the edit ends, the cursor is an underline again, even though the edit before it was left
  // in insert mode.
  EXPECT_FALSE(console.cursorBlock());
}

}  // namespace
}  // namespace setuptest
