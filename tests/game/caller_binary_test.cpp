// The real crtwalls program run for a caller the way a Linux BBS runs it: the caller's
// terminal on standard input/output (a pseudo-terminal whose other side this test plays),
// a DOOR.SYS in the door's directory and no node table. One run plays a hand and leaves; a
// second run loses its caller in the middle of a hand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/records.h"
#include "platform/clock.h"
#include "tests/game/board_door.h"
#include "tests/game/tournament_files.h"
#include "tests/support/test_door.h"
#include "vrl_lib/door.h"
#include "vrl_lib/helpers.h"

namespace {

namespace fs = std::filesystem;
using boardtest::Code;
using boardtest::Deck;
using boardtest::Keys;

const std::string kEsc = "\x1b";
// Longest wait for the program to show what the caller expects next.
constexpr double kPatience = 15;

// A caller at a terminal on the other side of crtwalls' standard input/output.
class CallerSession {
 public:
  // Starts crtwalls in `dir` with a pseudo-terminal as its controlling terminal and its
  // standard input and output.
  explicit CallerSession(const fs::path& dir) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    // The caller's terminal passes bytes as they are, both ways, from the first byte on. The
    // test keeps its own hold on the terminal, so the line stays up until the caller hangs up.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);

    const std::string program = (fs::path(CW_BINARY_DIR) / "game" / "crtwalls").string();
    if (!fs::exists(program)) throw std::runtime_error(program + " is not built");
    const std::string directory = dir.string();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int tty = open(name, O_RDWR);  // the session's controlling terminal
      if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(126);
      const int null = open("/dev/null", O_WRONLY);
      dup2(tty, 0);
      dup2(tty, 1);
      dup2(null, 2);
      if (chdir(directory.c_str()) != 0) _exit(125);
      execl(program.c_str(), "crtwalls", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~CallerSession() {
    HangUp();
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (slave_ >= 0) close(slave_);
  }
  CallerSession(const CallerSession&) = delete;
  CallerSession& operator=(const CallerSession&) = delete;

  // The caller types bytes.
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads what the program sends until `shown` holds on the caller's screen; false when it
  // did not come within the patience or the program ended first.
  bool WaitFor(const std::function<bool()>& shown, double seconds = kPatience) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!shown()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return shown();
    }
    return true;
  }
  // Waits until the program's screen shows `text` on `row`.
  bool WaitForText(int row, const std::string& text) {
    return WaitFor([&] { return screen.Row(row).find(text) != std::string::npos; });
  }
  // The caller's screen as text, for the messages of failed checks.
  std::string Dump() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += screen.Row(row) + "\n";
    return text;
  }
  // The caller hangs up: the terminal's other side goes away.
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // Reads until the program ends and gives its exit status (-1 when it did not end in time).
  int Finish() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (ReadSome(0)) {
        }
        return status;
      }
      if (!ReadSome(10)) poll(nullptr, 0, 10);
    }
    return -1;
  }

  cwtest::CallerScreen screen;
  std::string received;  // every byte the program sent

 private:
  // Waits up to `ms` for bytes and feeds them to the screen; false at the end of output.
  bool ReadSome(int ms) {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    received.append(buf, static_cast<size_t>(n));
    screen.Feed(std::string(buf, static_cast<size_t>(n)));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
};

// A door directory for a caller named Ann Lee: configuration, screen library, DOOR.SYS, the
// tournament files of the current month with the first two hands of today chosen.
class CallerBinary : public ::testing::Test {
 protected:
  CallerBinary() {
    platform::SystemClock clock;
    date = clock.Date();
    today = vrl::ParseDate(date).day;

    const std::vector<std::string> config = {
        "The Court BBS", "Sy Sop", "N", "LOG", "Wildcat", "DOOR.SYS", "", "",
        "Welcome",       "",       "",  "3",   "0",       "31"};
    std::string text;
    for (const std::string& line : config) text += line + "\r\n";
    dir.Write("CRTWALLS.CFG", text);
    fs::copy_file(fs::path(CW_BINARY_DIR) / "data" / "CRTWALLS.SLB", dir.path() / "CRTWALLS.SLB");

    std::string doorSys;
    for (int n = 1; n <= 36; ++n) {
      std::string line;
      if (n == 1) line = "COM1:";
      if (n == 2) line = "38400";
      if (n == 10) line = "Ann Lee";
      if (n == 19) line = "60";
      if (n == 20) line = "GR";
      doorSys += line + "\r\n";
    }
    dir.Write("DOOR.SYS", doorSys);

    // The current month's files, so the run finds nothing to maintain.
    cwtest::TestDoor helper;
    helper.clock.Set(date, 12 * 3600.0);
    platform::Files files(dir.path());
    vrl::Door d(vrl::DoorSeams{helper.clock, helper.console, helper.local, files});
    d.FileBase = "CRTWALLS";
    const int days = vrl::MonthLength(vrl::ParseDate(date).month, vrl::ParseDate(date).year);
    tourtest::WriteHands(dir.path(), days);
    tourtest::WriteChampions(dir.path(), game::NewChampionsRecord(d));
    // Hand 1: three number cards and a king in the corners, then a king that finds none free.
    SetHand(1, Deck({Code(2, 'H'), Code(3, 'H'), Code(4, 'H'), Code(13, 'H'), Code(13, 'D')}));
    SetHand(2, Deck({Code(5, 'S'), Code(6, 'S'), Code(7, 'S')}));
  }

  // Puts `deck` in today's hand `h` of the hands file.
  void SetHand(int h, const std::vector<int>& deck) {
    std::string file = dir.Read("CRTWALLS.HND");
    for (int q = 1; q <= 52; ++q) {
      const size_t at = 1166 * static_cast<size_t>(today - 1) + 22 * q + 2 * h;
      file[at] = static_cast<char>(deck[q - 1] & 0xFF);
      file[at + 1] = static_cast<char>(deck[q - 1] >> 8);
    }
    dir.Write("CRTWALLS.HND", file);
  }
  // The caller's record as stored.
  game::PlayerRecord Saved() const {
    const std::string file = dir.Read("CRTWALLS.DAT");
    EXPECT_GE(file.size(), game::PlayerRecord::kSize);
    return game::DecodePlayer(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(file.data()), game::PlayerRecord::kSize));
  }
  // Waits until a hand is dealt and the board waits for keys: the cursor on cell 1 and the
  // keys of the placing phase shown.
  static void WaitForTheDeal(CallerSession& caller) {
    ASSERT_TRUE(caller.WaitFor([&] {
      return caller.screen.Text(game::CursorRowOf(1), game::CursorColOf(1), 1) == "\xFE" &&
             caller.screen.Row(17).find("end removal") != std::string::npos;
    })) << caller.Dump();
  }
  // Plays from the opening screen to a freshly dealt board.
  void ToTheBoard(CallerSession& caller) {
    ASSERT_TRUE(caller.WaitForText(23, "Press Any Key to continue")) << caller.Dump();
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitForText(5, "Play the board")) << caller.Dump();
    caller.Type("1");
    ASSERT_NO_FATAL_FAILURE(WaitForTheDeal(caller));
  }

  cwtest::TempDir dir;
  std::string date;
  int today = 0;
};

TEST_F(CallerBinary, CallerPlaysAHandAndLeaves) {
  CallerSession caller(dir.path());
  ASSERT_TRUE(caller.WaitForText(23, "Press Any Key to continue")) << caller.Dump();
  EXPECT_NE(caller.received.find(kEsc + "[!"), std::string::npos) << "the RIPscrip query";
  caller.Type(" ");
  ASSERT_TRUE(caller.WaitForText(5, "Play the board")) << caller.Dump();
  EXPECT_EQ(caller.screen.Bg(1, 1), 1) << "the menu in colour";

  // An Up arrow at the menu is no menu key: the "A" in it must not switch to monochrome.
  caller.Type(kEsc + "[A" + "1");
  ASSERT_NO_FATAL_FAILURE(WaitForTheDeal(caller));
  EXPECT_NE(caller.screen.Row(3).find("ANN LEE"), std::string::npos) << caller.screen.Row(3);
  EXPECT_EQ(caller.screen.Fg(20, 21), 4) << "hearts still red: the colour mode was kept";

  Keys k;
  k.Space(1).Space(4).Space(13).Space(16);
  caller.Type(k.Take());
  ASSERT_TRUE(caller.WaitForText(4, "BLOCKED!")) << caller.Dump();
  ASSERT_TRUE(caller.WaitForText(17, "leave the board")) << caller.Dump();
  EXPECT_EQ(caller.screen.Text(14, 11, 1), "2") << "two hands left today";
  caller.Type("q");
  ASSERT_TRUE(caller.WaitForText(15, "See the scores first?")) << caller.Dump();
  caller.Type("n");
  ASSERT_TRUE(caller.WaitForText(3, "Closing the Wildcat Door and Returning to The Court BBS..."))
      << caller.Dump();
  EXPECT_EQ(caller.Finish(), 0);

  const game::PlayerRecord saved = Saved();
  EXPECT_EQ(game::FixedText("ANN LEE", 30), saved.Name);
  EXPECT_EQ(saved.DayScore[today], game::Currency::Points(800));
  EXPECT_EQ(saved.HandsPlayed[today], 1);
  const std::string log = dir.Read("CRTWALLS.LOG");
  EXPECT_NE(log.find("IN: ANN LEE "), std::string::npos) << log;
  EXPECT_NE(log.find(" 38400 Color\r\nOUT: "), std::string::npos) << log;
  EXPECT_NE(log.find(" Normal Exit\r\n"), std::string::npos) << log;
}

TEST_F(CallerBinary, HangUpInTheMiddleOfAHandSavesTheRecord) {
  {
    // A first call plays hand 1 to its end and leaves.
    CallerSession caller(dir.path());
    ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
    Keys k;
    caller.Type(k.Space(1).Space(4).Space(13).Space(16).Take());
    ASSERT_TRUE(caller.WaitForText(17, "leave the board")) << caller.Dump();
    caller.Type("qn");
    EXPECT_EQ(caller.Finish(), 0);
  }
  CallerSession caller(dir.path());
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
  Keys k;
  // Two cards placed, then a cursor move: once the cursor stands on cell 8 the second
  // placement is done, points included.
  caller.Type(k.Space(6).Space(7).To(8).Take());
  ASSERT_TRUE(caller.WaitFor([&] {
    return caller.screen.Text(game::CursorRowOf(8), game::CursorColOf(8), 1) == "\xFE" &&
           caller.screen.Text(boardtest::BoardDoor::FaceLineRow(7, 0), boardtest::BoardDoor::Col(7),
                              1) == "6";
  })) << caller.Dump();
  caller.HangUp();
  EXPECT_EQ(caller.Finish(), 0);

  const game::PlayerRecord saved = Saved();
  EXPECT_EQ(saved.DayScore[today], game::Currency::Points(1000)) << "800 and two cards";
  EXPECT_EQ(saved.HandsPlayed[today], 2);
  const std::string log = dir.Read("CRTWALLS.LOG");
  EXPECT_NE(log.find(" Carrier Dropped\r\n"), std::string::npos) << log;
}

TEST_F(CallerBinary, HangUpAtTheDaysLastHandPromptStillMakesTheDaysChampion) {
  // One hand a day: after it the run waits at the last-hand prompt, which "Q" would leave.
  std::string config = dir.Read("CRTWALLS.CFG");
  const size_t hands = config.rfind("3\r\n0\r\n31\r\n");
  ASSERT_NE(hands, std::string::npos);
  config.replace(hands, 1, "1");
  dir.Write("CRTWALLS.CFG", config);

  CallerSession caller(dir.path());
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
  Keys k;
  caller.Type(k.Space(1).Space(4).Space(13).Space(16).Take());
  ASSERT_TRUE(caller.WaitForText(4, "BLOCKED!")) << caller.Dump();
  ASSERT_TRUE(caller.WaitForText(14, "That was this day's last")) << caller.Dump();
  caller.HangUp();
  EXPECT_EQ(caller.Finish(), 0);

  EXPECT_EQ(Saved().DayScore[today], game::Currency::Points(800));
  const game::ChampionsRecord champions = tourtest::StoredChampions(dir.path());
  EXPECT_EQ(champions.DayChampRecord[today], 1);
  EXPECT_EQ(champions.DayChampName[today], game::FixedText("ANN LEE", 30));
  EXPECT_EQ(champions.DayChampScore[today], game::Currency::Points(800));
  EXPECT_EQ(champions.AllTimeScore, game::Currency::Points(800));
}

// ---- A start that fails, as the sysop and the caller see it ----------------------------

// What a run of crtwalls left: the bytes on its standard output and standard error.
struct Outputs {
  std::string out, err;
};

// Runs crtwalls in `dir` for a caller on standard input/output (input at its end), with
// standard error a file of its own or, with `errOnLine`, the caller's line itself.
Outputs RunDoor(const fs::path& dir, bool errOnLine) {
  const std::string program = (fs::path(CW_BINARY_DIR) / "game" / "crtwalls").string();
  const std::string outPath = (dir / "stdout.txt").string();
  const std::string errPath = (dir / "stderr.txt").string();
  const std::string directory = dir.string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = errOnLine ? out : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(directory.c_str()) != 0) _exit(125);
    execl(program.c_str(), "crtwalls", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Outputs o;
  std::ifstream outFile(outPath, std::ios::binary), errFile(errPath, std::ios::binary);
  o.out.assign(std::istreambuf_iterator<char>(outFile), {});
  o.err.assign(std::istreambuf_iterator<char>(errFile), {});
  return o;
}

TEST_F(CallerBinary, AStartWithoutItsDropFileSaysWhyToTheSysopButNeverOnTheCallersLine) {
  fs::remove(dir.path() / "DOOR.SYS");
  const std::string reason = "drop file not found: " + (dir.path() / "DOOR.SYS").string();

  const Outputs apart = RunDoor(dir.path(), false);
  EXPECT_EQ(apart.err, "crtwalls: " + reason + "\n");
  EXPECT_EQ(apart.out.find(reason), std::string::npos) << "the caller never reads it";
  const std::string errorFile = dir.Read("CRTWALLS.ERR");
  EXPECT_NE(errorFile.find("\r\nLast Precedure Was: ParaInitialize\r\nReason: " + reason + "\r\n"),
            std::string::npos)
      << errorFile;

  fs::remove(dir.path() / "stderr.txt");
  const Outputs together = RunDoor(dir.path(), true);
  EXPECT_EQ(together.out.find(reason), std::string::npos) << together.out;
}

}  // namespace
