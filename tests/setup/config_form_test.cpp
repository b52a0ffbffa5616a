// The configuration program's form: reading the file (earlier layout included), the field
// rules, the node-table directory's three outcomes, the save prompt and the written file.
#include "setup/config_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "game/closing.h"
#include "game/tournament.h"
#include "tests/setup/setup_fixture.h"

namespace setuptest {
namespace {

// A configuration file of a running installation; its node table is in the working directory.
std::vector<std::string> Typical() {
  return {"The Court BBS",
          "Ann Lee",
          "N",
          "LOG",
          "Wildcat",
          "DOOR.SYS",
          "C:\\BBS\\CW.ASC",
          "C:\\BBS\\CW.ANS",
          "Welcome, players!",
          "MYNODE",
          "",
          "3",
          "2",
          "15"};
}

class FormTest : public SetupFixture {
 protected:
  FormTest() { dir.Write("DOORINFO.DAT", std::string(46, ' ')); }
  // Moves from field 1 down to field n (n up to 10, so field 11's rule is not met).
  SysopKeyboard& ToField(int n) { return keys.Press(kDown, n - 1); }
  // Moves from field 1 up to field n (11 to 14), around the end of the form.
  SysopKeyboard& UpToField(int n) { return keys.Press(kUp, 15 - n); }
  // Esc, then Y at the save prompt.
  SysopKeyboard& Save() { return keys.Save(); }
  // Runs the program to the end of the script and expects it to have saved.
  void RunSaved() {
    const std::optional<setup::Ending> ending = Run();
    ASSERT_TRUE(ending.has_value()) << "still waiting for a key";
    ASSERT_EQ(*ending, setup::Ending::kSaved);
  }
  // Runs the program and expects it to be waiting for a key at the script's end.
  void RunToWait() { ASSERT_FALSE(Run().has_value()) << "the program ended"; }
  // Line n (1-based) of the written file.
  std::string Line(int n) const {
    const std::vector<std::string> lines = ConfigLines();
    return n <= static_cast<int>(lines.size()) ? lines[n - 1] : "<missing>";
  }
};

TEST_F(FormTest, BbsTypeChooserTable) {
  const struct {
    std::string typed, type, dropFile, nodeVariable;
  } cases[] = {
      {"3", "PCBoard", "DOOR.SYS", "PCBNODE"},
      {"2", "Wildcat", "CALLINFO.BBS", "MYNODE"},
      {"1", "Wildcat", "DOOR.SYS", "WCNODEID"},
      {" 7", "Remote Access", "DORINFO1.DEF", "MYNODE"},
      {"10", "WWIV", "CHAIN.TXT", "MYNODE"},
      {"18", "Renegade", "DOOR.SYS", "MYNODE"},
      {"19", "19", "DOOR.SYS", "MYNODE"},
      {"0", "0", "DOOR.SYS", "MYNODE"},
      {"Maximus", "Maximus", "DOOR.SYS", "MYNODE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    WriteConfig(Typical());
    ToField(5).Retype(c.typed).Save();
    RunSaved();
    EXPECT_EQ(Line(5), c.type);
    EXPECT_EQ(Line(6), c.dropFile);
    EXPECT_EQ(Line(10), c.nodeVariable);
  }
}

TEST_F(FormTest, BbsTypeChoiceRedrawsTheFieldsItSets) {
  WriteConfig(Typical());
  ToField(5).Retype("3").Press(kEnter);
  RunToWait();
  EXPECT_EQ(Text(6, 28, 20), "PCBoard             ");
  EXPECT_EQ(Attr(6, 28), 0x0F);
  EXPECT_EQ(Text(7, 28, 12), "DOOR.SYS    ");
  EXPECT_EQ(Text(11, 28, 20), "PCBNODE             ");
  EXPECT_TRUE(HelpShows("Help for field 6"));
}

TEST_F(FormTest, DropFileChooserAndDorinfoNote) {
  const struct {
    std::string typed, want;
    bool note;
  } cases[] = {
      {"4", "DORINFO1.DEF", true},
      {"1", "DOOR.SYS", false},
      {"2", "CALLINFO.BBS", false},
      {"3", "SFDOORS.DAT", false},
      {"5", "CHAIN.TXT", false},
      {"6", "DOOR32.SYS", false},
      {"7", "7", false},
      {"door32.sys", "DOOR32.SYS", false},
      {"chain.txt", "CHAIN.TXT", false},
      {"dorinfo3.def", "DORINFO3.DEF", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    WriteConfig(Typical());
    ToField(6).Retype(c.typed).Press(kEnter);
    if (c.note) keys.Type("x");  // any key closes the note
    // Esc leaves field 7, whose C:\BBS does not exist here: a key closes that pop-up.
    keys.Press(kEsc).Type("x").Type("Y");
    RunSaved();
    EXPECT_EQ(Line(6), c.want);
    EXPECT_EQ(Line(7), "C:\\BBS\\CW.ASC");  // the key that closed the note typed nothing
  }
}

TEST_F(FormTest, DorinfoNotePopsUpAndLeavesTheFormAsItWas) {
  WriteConfig(Typical());
  ToField(6).Retype("4").Press(kEnter);
  RunToWait();
  EXPECT_EQ(Text(8, 42, 12), "DORINFO note");
  EXPECT_EQ(Text(7, 28, 12), "DORINFO1.DEF");

  WriteConfig(Typical());
  ToField(6).Retype("4").Press(kEnter).Type("x");
  RunToWait();
  EXPECT_EQ(Text(8, 28, 13), "C:\\BBS\\CW.ASC");
  EXPECT_EQ(Text(8, 42, 12), std::string(12, ' '));
  EXPECT_TRUE(HelpShows("Help for field 7"));
}

TEST_F(FormTest, PlainBulletinPathSuggestsTheAnsiPath) {
  // None of the typed directories exists here, so leaving field 7 (and field 8 when it
  // holds a path in one) shows the pop-up, which a key closes.
  const struct {
    std::string ansi, typed, wantPlain, wantAnsi;
    bool ansiPopUp;
  } cases[] = {
      {"", "c:\\bbs\\bull.asc", "C:\\BBS\\BULL.ASC", "C:\\BBS\\BULL.", true},
      {"", "/srv/bbs.d/bull.asc", "/SRV/BBS.D/BULL.ASC", "/SRV/BBS.D/BULL.", true},
      {"", "/srv/bbs.d/bull", "/SRV/BBS.D/BULL", "", false},
      {"C:\\X.ANS", "c:\\bbs\\bull.asc", "C:\\BBS\\BULL.ASC", "C:\\X.ANS", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<std::string> lines = Typical();
    lines[7] = c.ansi;
    WriteConfig(lines);
    ToField(7).Retype(c.typed).Press(kDown).Type("x").Press(kEsc);
    if (c.ansiPopUp) keys.Type("x");
    keys.Type("Y");
    RunSaved();
    EXPECT_EQ(Line(7), c.wantPlain);
    EXPECT_EQ(Line(8), c.wantAnsi);
  }
}

TEST_F(FormTest, ABulletinPathInAMissingDirectoryIsSaidOnLeavingAndKept) {
  std::filesystem::create_directory(dir.path() / "bull");
  const struct {
    const char* typed;
    bool popUp;
  } cases[] = {
      {"nowhere\\cw.asc", true}, {"/no/such/dir/cw.asc", true},
      {"BULL\\CW.ASC", false},   {"bull/new.asc", false},
      {"cw.asc", false},         {"", false},
  };
  for (const int field : {7, 8}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(field) + " " + c.typed);
      std::vector<std::string> lines = Typical();
      lines[6] = "CW.ASC";  // fields 7 and 8 start in the working directory
      lines[7] = "CW.ANS";
      WriteConfig(lines);
      ToField(field).Retype(c.typed).Press(kEnter);
      RunToWait();
      EXPECT_EQ(Text(14, 30, 21) == "No bulletin directory", c.popUp);
      EXPECT_EQ(HelpShows("Help for field " + std::to_string(field + 1)), !c.popUp);
      // A key closes the pop-up, the form goes on to the next field, and the path is kept.
      ToField(field).Retype(c.typed).Press(kEnter);
      if (c.popUp) keys.Type("x");
      keys.Press(kEsc).Type("Y");
      RunSaved();
      EXPECT_EQ(Line(field), config::Upper(c.typed));
    }
  }
}

TEST_F(FormTest, AnsiSuggestionIsShownInFieldEight) {
  std::vector<std::string> lines = Typical();
  lines[7] = "";
  WriteConfig(lines);
  ToField(7).Retype("c:\\bbs\\bull.asc").Press(kDown);
  RunToWait();
  EXPECT_EQ(Text(9, 28, 13), "C:\\BBS\\BULL. ");
}

TEST_F(FormTest, LogSwitchIsWrittenAsLogOrNolog) {
  for (const auto& [typed, want] : {std::pair{"N", "NOLOG"}, {"Y", "LOG"}, {"y", "LOG"}}) {
    SCOPED_TRACE(typed);
    WriteConfig(Typical());
    ToField(4).Type(typed).Save();  // typing into the one place ends the edit on the field
    RunSaved();
    EXPECT_EQ(Line(4), want);
  }
}

TEST_F(FormTest, DigitsOnlyFieldsTakeDigitsSignsPointAndE) {
  WriteConfig(Typical());
  UpToField(13).Retype("x-").Type("a").Type("5").Press(kUp).Retype("E").Save();
  RunSaved();
  EXPECT_EQ(Line(13), "-5");
  EXPECT_EQ(Line(12), "E");
}

TEST_F(FormTest, NewFileTypedInFullIsWrittenByteForByte) {
  keys.Type("The Court BBS").Press(kEnter);
  keys.Type("Ann Lee").Press(kEnter);
  keys.Type("y").Press(kEnter);
  keys.Type("n").Press(kEnter);
  keys.Type("3").Press(kEnter);
  keys.Press(kEnter);                                    // DOOR.SYS, from the BBS type
  keys.Type("c:\\bbs\\cw.asc").Press(kEnter).Type("x");  // closes the no-directory pop-up
  keys.Press(kEnd).Type("ANS").Press(kEnter).Type("x");  // after the suggested C:\BBS\CW.
  keys.Type("Play fair, play often").Press(kEnter);
  keys.Press(kEnter);  // PCBNODE, from the BBS type
  keys.Press(kDown);   // the node table is in the working directory
  keys.Type("4").Press(kEnter);
  keys.Type("2").Press(kEnter);
  keys.Type("10").Press(kEsc).Type("Y");
  RunSaved();
  EXPECT_EQ(dir.Read("CRTWALLS.CFG"),
            "The Court BBS\r\nAnn Lee\r\nY\r\nNOLOG\r\nPCBoard\r\nDOOR.SYS\r\n"
            "C:\\BBS\\CW.ASC\r\nC:\\BBS\\CW.ANS\r\nPlay fair, play often\r\nPCBNODE\r\n\r\n"
            "4\r\n2\r\n10\r\n");
}

TEST_F(FormTest, EarlierLayoutIsReadAndWrittenBackInTheCurrentOne) {
  const struct { std::string oldLog, newLog; } cases[] = {{"NOLOG", "NOLOG"}, {"log", "LOG"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oldLog);
    WriteConfig({"unused 1", "Y", "The Court BBS", "Ann Lee", "DOOR.SYS", "unused 6", c.oldLog,
                 "C:\\BBS\\CW.ASC", "C:\\BBS\\CW.ANS", "PCBoard", "Welcome!", "3", "2", "15"});
    Save();
    RunSaved();
    EXPECT_EQ(dir.Read("CRTWALLS.CFG"),
              "The Court BBS\r\nAnn Lee\r\nY\r\n" + c.newLog +
                  "\r\nPCBoard\r\nDOOR.SYS\r\nC:\\BBS\\CW.ASC\r\nC:\\BBS\\CW.ANS\r\nWelcome!\r\n"
                  "\r\n\r\n3\r\n2\r\n15\r\n");
  }
}

TEST(ReadEntries, KeepsLongLinesWholeDropsCtrlZAndFillsMissingLines) {
  const std::string longLine = std::string(80, 'a') + "rest";
  const std::string text = longLine + "\r\nAnn\r\nY\r\nLOG\r\n\x1a";
  const setup::Entries e = setup::ReadEntries(platform::Bytes(text.begin(), text.end()));
  EXPECT_EQ(e[0], longLine);  // one line, one entry, however long
  EXPECT_EQ(e[1], "Ann");
  EXPECT_EQ(e[2], "Y");
  EXPECT_EQ(e[3], "Y");  // LOG
  for (int i = 4; i < 14; ++i) EXPECT_EQ(e[i], "") << i;

  const std::string lastLine =
      "a\r\nb\r\nc\r\nLOG\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\x1a";
  const setup::Entries f = setup::ReadEntries(platform::Bytes(lastLine.begin(), lastLine.end()));
  EXPECT_EQ(f[13], "14");
  EXPECT_EQ(f[3], "Y");
}

// A Linux bulletin path is often longer than its 40 cells: typed, saved, read back by the
// form and by the door, and used by the door to write its bulletins.
TEST_F(FormTest, A200CharacterBulletinPathIsWrittenReadBackAndUsed) {
  std::filesystem::path deep = dir.path();
  while (deep.string().size() < 180) deep /= "bulletins";
  std::filesystem::create_directories(deep);
  const std::string stem = deep.string() + "/" + std::string(200 - deep.string().size() - 5, 'c');
  const std::string plain = stem + ".asc", ansi = stem + ".ans";
  ASSERT_EQ(plain.size(), 200u);

  // Typed in small letters; the field scrolls and shows the path's end while it is typed.
  ToField(7).Retype(plain);
  RunToWait();
  EXPECT_EQ(Text(8, 28, 41), config::Upper(plain.substr(161)) + "  ");
  ToField(7).Retype(plain).Press(kDown).Retype(ansi).Press(kDown).Save();
  RunSaved();
  EXPECT_EQ(Line(7), config::Upper(plain));
  EXPECT_EQ(Line(8), config::Upper(ansi));

  // Read back by the form: shown from its start, kept whole when saved again.
  keys.Press(kDown, 7);
  RunToWait();
  EXPECT_EQ(Text(8, 28, 41), config::Upper(plain.substr(0, 40)) + " ");
  keys.Press(kDown, 8).Save();
  RunSaved();
  EXPECT_EQ(Line(7), config::Upper(plain));

  // Read by the door, which writes its bulletins there (the directories found whatever
  // their case).
  const std::string text = dir.Read("CRTWALLS.CFG");
  const config::DoorConfig c =
      config::DoorValues(config::ConfigFile::Parse(platform::Bytes(text.begin(), text.end())));
  EXPECT_EQ(c.PlainBulletinPath, config::Upper(plain));
  cwtest::TestDoor t;
  t.door.PlainBulletinPath = c.PlainBulletinPath;
  t.door.AnsiBulletinPath = c.AnsiBulletinPath;
  game::Tournament tour;
  tour.TodayDay = 15;
  game::WriteBulletins(t.door, tour);
  EXPECT_TRUE(
      std::filesystem::exists(deep / (std::string(200 - deep.string().size() - 5, 'C') + ".ASC")));
  EXPECT_TRUE(
      std::filesystem::exists(deep / (std::string(200 - deep.string().size() - 5, 'C') + ".ANS")));
}

// Typing on past the end of a field is refused: the text never runs on over its start.
TEST_F(FormTest, TypingPastAFieldsEndNeverWrapsOntoItsStart) {
  const std::string typed = std::string(40, 'a') + "WRAP";
  keys.Retype(typed).Press(kDown).Save();
  RunSaved();
  EXPECT_EQ(Line(1), std::string(40, 'a'));
}

TEST_F(FormTest, EntriesAreShownAtTheirFieldsInTheirRestColours) {
  std::vector<std::string> lines = Typical();
  lines[10] = "C:\\NODES\\";
  lines[0] = std::string(45, 'B');  // longer than its field
  WriteConfig(lines);
  keys.Press(kDown);
  RunToWait();
  EXPECT_EQ(Text(2, 28, 41), std::string(40, 'B') + " ");
  EXPECT_EQ(Text(3, 28, 9), "Ann Lee  ");
  EXPECT_EQ(Attr(3, 28), 0x1F);  // field 2 is being edited
  EXPECT_EQ(Text(5, 28, 1), "Y");
  EXPECT_EQ(Text(12, 28, 9), "C:\\NODES\\");
  EXPECT_EQ(Attr(12, 28), 0x4F);
  EXPECT_EQ(Attr(2, 28), 0x0F);
  EXPECT_EQ(Text(16, 28, 2), "15");
}

TEST_F(FormTest, MissingFileIsAnnouncedForThreeSecondsThenBlanked) {
  std::string during;
  int attrDuring = 0;
  clock.onPause = [&] {
    during = Text(20, 16, 48);
    attrDuring = Attr(20, 16);
  };
  RunToWait();
  EXPECT_EQ(during, " Configuration File Not Found, Editing New File ");
  EXPECT_EQ(attrDuring, 0x4F);
  EXPECT_GE(clock.waited(), 2.9);
  EXPECT_EQ(Text(20, 16, 48), std::string(48, ' '));
  EXPECT_TRUE(HelpShows("Help for field 1"));
}

TEST_F(FormTest, SavingShowsTheNoticeThenTheClosingScreen) {
  WriteConfig(Typical());
  std::string notice;
  clock.onPause = [&] { notice = Text(21, 27, 27) + "|" + Text(19, 4, 7); };
  Save();
  RunSaved();
  EXPECT_EQ(notice, "Configuration file written.|Writing");
  EXPECT_EQ(Row(2), " Closing screen");
  for (int r = 3; r <= 25; ++r) EXPECT_EQ(Row(r), "") << r;
  // Replaced whole: no temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 3);  // the library, the node table and the configuration
}

TEST_F(FormTest, SavePromptDropsKeysTypedAheadAndWaitsForYNOrEsc) {
  WriteConfig(Typical());
  keys.Type("Z").Press(kEsc).Ahead("N").Type("x").Press(kEsc);
  RunToWait();
  EXPECT_TRUE(HelpShows("Help for field 1"));  // back on the field where Esc was pressed
  EXPECT_EQ(Text(2, 28, 13), "Zhe Court BBS");

  keys.Press(kEsc).Type("n");
  EXPECT_EQ(Run(), setup::Ending::kLeftUnsaved);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), "") << r;
  EXPECT_EQ(Line(1), "The Court BBS");  // nothing written
}

TEST_F(FormTest, SavePromptIsShownInTheHelpWindow) {
  WriteConfig(Typical());
  keys.Press(kEsc);
  RunToWait();
  EXPECT_TRUE(HelpShows("Save? Y N Esc"));
}

TEST_F(FormTest, MissingLibraryEndsWithItsMessage) {
  std::filesystem::remove(dir.path() / "CRTWALLS.SLB");
  EXPECT_EQ(Run(), setup::Ending::kNoLibrary);
  EXPECT_EQ(Row(1), "CRTWALLS.SLB file does not exist and is needed to run.");
  EXPECT_EQ(Attr(1, 1), 0x07);
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(Row(r), "") << r;
}

// ---- Field 11: the node-table directory ---------------------------------------------------

class NodeDirTest : public FormTest {
 protected:
  NodeDirTest() {
    std::filesystem::remove(dir.path() / "DOORINFO.DAT");
    std::filesystem::create_directory(dir.path() / "nodes");
    WriteConfig(Typical());
  }
  // Puts a node table into the "nodes" directory.
  void MakeTable() const { dir.Write("nodes/DOORINFO.DAT", std::string(11500, ' ')); }
};

TEST_F(NodeDirTest, DirectoryIsTrimmedCutBeforeTheTableNameAndClosed) {
  MakeTable();
  const struct {
    std::string typed, want;
  } cases[] = {
      {"nodes\\doorinfo.dat", "NODES\\"},
      {" nodes", "NODES\\"},
      {"nodes/", "NODES/"},
      {"./nodes/DOORINFO.DAT", "./NODES/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    WriteConfig(Typical());
    UpToField(11).Retype(c.typed).Press(kDown).Save();
    RunSaved();
    EXPECT_EQ(Line(11), c.want);
  }
}

TEST_F(NodeDirTest, LinuxPathTypedInSmallLettersStillFindsItsDirectory) {
  MakeTable();
  const std::string typed = (dir.path() / "nodes").string();
  if (typed.size() > setup::kLongestPath) GTEST_SKIP() << "temporary directory too long";
  UpToField(11).Retype(typed).Press(kDown).Save();
  RunSaved();
  EXPECT_EQ(Line(11), config::Upper(typed) + "/");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "NODES"));
}

TEST_F(NodeDirTest, NoTableLeavingWithUpAsksToCreateIt) {
  UpToField(11).Retype("nodes").Press(kUp);
  RunToWait();
  EXPECT_EQ(Text(14, 30, 26), "Create the node table? Y/N");
  EXPECT_TRUE(HelpShows("Help for field 11"));
}

TEST_F(NodeDirTest, YesCreatesTheTableOpensTheEditorAndStaysOnTheField) {
  UpToField(11).Retype("nodes").Press(kUp).Type("x").Type("Y");
  RunToWait();
  EXPECT_EQ(Text(3, 8, 10), "Node table");
  EXPECT_EQ(dir.Read("nodes/DOORINFO.DAT").size(), 11500u);

  std::filesystem::remove(dir.path() / "nodes" / "DOORINFO.DAT");
  UpToField(11).Retype("nodes").Press(kUp).Type("Y").Press(kEsc);  // Esc leaves the editor
  RunToWait();
  EXPECT_TRUE(HelpShows("Help for field 11"));
  EXPECT_EQ(Text(12, 28, 7), "NODES\\ ");
  EXPECT_EQ(Text(14, 30, 26), std::string(26, ' '));  // the pop-up is gone
}

TEST_F(NodeDirTest, NoEmptiesTheFieldAndTheKeyThatEndedItActsAsUsual) {
  const struct {
    const char* key;
    const char* shows;
  } cases[] = {
      {"up", "Help for field 10"},
      {"down", "Help for field 12"},
      {"enter", "Help for field 12"},
      {"esc", "Save? Y N Esc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string key = c.key;
    SysopKeyboard& field = UpToField(11).Retype("nodes");
    if (key == "up") field.Press(kUp);
    if (key == "down") field.Press(kDown);
    if (key == "enter") field.Press(kEnter);
    if (key == "esc") field.Press(kEsc);
    field.Type("n");
    RunToWait();
    EXPECT_TRUE(HelpShows(c.shows));
    EXPECT_EQ(Text(12, 28, 40), std::string(40, ' '));
    EXPECT_EQ(Text(14, 30, 26), std::string(26, ' ')) << "the question is gone";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "nodes" / "DOORINFO.DAT"));
  }
}

TEST_F(NodeDirTest, AfterNoTheQuestionComesAgainOnlyWhenTheFieldIsLeftAgain) {
  // Declined, on to field 12, back to field 11 (no question on the way), then left again:
  // the emptied field means the working directory, which has no table either.
  UpToField(11).Retype("nodes").Press(kDown).Type("n").Press(kUp);
  RunToWait();
  EXPECT_TRUE(HelpShows("Help for field 11"));
  EXPECT_EQ(Text(14, 30, 26), std::string(26, ' '));
  UpToField(11).Retype("nodes").Press(kDown).Type("n").Press(kUp).Press(kUp);
  RunToWait();
  EXPECT_EQ(Text(14, 30, 26), "Create the node table? Y/N");
}

TEST_F(NodeDirTest, ExistingTableOpensOnEnterAndIsPassedWithDown) {
  MakeTable();
  UpToField(11).Retype("nodes").Press(kEnter);
  RunToWait();
  EXPECT_EQ(Text(3, 8, 10), "Node table");
  EXPECT_TRUE(HelpShows("Node list help"));

  UpToField(11).Retype("nodes").Press(kEnter).Press(kEsc);
  RunToWait();
  EXPECT_TRUE(HelpShows("Help for field 11"));

  UpToField(11).Retype("nodes").Press(kDown);
  RunToWait();
  EXPECT_TRUE(HelpShows("Help for field 12"));
}

TEST_F(NodeDirTest, UnusableDirectoryIsRefusedAndEmptied) {
  UpToField(11).Retype("nosuchdir").Press(kEnter);
  RunToWait();
  EXPECT_EQ(Text(14, 30, 18), "Directory unusable");

  UpToField(11).Retype("nosuchdir").Press(kEnter).Type("x");
  RunToWait();
  EXPECT_TRUE(HelpShows("Help for field 11"));
  EXPECT_EQ(Text(12, 28, 40), std::string(40, ' '));
}

TEST_F(NodeDirTest, TableThatCannotBeCreatedIsRefusedAndTheFormGoesOn) {
  dir.Write("DOORINFO.DAT", std::string(46, ' '));  // where an emptied field 11 points
  std::filesystem::create_directory(dir.path() / "dead");
  std::filesystem::create_symlink(dir.path() / "gone" / "DOORINFO.DAT",
                                  dir.path() / "dead" / "DOORINFO.DAT");
  UpToField(11).Retype("dead").Press(kEnter).Type("Y");
  RunToWait();
  EXPECT_EQ(Text(14, 30, 18), "Directory unusable");

  UpToField(11).Retype("dead").Press(kEnter).Type("Y").Type("x").Press(kDown).Save();
  RunSaved();
  EXPECT_EQ(Line(11), "");
  EXPECT_EQ(Line(1), "The Court BBS");
}

// The shipped screens: the pop-ups and the node-table editor stay clear of the help
// window's frame on row 17, whatever covers the form above it.
TEST_F(NodeDirTest, PopUpsAndTheNodeTableLeaveTheHelpFrameWhole) {
  std::filesystem::copy_file(std::filesystem::path(CW_BINARY_DIR) / "data" / "CRTWALLS.SLB",
                             dir.path() / "CRTWALLS.SLB",
                             std::filesystem::copy_options::overwrite_existing);
  RunToWait();
  const std::string frame = Text(17, 3, 76);
  ASSERT_NE(frame.find("Help"), std::string::npos) << frame;
  const struct {
    const char* name;
    std::function<void()> keys;
  } cases[] = {
      {"create the node table", [&] { UpToField(11).Retype("nodes").Press(kUp); }},
      {"node-table editor", [&] { UpToField(11).Retype("nodes").Press(kUp).Type("y"); }},
      {"unusable directory", [&] { UpToField(11).Retype("no/such/dir").Press(kUp); }},
      {"no bulletin directory", [&] { ToField(7).Retype("/no/such/dir/cw.asc").Press(kEnter); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path() / "nodes" / "DOORINFO.DAT");
    c.keys();
    RunToWait();
    EXPECT_NE(Row(14) + Row(4), std::string(160, ' '));  // something covers the form
    EXPECT_EQ(Text(17, 3, 76), frame);
  }
}

}  // namespace
}  // namespace setuptest
