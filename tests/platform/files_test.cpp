// Data files: path resolution, record access, sharing locks, errors and whole-file writes.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "tests/support/test_door.h"

namespace {

namespace fs = std::filesystem;
using platform::Bytes;
using platform::Files;
using platform::Lock;
using platform::RecordFile;
using platform::RunError;

// Bytes of a text.
Bytes B(const std::string& s) {
  // The bytes of `s` with no terminator, so B("drop") is four bytes and compares equal to a file
  // holding exactly those four bytes.
  return Bytes(s.begin(), s.end());
}

// The error number `op` throws, or 0 when it throws none.
template <class Op>
int ErrorOf(Op&& op) {
  // Only RunError is caught: any other exception leaves ErrorOf and fails the calling test, so an
  // error of the wrong kind is never mistaken for a number.
  try {
    op();
  } catch (const RunError& e) {
    return e.number();
  }
  // 0 means `op` finished, which is why the sharing checks compare against 0 for "allowed".
  return 0;
}

// A data directory with a few entries in mixed case.
class FilesTest : public testing::Test {
 protected:
  // `files` is built from dir.path() in the initializer list; this works only because `dir` is
  // declared before `files` and so is constructed first.
  FilesTest() : files(dir.path()) {
    // The directory's real name is Node1, so every lookup below spelled NODE1 or node1 has to find
    // it regardless of case.
    fs::create_directories(dir.path() / "data" / "Node1");
    dir.Write("CRTWALLS.DAT", "records");
    dir.Write("data/Node1/DOOR.SYS", "drop");
    // Two names that differ only in case: an exact spelling finds its own file, and "mixed.TXT",
    // which matches neither exactly, is expected to resolve to MIXED.TXT.
    dir.Write("Mixed.txt", "lower");
    dir.Write("MIXED.TXT", "upper");
  }
  // The path `rel` inside the data directory.
  fs::path In(const std::string& rel) const { return dir.path() / rel; }

  cwtest::TempDir dir;
  Files files;
};

struct ResolveCase {
  const char* given;
  const char* expected;  // inside the data directory; "" for the directory itself
};

class Resolve : public FilesTest, public testing::WithParamInterface<ResolveCase> {};

TEST_P(Resolve, FindsTheLinuxPath) {
  const ResolveCase& c = GetParam();
  // An empty `expected` stands for the directory itself, because In("") appends an empty
  // component, which adds a trailing separator and would not compare equal.
  const fs::path expected = *c.expected ? In(c.expected) : dir.path();
  EXPECT_EQ(files.Resolve(c.given), expected) << c.given;
}

// Taken together: a "C:" prefix is dropped, backslashes act as separators, doubled separators and
// "." components vanish, a trailing separator names the directory, and names not found keep the
// spelling given.
INSTANTIATE_TEST_SUITE_P(
    Forms, Resolve,
    testing::Values(ResolveCase{"", ""}, ResolveCase{"C:", ""}, ResolveCase{".", ""},
                    ResolveCase{"CRTWALLS.DAT", "CRTWALLS.DAT"},
                    ResolveCase{"crtwalls.dat", "CRTWALLS.DAT"},
                    ResolveCase{"C:crtwalls.dat", "CRTWALLS.DAT"},
                    ResolveCase{"DATA\\NODE1\\door.sys", "data/Node1/DOOR.SYS"},
                    ResolveCase{"data/node1/", "data/Node1"},
                    ResolveCase{"DATA\\NODE1\\", "data/Node1"},
                    ResolveCase{"data\\\\node1\\.\\DOOR.SYS", "data/Node1/DOOR.SYS"},
                    ResolveCase{"DATA\\NODE1\\NEW.TMP", "data/Node1/NEW.TMP"},
                    ResolveCase{"NOSUCH\\Sub\\File.Dat", "NOSUCH/Sub/File.Dat"},
                    ResolveCase{"Mixed.txt", "Mixed.txt"}, ResolveCase{"MIXED.TXT", "MIXED.TXT"},
                    ResolveCase{"mixed.TXT", "MIXED.TXT"}));

TEST_F(FilesTest, AbsoluteDosPathsFindTheirDirectoryInAnyCase) {
  // The temporary directory's own absolute path is turned into upper case with backslashes, so
  // each of its components must also be matched without regard to case.
  std::string dos = dir.path().string() + "/DATA/NODE1/DOOR.SYS";
  std::replace(dos.begin(), dos.end(), '/', '\\');
  std::transform(dos.begin(), dos.end(), dos.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  EXPECT_EQ(files.Resolve("C:" + dos), In("data/Node1/DOOR.SYS"));
  EXPECT_EQ(files.Resolve(dos), In("data/Node1/DOOR.SYS"));
  EXPECT_EQ(files.Resolve(dir.path().string() + "/data/node1/"), In("data/Node1"));
}

TEST_F(FilesTest, NamesThroughADirectoryLinkAreMatchedInsideTheLinkedDirectory) {
  // Current is a link to data/Node1: names after it are matched against the linked directory's
  // entries, yet the result keeps the link's name in the path.
  fs::create_directory_symlink(In("data/Node1"), In("Current"));
  EXPECT_EQ(files.Resolve("CURRENT\\door.sys"), In("Current/DOOR.SYS"));
  EXPECT_EQ(files.ReadAll("current/DOOR.SYS", Lock::kNone), B("drop"));
}

TEST_F(FilesTest, ExistsAndSizeSeeFilesOnly) {
  EXPECT_TRUE(files.Exists("crtwalls.dat"));
  // 7 is the length of "records".
  EXPECT_EQ(files.Size("CRTWALLS.DAT"), 7u);
  EXPECT_FALSE(files.Exists("NOSUCH.DAT"));
  EXPECT_EQ(files.Size("NOSUCH.DAT"), std::nullopt);
  EXPECT_FALSE(files.Exists("data\\node1\\")) << "a directory is not a file";
}

TEST_F(FilesTest, ErrorsCarryTheClassicNumbers) {
  EXPECT_EQ(ErrorOf([&] { files.ReadAll("NOSUCH.DAT", Lock::kNone); }), platform::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.ReadAll("NODIR\\X.DAT", Lock::kShared); }),
            platform::kPathNotFound);
  // CRTWALLS.DAT exists but is a file, so asking for a name below it is a missing path, not a
  // missing file.
  EXPECT_EQ(ErrorOf([&] { files.ReadAll("CRTWALLS.DAT\\X", Lock::kNone); }),
            platform::kPathNotFound)
      << "a file used as a directory";
  // DATA names a directory, and reading a directory as a file gives kBadFileName.
  EXPECT_EQ(ErrorOf([&] { files.ReadAll("DATA", Lock::kNone); }), platform::kBadFileName);
  EXPECT_EQ(ErrorOf([&] { files.Remove("NOSUCH.DAT"); }), platform::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.Append("NODIR\\X.LOG", B("x"), Lock::kNone); }),
            platform::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files.ReplaceWhole("NODIR\\X.HND", B("x")); }), platform::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] {
              RecordFile f(files, "NODIR\\X.DAT", 4, RecordFile::Mode::kRead, Lock::kNone);
            }),
            platform::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] {
              RecordFile f(files, "NODIR\\X.DAT", 4, RecordFile::Mode::kReadWrite, Lock::kNone);
            }),
            platform::kPathNotFound);
  // The string is built with an explicit length of 3 so the NUL stays inside it; built from a C
  // string it would stop at "A".
  EXPECT_EQ(ErrorOf([&] { files.Resolve(std::string("A\0B", 3)); }), platform::kBadFileName);
  EXPECT_EQ(ErrorOf([&] { files.ReadAll(std::string(300, 'N'), Lock::kNone); }),
            platform::kBadFileName);
}

// ---- Records --------------------------------------------------------------------------

TEST_F(FilesTest, RecordsAreWrittenWholeAtTheirPlaceAndGapsReadAsZeros) {
  // Records are 4 bytes, so record n covers bytes 4(n-1) to 4n-1.
  RecordFile f(files, "NEW.DAT", 4, RecordFile::Mode::kReadWrite, Lock::kNone);
  EXPECT_EQ(f.Count(), 0);
  // Writing record 3 first makes the file 12 bytes long and leaves record 2 as a gap of zeros.
  f.Write(3, B("CCCC"));
  f.Write(1, B("AA"));  // short: padded
  EXPECT_EQ(f.Count(), 3);
  EXPECT_EQ(f.Read(1), (Bytes{'A', 'A', 0, 0}));
  EXPECT_EQ(f.Read(2), Bytes(4, 0));
  EXPECT_EQ(f.Read(3), B("CCCC"));
  EXPECT_EQ(f.Read(9), Bytes(4, 0)) << "beyond the end";
  EXPECT_EQ(f.Count(), 3) << "reading beyond the end does not grow the file";
  f.Close();
  // 12 bytes is 3 records of 4; the explicit length keeps the embedded zeros in the expected text.
  EXPECT_EQ(dir.Read("NEW.DAT"), std::string("AA\0\0\0\0\0\0CCCC", 12));
}

TEST_F(FilesTest, AShortLastRecordIsNotCountedAndReadsZeroPadded) {
  // 7 bytes with 4-byte records: the count is 7 / 4 rounded down, 1, and record 2 covers bytes 4
  // to 7, of which only "567" exist, so the fourth byte reads as 0.
  dir.Write("SHORT.DAT", "1234567");
  RecordFile f(files, "short.dat", 4, RecordFile::Mode::kRead, Lock::kShared);
  EXPECT_EQ(f.Count(), 1);
  EXPECT_EQ(f.Read(2), (Bytes{'5', '6', '7', 0}));
  // "records" is 7 bytes, less than one 46-byte record.
  RecordFile tiny(files, "CRTWALLS.DAT", 46, RecordFile::Mode::kRead, Lock::kNone);
  EXPECT_EQ(tiny.Count(), 0) << "a file shorter than one record holds none";
}

TEST_F(FilesTest, RecordNumbersBelowOneAreRefused) {
  RecordFile f(files, "CRTWALLS.DAT", 4, RecordFile::Mode::kReadWrite, Lock::kNone);
  EXPECT_EQ(ErrorOf([&] { f.Read(0); }), platform::kBadRecordNumber);
  EXPECT_EQ(ErrorOf([&] { f.Write(-1, B("x")); }), platform::kBadRecordNumber);
  // Besides 0 and negatives, the largest number is refused; its byte offset, (INT64_MAX - 1) × 4,
  // would not fit in 64 bits.
  EXPECT_EQ(ErrorOf([&] { f.Read(INT64_MAX); }), platform::kBadRecordNumber);
}

TEST_F(FilesTest, ReadingAMissingRecordFileCreatesNothing) {
  {
    // A read-only open of a missing file succeeds as an empty file of no records, and each read
    // returns a record of zeros.
    RecordFile f(files, "PLAYERS.DAT", 10, RecordFile::Mode::kRead, Lock::kShared);
    EXPECT_EQ(f.Count(), 0);
    EXPECT_EQ(f.Read(1), Bytes(10, 0));
    f.Close();
  }
  EXPECT_FALSE(fs::exists(In("PLAYERS.DAT")));
  {
    // A read-write open of the same missing name is what creates it.
    RecordFile f(files, "PLAYERS.DAT", 10, RecordFile::Mode::kReadWrite, Lock::kExclusive);
    EXPECT_EQ(f.Count(), 0);
  }
  EXPECT_TRUE(fs::exists(In("PLAYERS.DAT"))) << "an open to write creates it, empty";
  EXPECT_EQ(fs::file_size(In("PLAYERS.DAT")), 0u);
}

TEST_F(FilesTest, TruncateEmptiesTheFileUnderItsLock) {
  // With 1-byte records the count equals the file size in bytes.
  RecordFile f(files, "CRTWALLS.DAT", 1, RecordFile::Mode::kReadWrite, Lock::kExclusive);
  f.Truncate();
  EXPECT_EQ(f.Count(), 0);
  // After Truncate, writing record 2 leaves record 1 as a zero byte, giving the two bytes "\0z".
  f.Write(2, B("z"));
  f.Close();
  EXPECT_EQ(dir.Read("CRTWALLS.DAT"), std::string("\0z", 2));
}

// ---- Sharing --------------------------------------------------------------------------

struct LockCase {
  // The lock the first open holds.
  Lock held;
  // The lock the second open, or ReadAll, asks for.
  Lock asked;
  // Whether that second request is expected to fail with kPermissionDenied.
  bool refused;
};

class Sharing : public FilesTest, public testing::WithParamInterface<LockCase> {};

// Open-file-description locks conflict between two opens even in one process, so a second
// open here stands for another node.
TEST_P(Sharing, ASecondOpenIsRefusedOnlyWhereTheLocksConflict) {
  const LockCase& c = GetParam();
  RecordFile first(files, "CRTWALLS.DAT", 7, RecordFile::Mode::kReadWrite, c.held);
  const int number = ErrorOf(
      [&] { RecordFile second(files, "crtwalls.dat", 7, RecordFile::Mode::kRead, c.asked); });
  EXPECT_EQ(number, c.refused ? platform::kPermissionDenied : 0);
  const int readAll = ErrorOf([&] { files.ReadAll("CRTWALLS.DAT", c.asked); });
  EXPECT_EQ(readAll, c.refused ? platform::kPermissionDenied : 0);
  // Closing the first open drops its lock, after which the same request succeeds.
  first.Close();
  EXPECT_EQ(ErrorOf([&] { files.ReadAll("CRTWALLS.DAT", c.asked); }), 0)
      << "the lock goes with the close";
}

// Exclusive conflicts with either lock and shared with exclusive, while two shared locks coexist;
// kNone neither blocks another open nor is blocked.
INSTANTIATE_TEST_SUITE_P(Modes, Sharing,
                         testing::Values(LockCase{Lock::kExclusive, Lock::kExclusive, true},
                                         LockCase{Lock::kExclusive, Lock::kShared, true},
                                         LockCase{Lock::kShared, Lock::kExclusive, true},
                                         LockCase{Lock::kShared, Lock::kShared, false},
                                         LockCase{Lock::kNone, Lock::kExclusive, false},
                                         LockCase{Lock::kExclusive, Lock::kNone, false}));

TEST_F(FilesTest, AppendCreatesAndAddsUnderItsLock) {
  // The log does not exist yet; the first Append creates it, and the lower-case name in the second
  // reaches the same file.
  files.Append("CRTWALLS.LOG", B("one\r\n"), Lock::kExclusive);
  files.Append("crtwalls.log", B("two\r\n"), Lock::kShared);
  EXPECT_EQ(dir.Read("CRTWALLS.LOG"), "one\r\ntwo\r\n");
  // A shared holder refuses an exclusive Append, and the refused bytes must not reach the file.
  RecordFile holder(files, "CRTWALLS.LOG", 1, RecordFile::Mode::kRead, Lock::kShared);
  EXPECT_EQ(ErrorOf([&] { files.Append("CRTWALLS.LOG", B("x"), Lock::kExclusive); }),
            platform::kPermissionDenied);
  EXPECT_EQ(dir.Read("CRTWALLS.LOG"), "one\r\ntwo\r\n") << "nothing written when refused";
}

TEST_F(FilesTest, RemoveIsRefusedWhileAnotherHolderHasTheFile) {
  // Held through a unique_ptr so that reset() can close it partway through the test.
  auto holder = std::make_unique<RecordFile>(files, "CRTWALLS.DAT", 1, RecordFile::Mode::kRead,
                                             Lock::kShared);
  EXPECT_EQ(ErrorOf([&] { files.Remove("CRTWALLS.DAT"); }), platform::kPermissionDenied);
  EXPECT_TRUE(fs::exists(In("CRTWALLS.DAT")));
  holder.reset();
  files.Remove("crtwalls.dat");
  EXPECT_FALSE(fs::exists(In("CRTWALLS.DAT")));
}

// ---- Whole files ----------------------------------------------------------------------

// Names in a directory, for checking that no temporary is left behind.
std::vector<std::string> Names(const fs::path& d) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
  // Sorted because directory_iterator gives no fixed order, so two listings can be compared
  // directly.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FilesTest, ReplaceWholeKeepsTheModeAndLeavesNoTemporary) {
  // A mode other than the default one, so that the check below shows it was carried over to the
  // new contents.
  ASSERT_EQ(chmod(In("CRTWALLS.DAT").c_str(), 0640), 0);
  const auto before = Names(dir.path());
  files.ReplaceWhole("crtwalls.dat", B("new contents"));
  EXPECT_EQ(dir.Read("CRTWALLS.DAT"), "new contents");
  struct stat st {};
  ASSERT_EQ(stat(In("CRTWALLS.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(dir.path()), before);
}

TEST_F(FilesTest, ReplaceWholeCreatesAMissingFileUnderItsGivenName) {
  files.ReplaceWhole("data\\node1\\CRTWALLS.HND", B("hands"));
  EXPECT_EQ(dir.Read("data/Node1/CRTWALLS.HND"), "hands");
}

TEST_F(FilesTest, ReplaceWholeThroughALinkKeepsTheLink) {
  fs::create_directory(In("real"));
  dir.Write("real/CRTWALLS.CHP", "old");
  // A relative link and an absolute link to it, a chain of two: the replacement must land in the
  // final target and leave both links as links.
  fs::create_symlink("real/CRTWALLS.CHP", In("CRTWALLS.CHP"));  // relative link
  fs::create_symlink(In("CRTWALLS.CHP"), In("SECOND.CHP"));     // a chain of two
  files.ReplaceWhole("SECOND.CHP", B("replaced"));
  EXPECT_TRUE(fs::is_symlink(In("CRTWALLS.CHP")));
  EXPECT_TRUE(fs::is_symlink(In("SECOND.CHP")));
  EXPECT_EQ(fs::read_symlink(In("CRTWALLS.CHP")), "real/CRTWALLS.CHP");
  EXPECT_EQ(dir.Read("real/CRTWALLS.CHP"), "replaced");
  EXPECT_EQ(Names(In("real")), std::vector<std::string>{"CRTWALLS.CHP"});
}

TEST_F(FilesTest, ReplaceWholeLeavesAReaderWithTheOldContents) {
  // A shared holder does not stop ReplaceWhole, and the bytes it already has open stay the old
  // ones.
  RecordFile reader(files, "CRTWALLS.DAT", 7, RecordFile::Mode::kRead, Lock::kShared);
  files.ReplaceWhole("CRTWALLS.DAT", B("REPLACED"));
  EXPECT_EQ(reader.Read(1), B("records")) << "never half a file: the old one stays whole";
  EXPECT_EQ(dir.Read("CRTWALLS.DAT"), "REPLACED");
}

// ---- Bulletins: replaced whole when nothing is lost, else rewritten in place -----------

// The inode of a file.
ino_t InodeOf(const fs::path& p) {
  struct stat st {};
  // 0 when stat fails, so a missing file reads as inode 0.
  return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(FilesTest, RewriteReplacesAPlainFileWholeWithItsModeAndLeavesNoTemporary) {
  dir.Write("CW.ANS", std::string(5000, 'x'));
  ASSERT_EQ(chmod(In("CW.ANS").c_str(), 0640), 0);
  const ino_t before = InodeOf(In("CW.ANS"));
  const auto names = Names(dir.path());
  files.Rewrite("cw.ans", B("bulletin"), Lock::kExclusive);
  EXPECT_EQ(dir.Read("CW.ANS"), "bulletin");
  // A changed inode shows the whole-file path was taken, not a write in place.
  EXPECT_NE(InodeOf(In("CW.ANS")), before) << "a new file renamed over the old";
  struct stat st {};
  ASSERT_EQ(stat(In("CW.ANS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(dir.path()), names);
  // Rewrite also creates a file that does not exist yet.
  files.Rewrite("NEW.TXT", B("first"), Lock::kExclusive);
  EXPECT_EQ(dir.Read("NEW.TXT"), "first");
}

TEST_F(FilesTest, RewriteOfAFileWithAnotherHardLinkIsMadeInPlaceAndCut) {
  dir.Write("CW.ANS", std::string(5000, 'x'));
  // A second hard link means a new file renamed over CW.ANS would separate the two names, so the
  // same inode is kept and SHOWN.ANS sees the change.
  ASSERT_EQ(link(In("CW.ANS").c_str(), In("SHOWN.ANS").c_str()), 0);
  const ino_t before = InodeOf(In("CW.ANS"));
  files.Rewrite("CW.ANS", B("bulletin"), Lock::kExclusive);
  EXPECT_EQ(InodeOf(In("CW.ANS")), before);
  EXPECT_EQ(dir.Read("CW.ANS"), "bulletin");
  EXPECT_EQ(dir.Read("SHOWN.ANS"), "bulletin") << "the sysop's other name shows it too";
}

TEST_F(FilesTest, RewriteInADirectoryTheDoorMayNotWriteIsMadeInPlace) {
  // Root ignores the directory's missing write permission, so a temporary could still be made and
  // the in-place path would go untested.
  if (geteuid() == 0) GTEST_SKIP() << "root may write every directory";
  fs::create_directory(In("shown"));
  dir.Write("shown/CW.TXT", "old bulletin, longer than the new one");
  // No temporary can be created in a 0555 directory; "new" replacing the longer old text shows the
  // file was written in place and its tail cut off.
  ASSERT_EQ(chmod(In("shown").c_str(), 0555), 0);
  files.Rewrite("shown/CW.TXT", B("new"), Lock::kExclusive);
  EXPECT_EQ(dir.Read("shown/CW.TXT"), "new");
  // Write permission comes back so the directory's entries can be removed again.
  chmod(In("shown").c_str(), 0755);
}

TEST_F(FilesTest, RewriteOfAMissingDirectoryIsPathNotFound) {
  EXPECT_EQ(ErrorOf([&] { files.Rewrite("NODIR\\CW.ANS", B("x"), Lock::kExclusive); }),
            platform::kPathNotFound);
}

// Kills a process rewriting `name` again and again at random moments; after each kill the
// file must hold one of the two contents whole (`whole`) or at least not be empty.
void KillRewritesAtRandom(const Files& files, const cwtest::TempDir& dir, const std::string& name,
                          bool whole) {
  // Two contents differing in byte and in size, 2 MiB and 4 KiB less, so any torn mix of them is
  // told apart from either.
  const std::string a(1 << 21, 'a');
  const std::string b((1 << 21) - 4096, 'b');
  dir.Write(name, a);
  // A fixed seed makes the kill moments the same on every run, between 2 and 22 ms after the fork.
  unsigned seed = 12345;
  for (int round = 0; round < 12; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        // The child alternates the two contents until it is killed; it ends by itself only if a
        // Rewrite throws, with status 1.
        for (int i = 0;; ++i) files.Rewrite(name, B(i % 2 == 0 ? b : a), Lock::kExclusive);
      } catch (...) {
        _exit(1);
      }
    }
    usleep(2000 + rand_r(&seed) % 20000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string now = dir.Read(name);
    ASSERT_FALSE(now.empty()) << "round " << round;
    // Only the plain file is held to a whole content; for the hard-linked file the rewrite is made
    // in place, and only non-empty is asserted.
    if (whole) {
      ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size();
    }
  }
}

TEST_F(FilesTest, ARewriteKilledAtAnyMomentNeverLeavesTheFileEmpty) {
  KillRewritesAtRandom(files, dir, "CW.ANS", true);
  dir.Write("CW.TXT", "x");
  ASSERT_EQ(link(In("CW.TXT").c_str(), In("SHOWN.TXT").c_str()), 0);
  // CW.TXT gains a second hard link first, so this run goes through the in-place rewrite.
  KillRewritesAtRandom(files, dir, "CW.TXT", false);
}

// ---- Temporary files left by a writer that is gone -------------------------------------

TEST_F(FilesTest, RemoveLeftoversTakesOnlyTemporariesWhoseWriterIsGone) {
  // The first is unlocked and so has no writer; the second is locked by the exclusive RecordFile
  // below; the third lacks the numbered fields and the fourth has another prefix, so neither is
  // this name's temporary.
  dir.Write(".CRTWALLS.CHP.77.123.0.tmp", "left by a killed writer");
  dir.Write(".CRTWALLS.HND.78.456.0.tmp", "still being written");
  dir.Write(".CRTWALLS.tmp", "not a temporary of this door");
  dir.Write(".OTHER.CHP.77.1.0.tmp", "another door's");
  RecordFile writer(files, ".CRTWALLS.HND.78.456.0.tmp", 1, RecordFile::Mode::kReadWrite,
                    Lock::kExclusive);
  EXPECT_EQ(files.RemoveLeftovers("CRTWALLS"), 1);
  EXPECT_FALSE(fs::exists(In(".CRTWALLS.CHP.77.123.0.tmp")));
  EXPECT_TRUE(fs::exists(In(".CRTWALLS.HND.78.456.0.tmp")));
  EXPECT_TRUE(fs::exists(In(".CRTWALLS.tmp")));
  EXPECT_TRUE(fs::exists(In(".OTHER.CHP.77.1.0.tmp")));
  EXPECT_TRUE(fs::exists(In("CRTWALLS.DAT")));
}

// RemoveLeftovers(`path`) run as a user without root's right to open any file (a child
// that drops to "nobody" when the test runs as root); how many it removed.
int RemoveLeftoversAsUser(const Files& files, const cwtest::TempDir& dir, const std::string& path) {
  // Without root there is no override to drop, so the call runs in this process.
  if (geteuid() != 0) return files.RemoveLeftovers(path);
  fs::permissions(dir.path(), fs::perms::all);  // nobody may remove files there
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    // The count is passed back as the exit status, so only counts from 0 to 255 survive it; 100
    // above marks a failed drop of rights.
    _exit(files.RemoveLeftovers(path));
  }
  int status = 0;
  waitpid(child, &status, 0);
  // -1 when the child ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FilesTest, ALeftoverAlreadyGivenAReadOnlyModeIsRemoved) {
  dir.Write(".CRTWALLS.CHP.77.123.0.tmp", "killed after its chmod");
  // Read-only even for its owner, so a user without root's override cannot open it for writing.
  fs::permissions(In(".CRTWALLS.CHP.77.123.0.tmp"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // A writer at work took its lock before giving its temporary the read-only mode.
  dir.Write(".CRTWALLS.HND.78.456.0.tmp", "still being written");
  const int writer = open(In(".CRTWALLS.HND.78.456.0.tmp").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  // Zero l_start and l_len make the write lock cover the whole file.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(writer, F_OFD_SETLK, &fl), 0);
  fs::permissions(In(".CRTWALLS.HND.78.456.0.tmp"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(RemoveLeftoversAsUser(files, dir, "CRTWALLS"), 1);
  EXPECT_FALSE(fs::exists(In(".CRTWALLS.CHP.77.123.0.tmp")));
  EXPECT_TRUE(fs::exists(In(".CRTWALLS.HND.78.456.0.tmp")));
  close(writer);
}

TEST_F(FilesTest, TemporariesOfABulletinReachedThroughALinkAreLookedForBesideTheTarget) {
  fs::create_directories(In("bbs"));
  fs::create_directories(In("real"));
  dir.Write("real/CW.ANS", "bulletin");
  // The link lives in bbs with a different name, yet the leftover counted is the one beside the
  // target, named after CW.ANS.
  fs::create_symlink("../real/CW.ANS", In("bbs/BULL.ANS"));
  dir.Write("real/.CW.ANS.77.123.0.tmp", "left beside the target");
  dir.Write("bbs/.BULL.ANS.77.123.0.tmp", "no writer ever puts one here");
  EXPECT_EQ(files.RemoveLeftovers("bbs/BULL.ANS"), 1);
  EXPECT_FALSE(fs::exists(In("real/.CW.ANS.77.123.0.tmp")));
  EXPECT_TRUE(fs::exists(In("bbs/.BULL.ANS.77.123.0.tmp")));
  EXPECT_TRUE(fs::exists(In("real/CW.ANS")));
  EXPECT_TRUE(fs::is_symlink(In("bbs/BULL.ANS")));
}

TEST_F(FilesTest, AWritersTemporaryIsNeverTakenFromIt) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Sixty 1 MiB replacements keep a temporary present for much of the time the parent sweeps.
    const Bytes big(1 << 20, 'h');
    try {
      for (int i = 0; i < 60; ++i) files.ReplaceWhole("CRTWALLS.HND", big);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) files.RemoveLeftovers("CRTWALLS");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a replacement failed: its temporary was removed";
  // The last replacement arrived whole: 1 MiB of "h".
  EXPECT_EQ(dir.Read("CRTWALLS.HND").size(), 1u << 20);
}

}  // namespace
