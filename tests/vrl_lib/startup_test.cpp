// The opening of a run: where the console goes, the caller's terminal, the status lines,
// the opening questions, the picture file, the help pager and the wipes.
#include "vrl_lib/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "platform/local_terminal.h"
#include "tests/support/library_files.h"
#include "tests/support/test_door.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"

namespace {

using cwtest::ConsoleRow;
using cwtest::ConsoleText;
using cwtest::TestDoor;

// Library text that shows `text` at (row, col).
std::string At(int row, int col, const std::string& text) {
  // The row and column travel as single raw bytes right after the "\x1bP" pair, so At(5, 30, ...)
  // sends char 5 and then char 30 before the text. Both values must fit in a char.
  return std::string("\x1bP") + static_cast<char>(row) + static_cast<char>(col) + text;
}

// The token an entry leaves on the screen.
std::string Token(int entry) {
  // Tokens are written as "{n}" so that HelpDoor::Run can find each '{' in the sent bytes and read
  // the number after it. Token(84) is "{84}", four characters wide, while a one-digit token such
  // as Token(1) is three wide, which is why the console checks read widths of 3 or 4.
  return "{" + std::to_string(entry) + "}";
}

// A library whose entries leave their tokens: the opening screen at row 5, its questions at
// rows 18 and 20, the help frame at row 2, page prompts at row 23 and pages at row 10.
void WriteTokenLibrary(const TestDoor& t) {
  // Entries are numbered from 1 in the tests and from 0 in the vector, hence texts[n - 1].
  // Eighty-seven slots reach the last help page, and every entry not set here stays an empty
  // string.
  std::vector<std::string> texts(87);
  texts[1 - 1] = At(5, 30, Token(1));
  texts[3 - 1] = At(18, 10, Token(3));
  texts[9 - 1] = At(20, 10, Token(9));
  texts[18 - 1] = At(2, 30, Token(18));
  texts[19 - 1] = At(23, 26, Token(19));
  texts[20 - 1] = At(23, 26, Token(20));
  // All six help pages draw at row 10, column 5, so each page overwrites the previous page's
  // token.
  for (int page = 82; page <= 87; ++page) texts[page - 1] = At(10, 5, Token(page));
  cwtest::WriteLibrary(t.dir, texts);
}

// Writes the configuration: sysop "Ann Lee", single-node unless `multiNode`.
void WriteConfig(const TestDoor& t, bool multiNode = false) {
  config::ConfigFile c;
  c.BBSName = "The Court BBS";
  c.SysopName = "Ann Lee";
  // The midnight-cut question depends on this flag: only the multi-node configuration leads
  // StartUp to set MidnightCutMinutes.
  c.MultiNode = multiNode ? "Y" : "N";
  c.LogSetting = "LOG";
  c.BBSType = "Wildcat";
  c.DropFileName = "DOOR.SYS";
  c.HandsPerDay = "3";
  c.OtherDaysPerDay = "2";
  c.AheadFromDay = "15";
  const platform::Bytes bytes = c.Serialize();
  // Serialize gives bytes, which are turned into a std::string so the scratch directory can write
  // them under the configuration's file name.
  t.dir.Write("CRTWALLS.CFG", std::string(bytes.begin(), bytes.end()));
}

// A caller's line that keeps every send apart, so the pieces of a picture can be counted.
class PieceLine : public serial::LoopbackConnection {
 public:
  // Notes the send as one piece, then sends it.
  void Send(std::string_view bytes) override {
    // The bytes are recorded before they are passed on, so `pieces` holds one entry per Send call
    // in send order while the loopback still receives everything.
    pieces.emplace_back(bytes);
    serial::LoopbackConnection::Send(bytes);
  }
  std::vector<std::string> pieces;
};

// A door about to start: a token library, a configuration, and a drop-file step that makes
// the run a caller's run with ANSI colour and an hour.
struct StartDoor : TestDoor {
  StartDoor() {
    WriteTokenLibrary(*this);
    WriteConfig(*this);
    // This step makes the run a caller's run: the line is open, GraphicsMode is 1, the caller is
    // named and SetTimes gives 60 minutes. When dropFileSaysLocal is set, LocalMode is switched on
    // afterwards.
    plan.steps.dropFile = [this](vrl::Door& d) {
      d.CommOpen = true;
      d.GraphicsMode = 1;
      d.UserName = "TEST CALLER";
      int minutes = 60;
      vrl::SetTimes(d, minutes);
      if (dropFileSaysLocal) d.LocalMode = true;
    };
    // Each console attachment records whether the run was local and whether SysopName was already
    // filled. A filled name shows that the configuration had been read first. The console's colour
    // is taken from attachedColour, so tests can choose a monochrome console.
    plan.attachConsole = [this](vrl::Door& d, bool localRun) {
      attachments.push_back(localRun);
      attachedAfterConfig.push_back(!d.SysopName.empty());
      local.colour = attachedColour;
    };
  }
  // Types caller bytes `at` seconds from now.
  void CallerTypesAt(double at, const std::string& bytes) {
    // The bytes are captured by value because the lambda runs later on the test clock, after this
    // call has returned.
    clock.After(at, [this, bytes] { line.Type(bytes); });
  }
  // Types local keys `at` seconds from now (keys typed ahead of a key wait are dropped).
  void SysopTypesAt(double at, const std::string& keys) {
    // Because keys typed ahead of a key wait are dropped, the tests schedule sysop keys a second
    // or more after the start.
    clock.After(at, [this, keys] { local.Type(keys); });
  }
  // Runs StartUp; the exit reason when it ended the run, else -1.
  int Start(const std::string& tail) {
    plan.commandTail = tail;
    // StartUp ends a run by throwing EndOfRun, and the reason is read from door.ExitReason. A
    // return of -1 therefore means StartUp came back normally.
    try {
      vrl::StartUp(door, terminal, plan);
    } catch (const vrl::EndOfRun&) {
      return door.ExitReason;
    }
    return -1;
  }

  vrl::StartUpPlan plan;
  vrl::TerminalState terminal;
  bool dropFileSaysLocal = false;
  bool attachedColour = true;
  std::vector<bool> attachments;
  std::vector<bool> attachedAfterConfig;
};

// ---- Where the console is drawn ---------------------------------------------------------

TEST(ConsolePlace, LocalRunsAlwaysCallersRunsOnlyBesideAnotherLine) {
  struct Case {
    bool local, callerOnStdin, stdinTerminal, drawn;
  };
  // A local run is drawn whatever the other two flags say. A caller's run is drawn only when the
  // caller is not on standard input and standard input is a terminal, which is the {false, false,
  // true, true} case.
  const std::vector<Case> cases = {
      {true, false, true, true},   {true, false, false, true}, {true, true, true, true},
      {false, false, true, true},  {false, true, true, false}, {false, false, false, false},
      {false, true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vrl::DrawsOnTerminal(c.local, c.callerOnStdin, c.stdinTerminal), c.drawn)
        << c.local << c.callerOnStdin << c.stdinTerminal;
  }
}

TEST(ConsolePlace, AnAttachedTerminalReplacesTheHeadlessOneUntilDetached) {
  vrl::AttachableTerminal terminal;
  EXPECT_FALSE(terminal.attached());
  EXPECT_FALSE(terminal.HasKeyboard());
  // A null terminal, as given when none could be opened, leaves the object headless.
  terminal.Attach(nullptr);
  EXPECT_FALSE(terminal.attached()) << "no terminal could be opened: still headless";
  auto keys = std::make_unique<cwtest::ScriptedTerminal>();
  keys->colour = false;
  keys->Type("k");
  // Once a terminal is attached, Colour and ReadKey come from it, giving false and "k". After
  // Detach, Colour reads true again.
  terminal.Attach(std::move(keys));
  EXPECT_TRUE(terminal.attached());
  EXPECT_FALSE(terminal.Colour());
  EXPECT_EQ(terminal.ReadKey(), "k");
  terminal.Detach();
  EXPECT_FALSE(terminal.attached());
  EXPECT_TRUE(terminal.Colour());
}

TEST(StartUp, TheSysopsCommandLineAttachesTheConsoleBeforeTheConfigurationIsRead) {
  StartDoor t;
  // The space answers the "Press Any Key" prompt that ends the opening, so StartUp returns.
  t.SysopTypesAt(1, " ");
  EXPECT_EQ(t.Start("LOCAL"), -1);
  ASSERT_EQ(t.attachments, std::vector<bool>{true});
  // The LOCAL tail attaches the console while SysopName is still empty, that is, before the
  // configuration has been read.
  EXPECT_FALSE(t.attachedAfterConfig[0]) << "a configuration notice must reach the sysop";
}

TEST(StartUp, ACallersRunAttachesTheConsoleOnceTheDropFileIsRead) {
  StartDoor t;
  t.dropFileSaysLocal = true;
  t.SysopTypesAt(1, " ");
  // With an empty tail, the console is attached only after the drop-file step has set LocalMode.
  // By then the configuration has filled SysopName.
  EXPECT_EQ(t.Start(""), -1);
  ASSERT_EQ(t.attachments, std::vector<bool>{true}) << "the drop file said local";
  EXPECT_TRUE(t.attachedAfterConfig[0]);
}

// ---- The caller's terminal -------------------------------------------------------------

TEST(RipScrip, TheVersionIsTakenFromSixDigitsAfterTheName) {
  // "015400" splits into 01.54.00. Five digits or seven digits give an empty version.
  EXPECT_EQ(vrl::RipVersionOf("RIPSCRIP015400"), "v01.54.00");
  EXPECT_EQ(vrl::RipVersionOf("RIPSCRIP01540"), "");
  EXPECT_EQ(vrl::RipVersionOf("RIPSCRIP0154001"), "");
}

struct RipCase {
  std::string reply;
  bool detected;
  std::string version;
};

TEST(StartUp, TheRipScripQueryAndItsReplies) {
  const std::vector<RipCase> cases = {
      {"RIPSCRIP015400", true, "v01.54.00"},
      {"ripscrip015400", true, "v01.54.00"},
      {"RIPSCRIP01540", true, ""},
      {"", false, ""},
      {"\x1b[?1;0c", false, ""},
  };
  for (const RipCase& c : cases) {
    StartDoor t;
    // The reply arrives during the first wait. The "X" at 1.5 seconds falls in the second wait and
    // is discarded, and the "K" at 5 seconds is the first key read after the opening.
    t.CallerTypesAt(0.5, c.reply);
    t.CallerTypesAt(1.5, "X");  // arrives during the second wait: thrown away
    t.CallerTypesAt(5, "K");
    EXPECT_EQ(t.Start(""), -1) << c.reply;
    const std::string sent = t.Sent();
    EXPECT_EQ(sent.rfind(vrl::kRipQuery, 0), 0u) << "the query goes out first";
    EXPECT_EQ(t.terminal.RipDetected, c.detected) << c.reply;
    EXPECT_EQ(t.terminal.RipVersion, c.version) << c.reply;
    // The reset followed by a carriage return is sent only on detection. The lowercase reply still
    // counts as RIP, and the five-digit reply is detected but gets no version.
    const bool reset = sent.find(std::string(vrl::kRipReset) + "\r") != std::string::npos;
    EXPECT_EQ(reset, c.detected) << c.reply;
    if (c.detected) {
      // KeyIn being "K" shows that both the reply and the "X" were consumed rather than read as
      // keys.
      EXPECT_EQ(t.door.KeyIn, "K") << "bytes waiting after the query are thrown away";
    }
  }
}

TEST(StartUp, ALocalRunSendsNoQueryAndFollowsAColourConsole) {
  StartDoor t;
  t.MakeLocal();
  t.SysopTypesAt(1, " ");
  EXPECT_EQ(t.Start("LOCAL"), -1);
  EXPECT_TRUE(t.line.sent().empty());
  EXPECT_EQ(t.door.LocalDisplay, 1);
  EXPECT_EQ(t.door.GraphicsMode, 1);
  EXPECT_EQ(ConsoleText(t.console, 5, 30, 3), Token(1));
  EXPECT_EQ(ConsoleRow(t.console, 20), "") << "no terminal question on a colour console";
  EXPECT_EQ(ConsoleText(t.console, 23, 26, 29), "* Press Any Key to continue *");
  // The low four bits of the attribute show the prompt's leading star in colour 14 and the text
  // after it in colour 15.
  EXPECT_EQ(t.console.CellAt(23, 26).attr & 15, 14);
  EXPECT_EQ(t.console.CellAt(23, 28).attr & 15, 15);
  EXPECT_EQ(ConsoleText(t.console, 24, 64, 6), "KeyBrd") << "the mark shows from the start";
  EXPECT_TRUE(t.terminal.KeyboardIndicator);
  // A local run puts the sysop's name in upper case into the IN line, followed by the clock's time
  // and date and "Local Color".
  EXPECT_EQ(t.door.InLine, "IN: ANN LEE 12:00 06-15-2026 Local Color");
  EXPECT_EQ(t.door.ErrorStage, 0);
  EXPECT_EQ(t.door.RunStage, 1);
}

TEST(StartUp, AMonochromeConsoleAsksForTheTerminalUntilALetterOfItsOwn) {
  StartDoor t;
  t.MakeLocal();
  t.attachedColour = false;
  // "x" is not one of the question's letters, so the question is asked again. "m" then chooses
  // monochrome, which sets LocalDisplay and GraphicsMode to 2 and makes the IN line end in "Mono".
  t.SysopTypesAt(1, "x");
  t.SysopTypesAt(2, "m");
  EXPECT_EQ(t.Start("LOCAL"), -1);
  EXPECT_EQ(t.door.LocalDisplay, 2);
  EXPECT_EQ(ConsoleText(t.console, 20, 10, 3), Token(9));
  EXPECT_EQ(t.door.GraphicsMode, 2);
  EXPECT_EQ(t.door.InLine.substr(t.door.InLine.size() - 4), "Mono");
  EXPECT_EQ(ConsoleRow(t.console, 23), "") << "the question replaces the prompt";
}

TEST(StartUp, AbortingAtTheTerminalQuestionEndsTheRunAsNoAnsi) {
  StartDoor t;
  t.MakeLocal();
  t.attachedColour = false;
  t.SysopTypesAt(1, "A");
  // "A" at the terminal question ends the run through EndOfRun with kNoAnsi.
  EXPECT_EQ(t.Start("LOCAL"), vrl::kNoAnsi);
}

TEST(StartUp, ACallerWhoseTimeEndsAtMidnightIsAsked) {
  for (const char* answer : {"Y", "N"}) {
    StartDoor t;
    WriteConfig(t, true);
    // At 23:30 a 60-minute caller would run past midnight. With the multi-node configuration this
    // brings up entry 3 at row 18 in place of the prompt. "Y" lets StartUp return, while "N" ends
    // the run with kRefusedTimeCut.
    t.clock.Set("06-15-2026", 23 * 3600.0 + 30 * 60);
    t.CallerTypesAt(3, answer);
    const int reason = t.Start("");
    EXPECT_GT(t.door.MidnightCutMinutes, 0);
    EXPECT_EQ(ConsoleText(t.console, 18, 10, 3), Token(3));
    EXPECT_EQ(ConsoleRow(t.console, 23), "") << "the question replaces the prompt";
    EXPECT_EQ(reason, std::string(answer) == "Y" ? -1 : vrl::kRefusedTimeCut) << answer;
  }
}

TEST(StartUp, WithoutMultiNodeThereIsNoMidnightCut) {
  StartDoor t;
  // The same 23:30 start on the single-node configuration asks nothing, so the space only answers
  // the prompt.
  t.clock.Set("06-15-2026", 23 * 3600.0 + 30 * 60);
  t.CallerTypesAt(3, " ");
  EXPECT_EQ(t.Start(""), -1);
  EXPECT_EQ(t.door.MidnightCutMinutes, 0);
  EXPECT_EQ(ConsoleRow(t.console, 18), "");
}

TEST(StartUp, SplitEndsWithTheBoxWipe) {
  StartDoor t;
  t.MakeLocal();
  t.SysopTypesAt(1, " ");
  // The SPLIT word ends the opening with the box wipe, which blanks rows 3-16. The opening token
  // at row 5 goes, while the prompt at row 23 survives.
  EXPECT_EQ(t.Start("LOCAL SPLIT"), -1);
  EXPECT_EQ(ConsoleRow(t.console, 5), "") << "the opening screen was wiped";
  EXPECT_NE(ConsoleRow(t.console, 23), "") << "rows below 16 stay";
}

// ---- Status lines and the keyboard mark --------------------------------------------------

// An 80-column row with texts placed at their columns.
std::string Row(std::vector<std::pair<int, std::string>> parts) {
  std::string row(80, ' ');
  // Columns are numbered from 1, hence col - 1. The trailing blanks are trimmed so the result
  // compares with ConsoleRow, which gives "" for a blank row. For example, Row({{2, "ab"}}) is "
  // ab".
  for (const auto& [col, text] : parts) row.replace(col - 1, text.size(), text);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

struct StatusCase {
  const char* name;
  std::string user, node, baud;
  bool fossil;
  std::string row24, row25;
};

TEST(SysopLines, TheTwoRowsAsTheSysopSeesThem) {
  const std::string title = "Court Walls 1.4\xAB A";
  auto keysRow = [](const std::string& user) {
    return Row({{2, user},
                {31, "[F1]=TimeUp"},
                {45, "[F2]=TimeDn"},
                {59, "[F7]=Chat"},
                {71, "[F10]=BBS"}});
  };
  // A three-letter name is followed by a space and 15 stars. Names of 19 or more letters are cut
  // to 19 and followed by a space. An empty node drops the "/ Node" part, and a FOSSIL run adds "
  // F". In the last case the baud field runs from column 2 to 42 (41 characters), so the title
  // moves from column 30 to column 44.
  const std::vector<StatusCase> cases = {
      {"ThreeLetters", "ANN", "1", "Local", false,
       Row({{2, "Baud: Local / Node 1"}, {30, title}, {72, "Time:"}, {77, " 60"}}),
       keysRow("User: [ANN " + std::string(15, '*') + "]")},
      {"TwentyFiveLetters", "ABCDEFGHIJKLMNOPQRSTUVWXY", "", "38400", true,
       Row({{2, "Baud: 38400 F"}, {30, title}, {72, "Time:"}, {77, " 60"}}),
       keysRow("User: [ABCDEFGHIJKLMNOPQRS ]")},
      {"NineteenLetters", "ABCDEFGHIJKLMNOPQRS", "12", "2400", false,
       Row({{2, "Baud: 2400 / Node 12"}, {30, title}, {72, "Time:"}, {77, " 60"}}),
       keysRow("User: [ABCDEFGHIJKLMNOPQRS ]")},
      {"LongSpeedPushesTheTitleOn", "ANN", "32767", "Local Console Run Here", false,
       Row({{2, "Baud: Local Console Run Here / Node 32767"},
            {44, title},
            {72, "Time:"},
            {77, " 60"}}),
       keysRow("User: [ANN " + std::string(15, '*') + "]")},
  };
  for (const StatusCase& c : cases) {
    TestDoor t;
    t.door.UserName = c.user;
    t.door.NodeNumber = c.node;
    t.door.BaudText = c.baud;
    t.door.UseFossil = c.fossil;
    // 3659 seconds is shown as " 60": the 59 leftover seconds do not raise the minute count.
    t.door.TimeLeftSecs = 60 * 60 + 59;
    // Text on row 1 beforehand checks that SysopLines also clears the game window and leaves the
    // cursor at 1,1 inside rows 1-23.
    t.console.Print("old text", false);
    vrl::SysopLines(t.door);
    EXPECT_EQ(ConsoleRow(t.console, 24), c.row24) << c.name;
    EXPECT_EQ(ConsoleRow(t.console, 25), c.row25) << c.name;
    EXPECT_EQ(ConsoleRow(t.console, 1), "") << c.name;
    for (int col : {1, 40, 80}) {
      EXPECT_EQ(t.console.CellAt(24, col).attr, platform::MakeAttr(0, 7)) << c.name << col;
      EXPECT_EQ(t.console.CellAt(25, col).attr, platform::MakeAttr(0, 7)) << c.name << col;
    }
    EXPECT_EQ(t.console.windowTop(), 1);
    EXPECT_EQ(t.console.windowBottom(), 23);
    EXPECT_EQ(t.console.row(), 1);
    EXPECT_EQ(t.console.col(), 1);
    EXPECT_TRUE(t.line.sent().empty()) << "the status lines are never sent";
  }
}

TEST(ToggleKeyBoard, FlipsTheMarkAndPutsCursorAndColoursBack) {
  TestDoor t;
  vrl::TerminalState terminal;
  vrl::SysopLines(t.door);
  t.door.OutLine = "abc";
  // The checks after the toggle show that this prints "abc" at row 7, column 3 in colours 14 on 1,
  // which leaves the cursor at column 6.
  vrl::PrintAt(t.door, 7, 3, 14, 1, 0);
  // Sent() is called here to take in the pending output, so the later call sees only what the
  // toggle sends.
  t.Sent();
  // The first toggle draws "KeyBrd" at row 24, column 64 in the status-line attribute. It then
  // restores the cursor, the colours and the 23-row window on the console, and the cursor on the
  // caller's screen.
  vrl::ToggleKeyBoard(t.door, terminal);
  EXPECT_TRUE(terminal.KeyboardIndicator);
  EXPECT_EQ(ConsoleText(t.console, 24, 64, 6), "KeyBrd");
  EXPECT_EQ(t.console.CellAt(24, 64).attr, platform::MakeAttr(0, 7));
  EXPECT_EQ(t.console.row(), 7);
  EXPECT_EQ(t.console.col(), 6);
  EXPECT_EQ(t.console.fg(), 14);
  EXPECT_EQ(t.console.bg(), 1);
  EXPECT_EQ(t.console.windowBottom(), 23);
  // The caller's cursor is put back where it was, in the same colours.
  t.Sent();
  EXPECT_EQ(t.caller.row(), 7);
  EXPECT_EQ(t.caller.col(), 6);

  // A second toggle clears the flag and blanks the same six cells.
  vrl::ToggleKeyBoard(t.door, terminal);
  EXPECT_FALSE(terminal.KeyboardIndicator);
  EXPECT_EQ(ConsoleText(t.console, 24, 64, 6), "      ");
}

TEST(ToggleKeyBoard, AltKInAKeyWaitFlipsTheMark) {
  TestDoor t;
  cwtest::StartInput(t);
  vrl::TerminalState terminal;
  // Alt-K is handled inside the key wait and never returned as a key, so the wait ends on the
  // caller's "x" with the mark already shown.
  vrl::UseKeyboardToggle(t.door, terminal);
  t.clock.After(1, [&t] {
    t.local.Press(platform::scan::kAltK);
    t.line.Type("x");
  });
  vrl::GetKey(t.door, 0);
  EXPECT_EQ(t.door.KeyIn, "x");
  EXPECT_TRUE(terminal.KeyboardIndicator);
  EXPECT_EQ(ConsoleText(t.console, 24, 64, 6), "KeyBrd");
}

// ---- The picture file --------------------------------------------------------------------

// A SAUCE record as art tools append it after the end-of-file mark.
std::string Sauce() {
  // Seven letters plus 121 filler bytes make a 128-byte record.
  return "SAUCE00" + std::string(121, 'z');
}

TEST(PictureContent, EndsAtTheFirstEndOfFileMarkOrLosesTheLastByte) {
  // The first 0x1A cuts the text off, which discards anything after it. With no 0x1A the last byte
  // is dropped, so "art!" becomes "art". An empty file stays empty.
  EXPECT_EQ(vrl::PictureContent("art\x1A" + Sauce()), "art");
  EXPECT_EQ(vrl::PictureContent("art\x1A"), "art");
  EXPECT_EQ(vrl::PictureContent("art!"), "art");
  EXPECT_EQ(vrl::PictureContent(""), "");
  EXPECT_EQ(vrl::PictureContent("\x1A"), "");
}

// Fifty picture bytes: a clear, then letters, so the pieces can be told apart.
std::string FiftyBytes() {
  std::string s = "\x1b[2J";
  // The clear sequence takes 4 bytes, and letters are added in turn from 'a' until the string
  // holds 54 bytes, that is, 50 letters.
  for (int i = 0; static_cast<int>(s.size()) < 54; ++i) s += static_cast<char>('a' + i % 26);
  return s;  // 54 bytes: 50 once the clear is taken out
}

// A caller's run whose line keeps the sends apart.
struct PictureDoor : TestDoor {
  PictureDoor() {
    cwtest::StartInput(*this);
    // Pointing door.comm at `pieces` sends every byte of the run through PieceLine.
    door.comm = &pieces;
  }
  PieceLine pieces;
};

TEST(DisplayAnsAsc, FiftyBytesGoInTwentyThreePiecesOfTwoAndOneOfFour) {
  for (const std::string& file :
       {FiftyBytes() + "\x1A" + Sauce(), FiftyBytes() + "\x1A", FiftyBytes() + "#"}) {
    PictureDoor t;
    t.dir.Write("CRTWALLS.ANS", file);
    vrl::DisplayAnsAsc(t.door);
    // The pieces are the last sends: the pause and the wipe send nothing.
    ASSERT_GE(t.pieces.pieces.size(), 24u);
    // Twenty-three pieces of 2 bytes and one of 4 make 50 bytes, the picture without its clear.
    const std::vector<std::string> pieces(t.pieces.pieces.end() - 24, t.pieces.pieces.end());
    std::string shown;
    for (size_t i = 0; i < 23; ++i) {
      EXPECT_EQ(pieces[i].size(), 2u) << i;
      shown += pieces[i];
    }
    EXPECT_EQ(pieces[23].size(), 4u);
    shown += pieces[23];
    EXPECT_EQ(shown, FiftyBytes().substr(4)) << "the clear is taken out, the SAUCE never shown";
    EXPECT_GE(t.clock.waited(), 5.0) << "the pause follows a whole picture";
    EXPECT_EQ(ConsoleRow(t.console, 1), "") << "the wipe clears the local window";
  }
}

TEST(DisplayAnsAsc, IsDrawnOnTheLocalConsoleThroughItsAnsiDevice) {
  PictureDoor t;
  t.MakeLocal();
  t.dir.Write("CRTWALLS.ANS", "\x1b[3;5H\x1b[1;33mHello\x1A");
  // The check runs one second in, during the pause, before the wipe clears the window.
  t.clock.After(1, [&t] {
    EXPECT_EQ(ConsoleText(t.console, 3, 5, 5), "Hello");
    EXPECT_EQ(t.console.CellAt(3, 5).attr & 15, 14);
  });
  vrl::DisplayAnsAsc(t.door);
  EXPECT_TRUE(t.line.sent().empty());
}

TEST(DisplayAnsAsc, SStopsThePictureAtOnce) {
  PictureDoor t;
  t.dir.Write("CRTWALLS.ANS", FiftyBytes() + "\x1A");
  // An "s" waiting on the line stops the picture after its first piece. Then no pause or wipe
  // follows, so "ab" stays at row 1 on the console.
  t.pieces.Type("s");
  vrl::DisplayAnsAsc(t.door);
  ASSERT_FALSE(t.pieces.pieces.empty());
  EXPECT_EQ(t.pieces.pieces.back(), "ab") << "the first piece is the last one sent";
  EXPECT_EQ(t.clock.waited(), 0.0) << "no pause";
  EXPECT_EQ(ConsoleText(t.console, 1, 1, 2), "ab") << "no wipe";
}

TEST(DisplayAnsAsc, ThePlainPictureForMonochromeAndNoneOtherwise) {
  struct Case {
    int mode;
    bool shown;
  };
  // No ANS file exists here, so only mode 2 shows the plain picture. Modes 1 and 0 send nothing at
  // all.
  for (const Case c : {Case{1, false}, Case{2, true}, Case{0, false}}) {
    PictureDoor t;
    t.door.GraphicsMode = c.mode;
    t.dir.Write("CRTWALLS.ASC", "Plain picture\x1A");
    vrl::DisplayAnsAsc(t.door);
    EXPECT_EQ(t.pieces.sent().find("Plain picture") != std::string::npos, c.shown) << c.mode;
    EXPECT_EQ(t.pieces.pieces.empty(), !c.shown) << "a missing picture clears nothing";
  }
}

TEST(DisplayAnsAsc, ThePictureGivesTheStatusLinesBack) {
  PictureDoor t;
  t.MakeLocal();
  vrl::SysopLines(t.door);
  const std::string status = ConsoleRow(t.console, 25);
  // The picture writes over row 25, yet afterwards the row again holds the saved status text.
  t.dir.Write("CRTWALLS.ANS", "\x1b[25;1Hover the status line\x1A");
  vrl::DisplayAnsAsc(t.door);
  EXPECT_EQ(ConsoleRow(t.console, 25), status);
}

// ---- The help pager ----------------------------------------------------------------------

// A caller's run over the token library, for the help pager.
struct HelpDoor : TestDoor {
  HelpDoor() {
    WriteTokenLibrary(*this);
    cwtest::StartInput(*this);
  }
  // Runs the pager with the caller's keys; gives the order of the tokens sent.
  std::vector<int> Run(int count, const std::string& keys) {
    // The keys wait on the line before the pager starts, and each one answers a page prompt in
    // turn.
    line.Type(keys);
    vrl::ViewHelp(door, count, 82);
    const std::string sent = Sent();
    std::vector<int> order;
    // Every '{' in the sent bytes marks a token. stoi reads the digits after it and stops at the
    // '}'.
    for (size_t at = sent.find('{'); at != std::string::npos; at = sent.find('{', at + 1)) {
      order.push_back(std::stoi(sent.substr(at + 1)));
    }
    return order;
  }
};

TEST(ViewHelp, PagesWithTheMorePromptAndTheLastPagePrompt) {
  HelpDoor t;
  // Three pages from entry 82 give the frame (18), then each page followed by its prompt: 19 after
  // pages 82 and 83, and 20 after the last page, 84.
  EXPECT_EQ(t.Run(3, "\r\r\r"), (std::vector<int>{18, 82, 19, 83, 19, 84, 20}));
  EXPECT_EQ(ConsoleText(t.console, 10, 5, 4), Token(84)) << "the last page stays";
  EXPECT_EQ(ConsoleRow(t.console, 23), "") << "the last prompt is cleared";
  EXPECT_FALSE(t.door.ShowTimeOnRemote);
}

TEST(ViewHelp, AAtTheMorePromptLeavesAtOnce) {
  HelpDoor t;
  // "a" at the first more-prompt leaves before any further page is sent, even though six were
  // asked for.
  EXPECT_EQ(t.Run(6, "a"), (std::vector<int>{18, 82, 19}));
}

TEST(ViewHelp, OnePageHasOnlyTheLastPagePrompt) {
  HelpDoor t;
  EXPECT_EQ(t.Run(1, "\r"), (std::vector<int>{18, 82, 20}));
}

// ---- Wipes and the last screen ------------------------------------------------------------

// Fills every row of the console with its own letter.
void FillRows(platform::Console& console) {
  // The window is opened to all 25 rows so rows 24 and 25 can be filled. It is then set back to
  // rows 1-23, the area the wipes act on.
  console.SetWindow(1, 25);
  for (int row = 1; row <= 25; ++row) {
    console.Locate(row, 1);
    // Row 24 gets 'X' ('A' + 23), which ScrollTen must leave untouched.
    console.Print(std::string(80, static_cast<char>('A' + row - 1)), false);
  }
  console.SetWindow(1, 23);
}

TEST(ScrollTen, TenBlocksScrollInTurnsUntilTheGameWindowIsBlank) {
  TestDoor t;
  FillRows(t.console);
  // After the first pass: the upper blocks went down, up, down...; the lower ones up, down...
  t.clock.After(0.001, [&t] {
    EXPECT_EQ(ConsoleText(t.console, 1, 1, 16), std::string(16, ' '));
    EXPECT_EQ(ConsoleText(t.console, 2, 1, 16), std::string(16, 'A'));
    EXPECT_EQ(ConsoleText(t.console, 1, 17, 16), std::string(16, 'B'));
    EXPECT_EQ(ConsoleText(t.console, 12, 17, 16), std::string(16, ' '));
    EXPECT_EQ(ConsoleText(t.console, 13, 1, 16), std::string(16, 'N'));
    EXPECT_EQ(ConsoleText(t.console, 23, 1, 16), std::string(16, ' '));
    EXPECT_EQ(ConsoleText(t.console, 13, 17, 16), std::string(16, ' '));
  });
  vrl::ScrollTen(t.door);
  // Every game row ends up blank, while row 24 keeps its 'X's and nothing reaches the caller.
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(ConsoleRow(t.console, row), "") << row;
  EXPECT_EQ(ConsoleRow(t.console, 24), std::string(80, 'X'));
  EXPECT_TRUE(t.line.sent().empty()) << "nothing is sent to the caller";
}

TEST(ScrollBox, RowsThreeToSixteenPartInTheMiddle) {
  TestDoor t;
  FillRows(t.console);
  t.console.Locate(3, 1);
  t.console.Print(std::string(40, 'L') + std::string(40, 'R'), false);
  t.clock.After(0.001, [&t] {
    // After one step the left half has moved one column left and the right half one column right,
    // opening columns 40 and 41. The outer columns 1 and 80 still hold their letters.
    EXPECT_EQ(ConsoleText(t.console, 3, 39, 4), "L  R");
    EXPECT_EQ(ConsoleText(t.console, 3, 1, 1), "L");
    EXPECT_EQ(ConsoleText(t.console, 3, 80, 1), "R");
  });
  vrl::ScrollBox(t.door);
  // Only rows 3-16 are wiped. Rows 2 and 17 keep their letters.
  for (int row = 3; row <= 16; ++row) EXPECT_EQ(ConsoleRow(t.console, row), "") << row;
  EXPECT_EQ(ConsoleRow(t.console, 2), std::string(80, 'B'));
  EXPECT_EQ(ConsoleRow(t.console, 17), std::string(80, 'Q'));
  EXPECT_TRUE(t.line.sent().empty());
}

TEST(ConsoleText, TheGameRowsInUnicodeWithoutTrailingBlanks) {
  platform::Console console;
  console.Locate(1, 3);
  // The expected string shows these three bytes as U+2554, U+2550 and U+2665. Row 1 keeps its two
  // leading blanks. The blank row 2 gives an empty line, rows after 3 add nothing, and the status
  // text on row 24 is left out.
  console.Print("\xC9\xCD\x03 x", false);
  console.Locate(3, 1);
  console.Print("end", false);
  console.Locate(24, 1);
  console.Print("status", false);
  EXPECT_EQ(vrl::ConsoleText(console), "  \u2554\u2550\u2665 x\n\nend\n");
}

}  // namespace
