// The installed door, as a sysop gets it: the build installed under another prefix into a
// staging root, and the Debian package unpacked into a scratch root. From an empty data
// directory `crtwalls SETUP` reaches the configuration form with nothing copied, every
// manual page renders without warnings, and a library in neither place is one clear line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_door.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using cwtest::CommandResult;
using cwtest::OnPath;
using cwtest::RunCommand;
using cwtest::TempDir;
using cwtest::TmuxSession;

// The install prefix of the staged tree: anything but /usr, so nothing depends on it.
constexpr const char* kPrefix = "/opt/courtwalls";

// A whole file as bytes ("" when missing).
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The build installed with DESTDIR into a scratch root under kPrefix.
class StagedInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    const CommandResult r =
        RunCommand({CW_CMAKE_COMMAND, "--install", CW_BINARY_DIR, "--prefix", kPrefix},
                   {"DESTDIR=" + root.path().string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  // A path inside the installed tree, e.g. In("bin/crtwalls").
  fs::path In(const std::string& rel) const {
    return root.path() / fs::path(kPrefix).relative_path() / rel;
  }

  TempDir root;
};

// Runs `crtwalls SETUP` of an installed tree in an empty directory in tmux, up to the form,
// and saves it: the configuration is written there and nothing else is copied in.
void SetUpFromAnEmptyDirectory(const fs::path& crtwalls) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  ASSERT_TRUE(fs::exists(crtwalls)) << crtwalls;
  TempDir data;
  TmuxSession tmux(data.path(), {crtwalls.string(), "SETUP"});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("Configuration File Not Found")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Node table directory")) << tmux.Screen();  // the form's labels
  ASSERT_TRUE(tmux.WaitFor("BBS name: the name of your board")) << tmux.Screen();  // field 1
  tmux.Type("The Court BBS");
  tmux.Press("Escape");
  ASSERT_TRUE(tmux.WaitFor("Save the configuration?")) << tmux.Screen();
  tmux.Type("y");
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Screen();
  EXPECT_EQ(data.Read("CRTWALLS.CFG").substr(0, 15), "The Court BBS\r\n");
  for (const auto& entry : fs::directory_iterator(data.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "CRTWALLS.CFG") << name << " appeared in the data directory";
  }
}

// Every manual page under `manDir` (man1, man6, man8) renders and troff warns of nothing.
void PagesRenderWithoutWarnings(const fs::path& manDir, const std::vector<std::string>& pages) {
  if (!OnPath("man")) GTEST_SKIP() << "man is not installed";
  for (const std::string& page : pages) {
    const fs::path path = manDir / page;
    ASSERT_TRUE(fs::exists(path)) << path;
    const CommandResult r = RunCommand({"man", "--warnings", "-l", path.string()}, {"MANWIDTH=80"});
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.err, "") << page;
    EXPECT_NE(r.out.find("NAME"), std::string::npos) << page;
  }
}

TEST_F(StagedInstall, HoldsTheProgramsTheShippedFilesTheManualAndTheGuide) {
  for (const char* program : {"crtwalls", "cw_setup", "cw_edit", "cw_watch", "cw_slc"}) {
    EXPECT_TRUE(fs::exists(In(std::string("bin/") + program))) << program;
  }
  const fs::path data = fs::path(CW_BINARY_DIR) / "data";
  for (const char* file : {"CRTWALLS.SLB", "CRTWALLS.ANS", "CRTWALLS.ASC"}) {
    const std::string installed = ReadFile(In(std::string("share/crtwalls/") + file));
    EXPECT_FALSE(installed.empty()) << file;
    EXPECT_EQ(installed, ReadFile(data / file)) << file << " differs from the build's";
  }
  EXPECT_NE(ReadFile(In("share/doc/crtwalls/guide.md")).find("# Court Walls"), std::string::npos);
  EXPECT_NE(ReadFile(In("share/doc/crtwalls/examples/crtwalls-page.service"))
                .find("ExecStart=/usr/bin/cw_edit export page -o "),
            std::string::npos);
  EXPECT_NE(ReadFile(In("share/doc/crtwalls/examples/crtwalls-page.timer")).find("[Timer]"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(In("bin/cw_default_config"))) << "a build helper, not a sysop's program";
}

TEST_F(StagedInstall, ManualPagesRenderWithoutWarnings) {
  PagesRenderWithoutWarnings(In("share/man"),
                             {"man6/crtwalls.6.gz", "man8/cw_setup.8.gz", "man8/cw_edit.8.gz",
                              "man8/cw_watch.8.gz", "man1/cw_slc.1.gz"});
}

TEST_F(StagedInstall, SetupFromAnEmptyDirectoryReachesTheForm) {
  SetUpFromAnEmptyDirectory(In("bin/crtwalls"));
}

TEST_F(StagedInstall, NoLibraryInEitherPlaceIsOneLineNamingBoth) {
  fs::remove(In("share/crtwalls/CRTWALLS.SLB"));
  TempDir data;
  for (const std::string program : {"crtwalls", "cw_setup"}) {
    const std::string command =
        "cd '" + data.path().string() + "' && exec '" + In("bin/" + program).string() + "'";
    // Through script(1) the program has a terminal, as on the sysop's console.
    const CommandResult r =
        OnPath("script") && program == "cw_setup"
            ? RunCommand({"script", "-qec", command, "/dev/null"}, {"TERM=xterm"})
            : RunCommand({"sh", "-c", command});
    EXPECT_EQ(r.status, 0) << program;
    const std::string line = "CRTWALLS.SLB file does not exist and is needed to run: looked in " +
                             data.path().string() + " and in " + In("share/crtwalls").string();
    if (program == "crtwalls") {
      EXPECT_EQ(r.err, line + "\n") << program;
    } else {
      EXPECT_NE((r.out + r.err).find(line), std::string::npos) << program << ": " << r.out << r.err;
    }
  }
  // Each program's line is in the error file, dated.
  const std::string errors = data.Read("CRTWALLS.ERR");
  size_t lines = 0;
  for (size_t at = 0;
       (at = errors.find("CRTWALLS.SLB file does not exist", at)) != std::string::npos; ++at) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u) << errors;
}

// ---- The Debian package ---------------------------------------------------------------

// The package the release build made (the install.package test), unpacked with dpkg -x.
class UnpackedPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path dir = fs::path(CW_BINARY_DIR) / "package";
    if (fs::exists(dir)) {
      // The newest, should an older version's package still lie there.
      for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".deb") continue;
        if (deb.empty() || fs::last_write_time(entry.path()) > fs::last_write_time(deb)) {
          deb = entry.path();
        }
      }
    }
    if (deb.empty())
      GTEST_SKIP() << "no package built in " << dir << " (the release build makes it)";
    if (!OnPath("dpkg")) GTEST_SKIP() << "dpkg is not installed";
    const CommandResult r = RunCommand({"dpkg", "-x", deb.string(), root.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // A control field of the package.
  std::string Field(const std::string& name) const {
    return RunCommand({"dpkg-deb", "-f", deb.string(), name}).out;
  }

  fs::path deb;
  TempDir root;
};

TEST_F(UnpackedPackage, InstallsUnderUsrAndDependsOnRuntimeLibrariesOnly) {
  EXPECT_EQ(Field("Package"), "crtwalls\n");
  const std::string depends = Field("Depends");
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libncursesw6"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libsodium"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libtelnet"), std::string::npos) << depends;
  EXPECT_EQ(depends.find("-dev"), std::string::npos) << depends;
  EXPECT_EQ(depends.find("libasan"), std::string::npos) << depends;
  for (const char* file :
       {"usr/bin/crtwalls", "usr/bin/cw_setup", "usr/bin/cw_edit", "usr/bin/cw_watch",
        "usr/bin/cw_slc", "usr/share/crtwalls/CRTWALLS.SLB", "usr/share/crtwalls/CRTWALLS.ANS",
        "usr/share/crtwalls/CRTWALLS.ASC", "usr/share/doc/crtwalls/guide.md",
        "usr/share/doc/crtwalls/copyright", "usr/share/doc/crtwalls/changelog.Debian.gz"}) {
    EXPECT_TRUE(fs::exists(root.path() / file)) << file;
  }
  const std::string copyright = ReadFile(root.path() / "usr/share/doc/crtwalls/copyright");
  EXPECT_EQ(copyright.rfind(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u)
      << "the machine-readable format";
  const std::string version = Field("Version");
  const CommandResult changelog = RunCommand(
      {"gzip", "-dc", (root.path() / "usr/share/doc/crtwalls/changelog.Debian.gz").string()});
  EXPECT_EQ(changelog.out.rfind("crtwalls (" + version.substr(0, version.size() - 1) + ")", 0), 0u)
      << "the changelog's entry is the package's version\n"
      << changelog.out;
}

// Debian's own check of the package finds no error; the only warnings are the ones the
// guide lists as kept on purpose.
TEST_F(UnpackedPackage, LintianFindsNoErrorAndOnlyTheWarningsTheGuideLists) {
  if (!OnPath("lintian")) GTEST_SKIP() << "lintian is not installed";
  const CommandResult r = RunCommand({"lintian", "--tag-display-limit", "0", deb.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::string guide = ReadFile(fs::path(CW_SOURCE_DIR) / "docs" / "guide.md");
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    if (line.rfind("W: ", 0) != 0) continue;
    // "W: crtwalls: tag-name [where]": the tag must be in the guide's list.
    const size_t start = line.find(": ", 3) + 2;
    const std::string tag = line.substr(start, line.find(' ', start) - start);
    EXPECT_NE(guide.find("`" + tag + "`"), std::string::npos) << "not in the guide: " << line;
  }
}

TEST_F(UnpackedPackage, ManualPagesRenderWithoutWarnings) {
  PagesRenderWithoutWarnings(root.path() / "usr/share/man",
                             {"man6/crtwalls.6.gz", "man8/cw_setup.8.gz", "man8/cw_edit.8.gz",
                              "man8/cw_watch.8.gz", "man1/cw_slc.1.gz"});
}

TEST_F(UnpackedPackage, SetupFromAnEmptyDirectoryReachesTheForm) {
  SetUpFromAnEmptyDirectory(root.path() / "usr/bin/crtwalls");
}

}  // namespace
