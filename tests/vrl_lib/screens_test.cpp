// Screen-library display: commands, macro fields, listing keys and the library file.
#include "vrl_lib/screens.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/library_files.h"
#include "tests/support/test_door.h"
#include "vrl_lib/output.h"

namespace {

using cwtest::ConsoleText;
using cwtest::TestDoor;
using vrl::Door;

// ---- Macro fields ---------------------------------------------------------------------

struct FieldCase {
  // The name becomes the test's name. The field is the whole macro with both @ signs, and its
  // length is the width of the text shown; setup, when not null, changes the door first.
  const char* name;
  std::string field;
  void (*setup)(Door&);
  std::string shown;
};

class MacroField : public ::testing::TestWithParam<FieldCase> {};

// Each case builds a fresh door, so one case's setup never reaches another.
TEST_P(MacroField, FillsItsWidth) {
  TestDoor t;
  t.door.SysopName = "Ann Lee";
  t.door.BBSName = "The Long Name BBS";
  t.door.BBSType = "PCBoard";
  t.door.CommentLine = "Welcome";
  t.door.CopyrightLine = "(c) Makers";
  t.door.MidnightCutMinutes = 37;
  if (GetParam().setup) GetParam().setup(t.door);
  EXPECT_EQ(vrl::MacroFieldText(t.door, GetParam().field), GetParam().shown);
}

// Widths traced: "@BBS@" is 5 wide, so "The Long Name BBS" becomes "The L". "@FN      @" is 10, so
// CRTWALLS gets two blanks after it. A centred 5-letter title in 11 columns gets two blanks before
// and four after. ADJ alone keeps its bare number. CONFIGSYSOP and BBSTYPE are matched before
// SYSOP and BBS.
INSTANTIATE_TEST_SUITE_P(
    Screens, MacroField,
    ::testing::Values(
        FieldCase{"CentredTitleOfFullWidth", "@~GAMENAME@", nullptr, "Court Walls"},
        FieldCase{"CentredShortTitleStartsAtColumn3", "@~GAMENAME@",
                  [](Door& d) { d.GameTitle = "Walls"; }, "  Walls    "},
        FieldCase{"CentredLongTitleIsCut", "@~GAMENAME@",
                  [](Door& d) { d.GameTitle = "Court Walls Deluxe"; }, "Court Walls"},
        FieldCase{"VersionIsCutToTheField", "@VERSION@", nullptr, "Version 1"},
        FieldCase{"AdjShrinksToItsNumber", "@ADJ@", nullptr, "37"},
        FieldCase{"AdjIgnoresWidthAndCentring", "@~ADJ      @", nullptr, "37"},
        FieldCase{"UnknownWordShowsBlanks", "@NOTHING@", nullptr, "         "},
        FieldCase{"ConfigSysopBeforeSysop", "@CONFIGSYSOP@", nullptr, "Ann Lee      "},
        FieldCase{"Sysop", "@SYSOP@", nullptr, "Ann Lee"},
        FieldCase{"BbsTypeBeforeBbs", "@BBSTYPE@", nullptr, "PCBoard  "},
        FieldCase{"ConfigBbs", "@CONFIGBBS              @", nullptr, "The Long Name BBS        "},
        FieldCase{"BbsIsCut", "@BBS@", nullptr, "The L"},
        FieldCase{"Comment", "@COMMENT  @", nullptr, "Welcome    "},
        FieldCase{"Copyright", "@COPYRIGHT  @", nullptr, "(c) Makers   "},
        FieldCase{"FileBase", "@FN      @", nullptr, "CRTWALLS  "},
        FieldCase{"WordAnywhereInside", "@  ~  FN   @", nullptr, " CRTWALLS   "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Entry texts ----------------------------------------------------------------------

struct TextCase {
  // The caller's and the local console's first rows must both equal row1.
  const char* name;
  std::string text;
  std::string sent;  // bytes to the caller
  std::string row1;  // the caller's first row afterwards
};

class EntryText : public ::testing::TestWithParam<TextCase> {};

// Entry 1 is padding, so showing entry 2 tests that the index selects the second text.
TEST_P(EntryText, SendsExactlyTheseBytes) {
  TestDoor t;
  cwtest::WriteLibrary(t.dir, {"unused", GetParam().text});
  vrl::ShowScreen(t.door, 2, false, "");
  EXPECT_EQ(t.Sent(), GetParam().sent);
  EXPECT_EQ(t.caller.Row(1), GetParam().row1);
  EXPECT_EQ(cwtest::ConsoleRow(t.console, 1), GetParam().row1);
  EXPECT_EQ(t.door.OutLine, "");
}

// As named: ESC F, ESC B, ESC J and ESC P take byte arguments and become SGR colours,
// cursor-forward and cursor-position sequences. "@FN@" is 4 wide, so it shows CRTW. An
// unterminated field runs to the end of the text, 12 wide here. A command cut short by the end of
// the text sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Screens, EntryText,
    ::testing::Values(TextCase{"PlainText", "Hello", "Hello", "Hello"},
                      TextCase{"EscWithAnotherByteShowsThatByte", "a\x1bQb", "aQb", "aQb"},
                      TextCase{"ForegroundCharacterZeroIsBlack",
                               "\x1b"
                               "F0x",
                               "\x1b[0;30mx", "x"},
                      TextCase{"ForegroundByte14IsYellow",
                               "\x1b"
                               "F\x0ex",
                               "\x1b[1;33mx", "x"},
                      TextCase{"Background",
                               "\x1b"
                               "B\x04x",
                               "\x1b[41mx", "x"},
                      TextCase{"ColumnSkip",
                               "a\x1bJ\x05"
                               "b",
                               "a\x1b[5Cb", "a     b"},
                      TextCase{"Position", "\x1bP\x01\x07x", "\x1b[1;7Hx", "      x"},
                      TextCase{"FieldShowsTextBeforeIt", "ab@FN@c", "abCRTWc", "abCRTWc"},
                      TextCase{"UnterminatedFieldTakesTheRest", "x@GAMENAME yz", "xCourt Walls ",
                               "xCourt Walls"},
                      TextCase{"LoneEscAtTheEndIsDropped", "ab\x1b", "ab", "ab"},
                      TextCase{"CommandCutByTheEndIsDropped", "ab\x1bP\x03", "ab", "ab"},
                      TextCase{"EmptyEntry", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowScreen, ClearsFirstWhenAsked) {
  TestDoor t;
  cwtest::WriteLibrary(t.dir, {"hi"});
  t.door.OutLine = "stale";
  // Clearing sends a black background, an erase and a home before the text; the stale OutLine is
  // not sent.
  vrl::ShowScreen(t.door, 1, true, "");
  EXPECT_EQ(t.Sent(), "\x1b[40m\x1b[2J\x1b[1;1Hhi");
}

TEST(ShowScreen, DrawsColouredPositionedFieldsOnBothScreens) {
  TestDoor t;
  t.door.GameTitle = "Walls";
  // ESC P puts the cursor at row 5, column 10; then colours 14 on 1, then the 11-wide title
  // between brackets, 13 columns in all.
  cwtest::WriteLibrary(t.dir, {"\x1bP\x05\x0a\x1b"
                               "F\x0e\x1b"
                               "B\x01[@~GAMENAME@]\r\nnext"});
  vrl::ShowScreen(t.door, 1, false, "");
  t.Sent();
  EXPECT_EQ(t.caller.Text(5, 10, 13), "[  Walls    ]");
  EXPECT_EQ(ConsoleText(t.console, 5, 10, 13), "[  Walls    ]");
  EXPECT_EQ(t.caller.Fg(5, 13), 14);
  EXPECT_EQ(t.caller.Bg(5, 13), 1);
  EXPECT_EQ(t.console.screen().Fg(5, 13), 14);
  EXPECT_EQ(t.console.screen().Bg(5, 13), 1);
  EXPECT_EQ(t.caller.Row(6), "next");
}

TEST(ShowScreen, ReadsTheLibraryWithTheGivenExtension) {
  TestDoor t;
  cwtest::WriteLibrary(t.dir, {"standard"});
  cwtest::WriteLibrary(t.dir, {"other"}, "CRTWALLS.ALT");
  // Blanks-only extension reads the standard library. With no clear, both texts land on row 1 side
  // by side.
  vrl::ShowScreen(t.door, 1, false, "ALT");
  vrl::ShowScreen(t.door, 1, false, "  ");
  t.Sent();
  EXPECT_EQ(t.caller.Row(1), "otherstandard");
}

TEST(ShowScreen, FileErrorsGoToTheErrorTrapWhichMayRetry) {
  TestDoor t;
  std::vector<int> errors;
  // The trap puts the file back, and ShowScreen tries again once the trap returns; the single
  // entry in errors shows one failed attempt.
  t.door.hooks.errorTrap = [&](const platform::RunError& e) {
    errors.push_back(e.number());
    cwtest::WriteLibrary(t.dir, {"found"});  // the sysop puts the file back: retried
  };
  vrl::ShowScreen(t.door, 1, false, "");
  EXPECT_EQ(errors, std::vector<int>{platform::kFileNotFound});
  t.Sent();
  EXPECT_EQ(t.caller.Row(1), "found");
}

TEST(ShowScreen, WithoutAnErrorTrapTheFileErrorIsRaised) {
  TestDoor t;
  try {
    vrl::ShowScreen(t.door, 1, false, "");
    ADD_FAILURE() << "no error";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.number(), platform::kFileNotFound);
  }
}

TEST(ShowScreen, CarrierNoticeIsShownThroughTheInstalledLibrary) {
  TestDoor t;
  std::vector<std::string> texts(21);
  // Index 20 is entry 21, the carrier notice; it draws at row 5, column 5.
  texts[20] =
      "\x1bP\x05\x05"
      "Carrier lost";
  cwtest::WriteLibrary(t.dir, texts);
  // Once the library is installed, CheckCarrier draws the notice from it and then ends the run
  // with kCarrierDropped.
  vrl::UseScreenLibrary(t.door);
  t.line.DropCarrier();
  EXPECT_THROW(vrl::CheckCarrier(t.door), vrl::EndOfRun);
  EXPECT_EQ(ConsoleText(t.console, 5, 5, 12), "Carrier lost");
  EXPECT_EQ(t.door.ExitReason, vrl::kCarrierDropped);
}

// ---- Listing keys -------------------------------------------------------------------

// A caller who presses a key as soon as some text has reached the screen.
class KeyAfterText : public serial::LoopbackConnection {
 public:
  // The key is typed once, on the first Send whose bytes hold the whole trigger; a trigger split
  // across two sends never fires.
  KeyAfterText(std::string trigger, std::string key)
      : trigger_(std::move(trigger)), key_(std::move(key)) {}
  void Send(std::string_view bytes) override {
    LoopbackConnection::Send(bytes);
    if (!pressed_ && bytes.find(trigger_) != std::string_view::npos) {
      pressed_ = true;
      Type(key_);
    }
  }

 private:
  std::string trigger_, key_;
  bool pressed_ = false;
};

// Entry 1: four rows of text with positions between them and a field at the end.
const std::string kLongEntry =
    "one\x1bP\x02\x01two\x1bP\x03\x01three\x1bP\x04\x01"
    "four@FN@";

class ListingKeys : public ::testing::Test {
 protected:
  // Shows the long entry while the caller presses `key` once "two" has been sent.
  void ShowWithKey(const std::string& key, bool poll) {
    // The door's line is swapped for the key-pressing one, so the key arrives while the entry is
    // being sent; only a space aborts.
    cwtest::WriteLibrary(t.dir, {kLongEntry});
    line = std::make_unique<KeyAfterText>("two", key);
    t.door.comm = line.get();
    t.door.PollKeyAfterPrint = poll;
    t.door.AbortKeys = " ";
    vrl::ShowScreen(t.door, 1, false, "");
    // Everything the door sent is replayed onto a caller screen for row checks.
    caller.Feed(line->TakeSent());
  }
  TestDoor t;
  std::unique_ptr<KeyAfterText> line;
  cwtest::CallerScreen caller;
};

// The space arrives with "two". The display stops at the next command, the position before
// "three", so rows 3 and 4 stay blank and KeyIn keeps the key.
TEST_F(ListingKeys, AbortKeyStopsAfterTheNextCommand) {
  t.door.MultiNode = true;
  ShowWithKey(" ", true);
  EXPECT_EQ(caller.Row(1), "one");
  EXPECT_EQ(caller.Row(2), "two");
  EXPECT_EQ(caller.Row(3), "");
  EXPECT_EQ(caller.Row(4), "");
  EXPECT_EQ(t.door.KeyIn, " ");
  EXPECT_EQ(t.door.OutLine, "");
  // The library is closed: another node may take it whole.
  EXPECT_NO_THROW(platform::RecordFile(t.files, "CRTWALLS.SLB", 28,
                                       platform::RecordFile::Mode::kReadWrite,
                                       platform::Lock::kExclusive));
}

// A key not in AbortKeys lets the display run to the end, field included.
TEST_F(ListingKeys, OtherKeysDoNotStopTheDisplay) {
  ShowWithKey("x", true);
  EXPECT_EQ(caller.Row(4), "fourCRTW");
}

TEST_F(ListingKeys, WithoutPollingTheKeyWaitsForTheNextInput) {
  // Without polling nothing reads the key during the display, so it stays waiting on the line.
  ShowWithKey(" ", false);
  EXPECT_EQ(caller.Row(4), "fourCRTW");
  EXPECT_TRUE(line->CharsWaiting());
}

TEST(ShowScreen, AbortKeyTypedBeforeStopsAtTheFirstField) {
  TestDoor t;
  cwtest::WriteLibrary(t.dir, {"abc@FN@def"});
  t.door.PollKeyAfterPrint = true;
  t.door.AbortKeys = "12";
  // The abort key is typed before the display starts; the text stops when the field is reached, so
  // "abc" is shown and the field and "def" are not.
  t.line.Type("2");
  vrl::ShowScreen(t.door, 1, false, "");
  t.Sent();
  EXPECT_EQ(t.caller.Row(1), "abc");
  EXPECT_EQ(t.door.KeyIn, "2");
}

}  // namespace
