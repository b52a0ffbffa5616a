// The start of a run: the command tail, the configuration read into the door, the sibling
// programs and the stops of the start-up.
#include "vrl_lib/para_initialize.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_door.h"
#include "vrl_lib/closing.h"

namespace {

using cwtest::ConsoleRow;
using cwtest::TempDir;
using cwtest::TestDoor;
using vrl::CommandOptions;
using Action = vrl::CommandOptions::Action;

// ---- The command tail ----------------------------------------------------------------

struct TailCase {
  std::string tail;
  Action action;
  bool fossil = false, split = false, alias = false;
};

// Each row is checked field by field, with the tail quoted in every failure message so the failing
// row can be found. The rows fix the rules: a question mark gives help only where nothing follows
// it (" ?" and "?", but not "? " or "/?"); LOCAL after it still wins; SETUP wins over LOCAL and
// EDIT; and a carriage return ends the words read, so the LOCAL after "ALIAS\r" is lost.
TEST(CommandTail, OptionsAsTheDoorReadsThem) {
  const std::vector<TailCase> cases = {
      {"", Action::kRemote},
      {"local", Action::kLocal},
      {" ?", Action::kHelp},
      {"?", Action::kHelp},
      {"? ", Action::kRemote},
      {"/?", Action::kRemote},
      {"? LOCAL", Action::kLocal},
      {"SETUP LOCAL", Action::kSetup},
      {"EDIT SETUP", Action::kSetup},
      {"edit local", Action::kEdit},
      {"LOCAL FOSSIL SPLIT", Action::kLocal, true, true, false},
      {"LOCAL ALIAS", Action::kLocal, false, false, true},
      {"fossil", Action::kRemote, true, false, false},
      {"ALIAS\rLOCAL", Action::kRemote, false, false, true},
  };
  for (const TailCase& c : cases) {
    const CommandOptions o = vrl::ParseCommandTail(c.tail);
    EXPECT_EQ(o.action, c.action) << '"' << c.tail << '"';
    EXPECT_EQ(o.fossil, c.fossil) << '"' << c.tail << '"';
    EXPECT_EQ(o.split, c.split) << '"' << c.tail << '"';
    EXPECT_EQ(o.alias, c.alias) << '"' << c.tail << '"';
  }
}

// UTF8 and RAW are matched in any case, each sets its own flag, and neither changes the action,
// which stays remote.
TEST(CommandTail, Utf8AndRawAreWordsOfTheirOwn) {
  const CommandOptions plain = vrl::ParseCommandTail("ALIAS");
  EXPECT_FALSE(plain.utf8);
  EXPECT_FALSE(plain.raw);
  const CommandOptions both = vrl::ParseCommandTail("utf8 Raw");
  EXPECT_TRUE(both.utf8);
  EXPECT_TRUE(both.raw);
  EXPECT_EQ(both.action, Action::kRemote);
}

// The name after DROPFILE= is upper-cased and ends at the next blank, so later words such as UTF8
// are still read as words. An empty tail leaves the name empty.
TEST(CommandTail, DropFileWordTakesTheNameUpToTheNextBlank) {
  EXPECT_EQ(vrl::ParseCommandTail("").dropFile, "");
  EXPECT_EQ(vrl::ParseCommandTail("dropfile=door32.sys UTF8").dropFile, "DOOR32.SYS");
  const CommandOptions local = vrl::ParseCommandTail("LOCAL DROPFILE=DOOR.SYS");
  EXPECT_EQ(local.dropFile, "DOOR.SYS");
  EXPECT_EQ(local.action, Action::kLocal);
}

// CommandTail skips argv[0] and joins the rest with single blanks, keeping their case.
// NormaliseTail drops leading blanks, upper-cases and stops at the first carriage return, so "
// local Alias\r junk" becomes "LOCAL ALIAS".
TEST(CommandTail, IsTheArgumentsJoinedByBlanks) {
  const char* const none[] = {"crtwalls"};
  const char* const two[] = {"crtwalls", "local", "Alias"};
  EXPECT_EQ(vrl::CommandTail(1, none), "");
  EXPECT_EQ(vrl::CommandTail(3, two), "local Alias");
  EXPECT_EQ(vrl::NormaliseTail("  local Alias\r junk"), "LOCAL ALIAS");
}

// ---- ParaInitialize ------------------------------------------------------------------

// The fourteen lines of an installation, entry 2 "Ann Lee".
std::vector<std::string> ConfigLines() {
  // By index, as the ParaInit tests read them: 0 BBS name, 1 sysop (blanks trimmed), 2 multi-node
  // flag, 3 log setting, 4 BBS type, 5 drop file, 6 and 7 the plain and ANSI bulletins, 8 comment,
  // 9 node variable (upper-cased), 10 node table directory (empty here), 11 to 13 the game
  // settings 3, 2 and 15.
  return {"The Court BBS", " Ann Lee ", "N",       "LOG", "Wildcat", "DOOR.SYS", "CW.TXT",
          "CW.ANS",        "Hi",        "pcbnode", "",    "3",       "2",        "15"};
}

// Every start step is replaced by a counter or a recorder, and showScreen only records entry
// numbers. A test can then see which steps ran without reading a node table or a drop file, or
// starting a program.
class ParaInit : public ::testing::Test {
 protected:
  ParaInit() {
    // With the trap installed, a start-up failure shows up as the CRTWALLS.ERR file, screen 13 and
    // an EndOfRun. Without it, the tests would see a raw error.
    vrl::InstallErrorTrap(d);
    d.hooks.showScreen = [this](int entry, bool) { shown.push_back(entry); };
    steps.nodeTable = [this](vrl::Door&) { ++nodeTables; };
    steps.dropFile = [this](vrl::Door&) { ++dropFiles; };
    steps.runProgram = [this](vrl::Door&, const std::string& name) { programs.push_back(name); };
    // Each test starts from the full fourteen-line file. Tests that need another state remove it
    // or write it again.
    WriteConfig(ConfigLines());
  }
  // Writes the configuration file with lines ended by `end`.
  void WriteConfig(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string text;
    // Every line, the last included, gets the ending, so an empty vector writes an empty file
    // rather than a missing one.
    for (const std::string& line : lines) text += line + end;
    t.dir.Write("CRTWALLS.CFG", text);
  }
  // Runs ParaInitialize; true when it ended the run.
  bool Run(const std::string& tail) {
    // An EndOfRun with reason 0 is the deliberate end after help, a notice or a sibling program.
    // Any other reason fails the test, and other exceptions reach gtest.
    try {
      vrl::ParaInitialize(d, tail, steps);
    } catch (const vrl::EndOfRun& end) {
      EXPECT_EQ(end.reason(), 0);
      return true;
    }
    return false;
  }
  // The error file's contents.
  std::string ErrorFile() { return t.dir.Read("CRTWALLS.ERR"); }

  TestDoor t;
  vrl::Door& d = t.door;
  vrl::StartSteps steps;
  std::vector<int> shown;
  std::vector<std::string> programs;
  int nodeTables = 0, dropFiles = 0;
};

TEST_F(ParaInit, ALocalRunInLowerCasePlaysAsTheSysopForNinetyNineMinutes) {
  EXPECT_FALSE(Run("local"));
  EXPECT_TRUE(d.LocalMode);
  EXPECT_EQ(d.UserName, "ANN LEE");
  EXPECT_EQ(d.BaudText, "Local");
  // 99 * 60 - 5 = 5935 is the expected gap between start and end in this local run.
  EXPECT_EQ(d.TimeEnd - d.TimeStart, 99 * 60 - 5);
  EXPECT_EQ(nodeTables, 1) << "the node table is read in local runs too";
  EXPECT_EQ(dropFiles, 0);
}

// Only the sysop's surrounding blanks and the node variable's case change here; "N" leaves
// multi-node off.
TEST_F(ParaInit, ReadsAndNormalisesTheConfiguration) {
  EXPECT_FALSE(Run(""));
  EXPECT_EQ(d.ConfigPath, "CRTWALLS.CFG");
  EXPECT_EQ(d.BBSName, "The Court BBS");
  EXPECT_EQ(d.SysopName, "Ann Lee");
  EXPECT_EQ(d.LogSetting, "LOG");
  EXPECT_EQ(d.BBSType, "Wildcat");
  EXPECT_EQ(d.DropFileName, "DOOR.SYS");
  EXPECT_EQ(d.PlainBulletinPath, "CW.TXT");
  EXPECT_EQ(d.AnsiBulletinPath, "CW.ANS");
  EXPECT_EQ(d.CommentLine, "Hi");
  EXPECT_EQ(d.NodeVariable, "PCBNODE");
  EXPECT_EQ(d.NodeTableDir, "");
  EXPECT_FALSE(d.MultiNode);
}

TEST_F(ParaInit, ARemoteRunGoesOnToTheDropFile) {
  d.LocalMode = true;  // the door's state before the start
  // The door was left local beforehand, so a false LocalMode after the run shows the start set it
  // from the tail.
  EXPECT_FALSE(Run(""));
  EXPECT_FALSE(d.LocalMode);
  EXPECT_EQ(nodeTables, 1);
  EXPECT_EQ(dropFiles, 1);
  EXPECT_EQ(d.UserName, "TEST CALLER") << "the drop file names the player";
}

TEST_F(ParaInit, Utf8AndRawAreKeptForTheCallersLine) {
  EXPECT_FALSE(Run("utf8 raw"));
  EXPECT_TRUE(d.UseUtf8);
  EXPECT_TRUE(d.UseRaw);
}

// Help ends the run at screen 10 before any node table is read.
TEST_F(ParaInit, AQuestionMarkAfterABlankShowsTheHelpNotice) {
  EXPECT_TRUE(Run(" ?"));
  EXPECT_EQ(shown, std::vector<int>{10});
  EXPECT_EQ(nodeTables, 0);
  EXPECT_EQ(ErrorFile(), "") << "help asked for is no error";
}

TEST_F(ParaInit, AQuestionMarkShowsTheHelpNoticeWithoutAConfigurationToo) {
  // Two passes on the same door: one with no file, one with a single-line file.
  for (const char* lines : {"none", "short"}) {
    SCOPED_TRACE(lines);
    std::filesystem::remove(t.dir.path() / "CRTWALLS.CFG");
    if (std::string(lines) == "short") WriteConfig({"The Court BBS"});
    shown.clear();
    // Both flags are reset so the door treats the pass as a fresh start rather than one already
    // closing.
    d.ReportWritten = d.Closing = false;  // a new run
    EXPECT_TRUE(Run("?"));
    EXPECT_EQ(shown, std::vector<int>{10});
    EXPECT_TRUE(programs.empty());
    EXPECT_EQ(ErrorFile(), "");
  }
}

// Each node's command line may name its drop file, so nodes of both kinds share one
// tournament; without the word the configuration's name holds.
TEST_F(ParaInit, DropFileWordChoosesThisRunsDropFile) {
  const struct {
    const char* tail;
    const char* want;
  } cases[] = {
      {"", "DOOR.SYS"},
      {"DROPFILE=DOOR32.SYS", "DOOR32.SYS"},
      {"utf8 dropfile=door32.sys raw", "DOOR32.SYS"},
      {"DROPFILE=DORINFO1.DEF", "DORINFO1.DEF"},
      {"DROPFILE=", "DOOR.SYS"},
  };
  // The same door starts five times. The empty DROPFILE= case must fall back to the
  // configuration's DOOR.SYS rather than keep DORINFO1.DEF from the pass before. Every pass is
  // remote, hence five drop-file steps.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_FALSE(Run(c.tail));
    EXPECT_EQ(d.DropFileName, c.want);
    EXPECT_FALSE(d.LocalMode);
  }
  EXPECT_EQ(dropFiles, 5);
}

TEST_F(ParaInit, AQuestionMarkWithAnythingElseRunsTheDoorNormally) {
  // Both tails run as remote starts, so each reaches the drop-file step: two in all.
  for (const char* tail : {"? ", "/?"}) {
    EXPECT_FALSE(Run(tail)) << tail;
    EXPECT_TRUE(shown.empty()) << tail;
  }
  EXPECT_EQ(dropFiles, 2);
}

TEST_F(ParaInit, SetupWithLocalOrEditStartsTheConfigurationProgramAndNoGame) {
  // Both tails start cw_setup and end the run. ErrorStage stays at 1 and no node table is read, so
  // the game never begins.
  EXPECT_TRUE(Run("SETUP LOCAL"));
  EXPECT_TRUE(Run("edit setup"));
  EXPECT_EQ(programs, (std::vector<std::string>{"cw_setup", "cw_setup"}));
  EXPECT_TRUE(d.LocalMode);
  EXPECT_EQ(d.ErrorStage, 1);
  EXPECT_EQ(nodeTables, 0);
}

TEST_F(ParaInit, EditStartsTheEditorAndClearsTheLocalScreenAfterIt) {
  // "before" on row 1 lets the test show the screen was cleared after the editor returned, with
  // colours reset to 7 on 0.
  t.console.Print("before", true);
  EXPECT_TRUE(Run("EDIT"));
  EXPECT_EQ(programs, std::vector<std::string>{"cw_edit"});
  EXPECT_EQ(ConsoleRow(t.console, 1), "");
  EXPECT_EQ(t.console.fg(), 7);
  EXPECT_EQ(t.console.bg(), 0);
}

TEST_F(ParaInit, LocalFossilSplitSetsTheSwitchesAndOpensNoLine) {
  // LOCAL skips the drop-file step even with FOSSIL and SPLIT given.
  EXPECT_FALSE(Run("LOCAL FOSSIL SPLIT"));
  EXPECT_TRUE(d.LocalMode);
  EXPECT_TRUE(d.UseFossil);
  EXPECT_TRUE(d.SplitScreen);
  EXPECT_FALSE(d.UseAlias);
  EXPECT_EQ(dropFiles, 0);
}

TEST_F(ParaInit, LocalAliasPlaysAsSysopWhateverEntryTwoHolds) {
  // ALIAS replaces the name taken from entry two ("Ann Lee") with SYSOP.
  EXPECT_FALSE(Run("LOCAL ALIAS"));
  EXPECT_EQ(d.UserName, "SYSOP");
  EXPECT_TRUE(d.UseAlias);
}

TEST_F(ParaInit, ABlankAndASmallYTurnOnMultiNode) {
  std::vector<std::string> lines = ConfigLines();
  // A leading blank and a lower-case y still count as yes.
  lines[2] = " y";
  WriteConfig(lines, "\n");  // and a file edited on Linux reads the same
  EXPECT_FALSE(Run("LOCAL"));
  EXPECT_TRUE(d.MultiNode);
  EXPECT_EQ(d.BBSName, "The Court BBS");
  EXPECT_EQ(d.NodeVariable, "PCBNODE");
}

TEST_F(ParaInit, WithoutAConfigurationADoorStartedForACallerEndsWithTheNotice) {
  // A remote start with no file shows notice 13 and writes error 53, naming ParaInitialize and the
  // full path. The date and time come from the test door's clock.
  std::filesystem::remove(t.dir.path() / "CRTWALLS.CFG");
  EXPECT_TRUE(Run(""));
  EXPECT_EQ(shown, (std::vector<int>{13}));
  EXPECT_EQ(ErrorFile(),
            "Court Walls ERROR 53 on 06-15-2026 at 12:00:00\r\n"
            "Last Precedure Was: ParaInitialize\r\n"
            "Reason: configuration file not found: " +
                (t.dir.path() / "CRTWALLS.CFG").string() + "\r\n");
  EXPECT_TRUE(programs.empty()) << "the configuration program is never handed to a caller";
}

TEST_F(ParaInit, SetupAndEditReachTheirProgramsWhateverStateTheConfigurationIsIn) {
  // Four damaged states: no file, too few lines, an empty file, and a directory where the file
  // should be.
  const struct {
    const char* what;
    std::function<void()> damage;
  } states[] = {
      {"missing", [&] { std::filesystem::remove(t.dir.path() / "CRTWALLS.CFG"); }},
      {"three lines",
       [&] {
         WriteConfig({"The Court BBS", "Ann Lee", "N"});
       }},
      {"empty", [&] { WriteConfig({}); }},
      {"a directory", [&] { std::filesystem::create_directory(t.dir.path() / "CRTWALLS.CFG"); }},
  };
  for (const auto& state : states) {
    // remove_all is needed because the previous state may have left a directory.
    std::filesystem::remove_all(t.dir.path() / "CRTWALLS.CFG");
    state.damage();
    // Only programs is cleared between states; shown must stay empty across all four.
    programs.clear();
    EXPECT_TRUE(Run("SETUP")) << state.what;
    EXPECT_TRUE(Run("edit")) << state.what;
    EXPECT_EQ(programs, (std::vector<std::string>{"cw_setup", "cw_edit"})) << state.what;
    EXPECT_TRUE(shown.empty()) << state.what << ": no configuration notice";
    EXPECT_EQ(ErrorFile(), "") << state.what;
  }
}

TEST_F(ParaInit, AMissingEditorIsStillSaidOnTheClearedScreen) {
  steps.runProgram = nullptr;  // the real search, on a PATH that holds no cw_edit
  const TempDir emptyDir;
  // PATH points at an empty directory for this test's scope only.
  const cwtest::ScopedEnv path("PATH", emptyDir.path().c_str());
  t.console.Print("before", true);
  EXPECT_TRUE(Run("EDIT"));
  // The message is on row 1 with row 2 blank and "before" gone: the screen was cleared first and
  // the message survives the clear.
  EXPECT_EQ(ConsoleRow(t.console, 1),
            "Cannot run cw_edit: not in the door directory, beside the game or on the PATH");
  EXPECT_EQ(ConsoleRow(t.console, 2), "");
}

TEST_F(ParaInit, WithoutAConfigurationTheSysopGetsTheConfigurationProgram) {
  // Both a local start and SETUP get cw_setup without notice 13. The recorded step runs nothing,
  // so the file is still absent: the door does not create it.
  std::filesystem::remove(t.dir.path() / "CRTWALLS.CFG");
  EXPECT_TRUE(Run("local"));
  EXPECT_TRUE(Run("SETUP"));
  EXPECT_EQ(programs, (std::vector<std::string>{"cw_setup", "cw_setup"}));
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "CRTWALLS.CFG"));
}

TEST_F(ParaInit, AFileOfTenLinesEndsWithTheConfigurationNotice) {
  std::vector<std::string> lines = ConfigLines();
  // Ten lines fail at start-up even in a local run: error 62 and notice 13.
  lines.resize(10);
  WriteConfig(lines);
  EXPECT_TRUE(Run("LOCAL"));
  EXPECT_EQ(shown, std::vector<int>{13});
  EXPECT_NE(ErrorFile().find("ERROR 62 on"), std::string::npos);
}

TEST_F(ParaInit, AnElevenLineFileStartsButStopsWhereTheGameSettingsAreRead) {
  std::vector<std::string> lines = ConfigLines();
  // Eleven lines are enough to start, but the game settings need the three lines after them.
  lines.resize(11);
  WriteConfig(lines);
  EXPECT_FALSE(Run("LOCAL"));
  d.ErrorStage = 0;  // the start-up is over
  // Drains what the start sent to the caller before the settings are read.
  t.Sent();
  EXPECT_THROW(vrl::ReadGameSettings(d), vrl::EndOfRun);
  EXPECT_NE(ErrorFile().find("ERROR 62 on"), std::string::npos);
  EXPECT_TRUE(d.ReportWritten);
}

TEST_F(ParaInit, TheGameSettingsComeFromTheLastThreeLines) {
  EXPECT_FALSE(Run("LOCAL"));
  // Read as numbers from the fourteen-line file's last three lines: "3", "2" and "15".
  const config::GameSettings s = vrl::ReadGameSettings(d);
  EXPECT_EQ(s.HandsPerDay, 3);
  EXPECT_EQ(s.OtherDaysPerDay, 2);
  EXPECT_EQ(s.AheadFromDay, 15);
}

// ---- Sibling programs ----------------------------------------------------------------

// A local terminal that notes when it is handed over and whether the program ran meanwhile.
// With a keyboard, the sysop presses `keys` once the program has run.
class HandOverTerminal : public platform::LocalTerminal {
 public:
  // Keeps a reference to the TempDir, which must outlive the terminal.
  explicit HandOverTerminal(const TempDir& dir) : dir_(dir) {}
  std::string ReadKey() override {
    // Returns no key until ran.txt exists, so a key queued for the sysop is only read after the
    // program has run.
    if (!Ran() || keys.empty()) return "";
    std::string key = keys.front();
    keys.pop_front();
    events.push_back("key " + key);
    return key;
  }
  bool HasKeyboard() const override { return keyboard; }
  // Whether ran.txt exists at each call records the order of hand-over and run.
  void Suspend() override { events.push_back(Ran() ? "suspend after run" : "suspend"); }
  void Resume() override { events.push_back(Ran() ? "resume after run" : "resume"); }
  std::vector<std::string> events;
  std::deque<std::string> keys;
  bool keyboard = false;

 private:
  // True once the program has left its mark.
  bool Ran() const { return std::filesystem::exists(dir_.path() / "ran.txt"); }
  const TempDir& dir_;
};

class Siblings : public ::testing::Test {
 protected:
  // Declaration order matters: local, files and d are built from the members above them, and the
  // PATH override needs emptyDir first.
  TempDir dir;
  platform::VirtualClock clock;
  platform::Console console;
  HandOverTerminal local{dir};
  platform::Files files{dir.path()};
  vrl::Door d{vrl::DoorSeams{clock, console, local, files}};
  // Programs are found in the door directory only: the PATH holds nothing.
  TempDir emptyDir;
  cwtest::ScopedEnv path{"PATH", emptyDir.path().c_str()};

  // Puts a shell script `name` with `body` into the door directory.
  void Script(const std::string& name, const std::string& body) {
    dir.Write(name, "#!/bin/sh\n" + body);
    // Mode 0755 lets the door start the script directly; the #!/bin/sh line names its interpreter.
    chmod((dir.path() / name).c_str(), 0755);
  }
};

TEST_F(Siblings, TheProgramRunsWhileTheLocalTerminalIsHandedOver) {
  // The script leaves ran.txt behind, which the terminal uses to place suspend and resume around
  // the run.
  dir.Write("cw_setup", "#!/bin/sh\necho ran > ran.txt\n");
  chmod((dir.path() / "cw_setup").c_str(), 0755);
  vrl::RunSibling(d, "cw_setup");
  EXPECT_EQ(local.events, (std::vector<std::string>{"suspend", "resume after run"}));
  EXPECT_EQ(ConsoleRow(console, 1), "");
}

TEST_F(Siblings, AMissingProgramIsReportedInOneLine) {
  // Nothing is found, so the terminal is never suspended; the whole reason fits on row 1.
  vrl::RunSibling(d, "cw_edit");
  EXPECT_TRUE(local.events.empty());
  EXPECT_EQ(ConsoleRow(console, 1),
            "Cannot run cw_edit: not in the door directory, beside the game or on the PATH");
  EXPECT_EQ(ConsoleRow(console, 2), "");
}

// A program that fails wrote its reason on a screen that is gone once the game takes the
// terminal back: the game says how it ended and how to read the reason, and waits for a key.
TEST_F(Siblings, AProgramThatFailsIsReportedAndTheSysopsKeyAwaited) {
  struct Case {
    std::string body;
    std::string ending;  // "" when nothing is said
  };
  const std::vector<Case> cases = {
      {"echo ran > ran.txt\necho 'cw_edit: no CRTWALLS.CFG here' >&2\nexit 2\n",
       "cw_edit ended with status 2."},
      {"echo ran > ran.txt\nkill -SEGV $$\n", "cw_edit ended by signal 11."},
      {"echo ran > ran.txt\nexit 0\n", ""},
  };
  for (const Case& c : cases) {
    // ran.txt is removed so the terminal gives no key until this pass's script has run.
    std::filesystem::remove(dir.path() / "ran.txt");
    console.Print("before", true);
    local.events.clear();
    local.keyboard = true;
    local.keys = {"x"};
    Script("cw_edit", c.body);
    // Empty on a clean exit; otherwise the ending and the hint joined by "\r\n".
    const std::string failure = vrl::RunSibling(d, "cw_edit");
    if (c.ending.empty()) {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(local.events, (std::vector<std::string>{"suspend", "resume after run"}));
      continue;
    }
    // The hint gives the program's full path and the door directory as the shell's working place.
    const std::string run = "To read why, run " + (dir.path() / "cw_edit").string() +
                            " from a shell in " + dir.path().string() + ".";
    EXPECT_EQ(failure, c.ending + "\r\n" + run) << c.body;
    EXPECT_EQ(ConsoleRow(console, 1), c.ending) << "the screen is cleared first";
    std::string below;  // rows 2-6 as one text, a long line wrapping at column 80
    for (int row = 2; row <= 6; ++row) below += cwtest::ConsoleText(console, row, 1, 80);
    EXPECT_EQ(below.substr(0, run.size()), run);
    EXPECT_NE(below.find("Press a key."), std::string::npos);
    // The key "x" is read only after the terminal is resumed.
    EXPECT_EQ(local.events, (std::vector<std::string>{"suspend", "resume after run", "key x"}))
        << c.body;
  }
  // Without a keyboard nobody can answer: the report stands and the run goes on.
  local.keyboard = false;
  local.events.clear();
  std::filesystem::remove(dir.path() / "ran.txt");
  Script("cw_edit", "echo ran > ran.txt\nexit 3\n");
  // The 28 characters are exactly "cw_edit ended with status 3.", so the hint after it is not
  // checked here.
  EXPECT_EQ(vrl::RunSibling(d, "cw_edit").substr(0, 28), "cw_edit ended with status 3.");
  EXPECT_EQ(local.events, (std::vector<std::string>{"suspend", "resume after run"}));
}

TEST_F(Siblings, TheNamesComeFromTheProgramPrefix) {
  // The prefix is lower-cased and joined to the suffix: "CW" + "_SETUP" gives "cw_setup".
  d.ProgramPrefix = "CW";
  EXPECT_EQ(vrl::SiblingName(d, "_SETUP"), "cw_setup");
  EXPECT_EQ(vrl::SiblingName(d, "_EDIT"), "cw_edit");
}

}  // namespace
