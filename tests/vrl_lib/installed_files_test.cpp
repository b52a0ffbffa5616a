// The game's screens and opening picture from an installed package: the data directory's
// copies first, the installed ones for what it lacks.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/support/library_files.h"
#include "tests/support/test_door.h"
#include "vrl_lib/screens.h"
#include "vrl_lib/startup.h"

namespace {

using cwtest::TempDir;
using cwtest::TestDoor;

// A door whose file seam also knows an installed directory.
struct InstalledDoor : TestDoor {
  InstalledDoor() { files = platform::Files(dir.path(), installed.path()); }
  TempDir installed;
};

TEST(InstalledFiles, AnEntryAnOlderLibraryLacksComesFromTheInstalledOne) {
  InstalledDoor t;
  t.door.MultiNode = true;  // read under the shared lock, as every node reads it
  cwtest::WriteLibrary(t.dir, {"own one", "own two"});
  cwtest::WriteLibrary(t.installed, {"new one", "new two", "new three"});
  vrl::ShowScreen(t.door, 2, false);
  EXPECT_EQ(t.Sent(), "own two");
  vrl::ShowScreen(t.door, 3, false);
  EXPECT_EQ(t.Sent(), "new three");
}

TEST(InstalledFiles, WithoutALibraryOfItsOwnTheDataDirectoryUsesTheInstalledOne) {
  InstalledDoor t;
  cwtest::WriteLibrary(t.installed, {"new one"});
  vrl::ShowScreen(t.door, 1, false);
  EXPECT_EQ(t.Sent(), "new one");
  EXPECT_FALSE(t.files.Exists("CRTWALLS.SLB")) << "nothing is copied into the data directory";
}

TEST(InstalledFiles, TheOpeningPictureComesFromTheDataDirectoryElseTheInstalledOne) {
  InstalledDoor t;
  t.installed.Write("CRTWALLS.ANS", "Installed picture\x1A");
  vrl::DisplayAnsAsc(t.door);
  EXPECT_NE(t.Sent().find("Installed picture"), std::string::npos);
  t.dir.Write("CRTWALLS.ANS", "Sysop's picture\x1A");
  vrl::DisplayAnsAsc(t.door);
  const std::string sent = t.Sent();
  EXPECT_NE(sent.find("Sysop's picture"), std::string::npos);
  EXPECT_EQ(sent.find("Installed"), std::string::npos);
}

}  // namespace
