// The watch socket of a caller's run: viewers attach, see the console and send keys; the
// socket's life (stale, live, removed), who may attach, and viewers that misbehave.
#include "platform/watch_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/watch_protocol.h"
#include "tests/support/test_door.h"

namespace {

namespace watch = platform::watch;
using platform::WatchOptions;
using platform::WatchTerminal;

// A viewer's end of a connection, read without a thread: the run is served between reads.
class Viewer {
 public:
  Viewer(const std::string& dir, const std::string& name) : fd_(watch::Connect(dir, name)) {}
  ~Viewer() {
    if (fd_ >= 0) close(fd_);
  }
  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Send(const std::string& bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Serves `run` and reads until `done` holds or the run closes the connection; false after
  // a generous bound.
  bool Pump(platform::LocalTerminal& run, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      run.Serve();
      if (done()) return true;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[65536];
      const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0) {
        closed = true;
        return done();
      }
      if (n < 0) continue;
      std::string_view bytes(buf, static_cast<size_t>(n));
      if (reply.empty() || reply.back() != '\n') {
        const size_t nl = bytes.find('\n');
        const size_t take = nl == std::string_view::npos ? bytes.size() : nl + 1;
        reply.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
      }
      if (!bytes.empty()) {
        ++frames;
        EXPECT_TRUE(reader.Feed(bytes, screen, bells));
      }
    }
    return false;
  }
  // Text of a row of what the viewer sees, trailing blanks removed.
  std::string Row(int row) const {
    std::string s;
    for (const platform::Cell& c : screen.cells[row - 1]) s += static_cast<char>(c.ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  std::string reply;
  watch::Screen screen;
  watch::FrameReader reader;
  unsigned bells = 0;
  int frames = 0;
  bool closed = false;

 private:
  int fd_;
};

class WatchSocket : public testing::Test {
 protected:
  WatchOptions Options(int node = 1) {
    WatchOptions o;
    o.dir = dir.path().string();
    o.node = node;
    o.log = [this](const std::string& line) { log.push_back(line); };
    o.status = [] { return platform::WatchStatus{"Ann Lee", 42, "board"}; };
    return o;
  }
  // The log lines that contain `text`.
  int Logged(const std::string& text) const {
    int n = 0;
    for (const std::string& line : log) n += line.find(text) != std::string::npos;
    return n;
  }
  std::string Name(int node = 1) const { return watch::SocketName(node); }
  bool SocketExists(int node = 1) const {
    struct stat st {};
    return lstat((dir.path() / Name(node)).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
  }
  // Leaves a socket file behind as a killed run does: bound, never removed.
  void LeaveStaleSocket(int node = 1) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = (dir.path() / Name(node)).string();
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
  }

  cwtest::TempDir dir;
  std::vector<std::string> log;
  platform::Console console;
};

TEST_F(WatchSocket, AViewerSeesTheConsoleAndItsChangesAndTypesLocalKeys) {
  WatchTerminal run(Options());
  ASSERT_TRUE(run.listening());
  struct stat st {};
  ASSERT_EQ(lstat((dir.path() / Name()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the owner may reach the socket";

  console.Locate(24, 1);
  console.Color(0, 7);
  console.Print("Ann Lee   Time: 60", false);
  run.Present(console);

  Viewer viewer(dir.path().string(), Name());
  ASSERT_TRUE(viewer.connected());
  viewer.Send(std::string(watch::kViewHello));
  ASSERT_TRUE(viewer.Pump(run, [&] { return viewer.frames > 0; }));
  EXPECT_EQ(viewer.reply, "CWWATCH 1 OK 1\n");
  EXPECT_EQ(viewer.Row(24), "Ann Lee   Time: 60") << "the whole console on attaching";
  EXPECT_EQ(viewer.screen.cells[23][0].attr, 0x70);
  EXPECT_EQ(run.viewers(), 1u);

  // A change and three bells in one update reach the viewer as they are.
  console.Locate(5, 10);
  console.Color(14, 1);
  console.Print("Q\a\a\a", false);
  run.Present(console);
  ASSERT_TRUE(viewer.Pump(run, [&] { return viewer.Row(5) == "         Q"; }));
  EXPECT_EQ(viewer.screen.cells[4][9].attr, 0x1E);
  EXPECT_EQ(viewer.bells, 3u);
  EXPECT_EQ(viewer.screen.row, 5);
  EXPECT_EQ(viewer.screen.col, 11);

  // Keys: a plain one, F1 and F10 in the two-byte form of the local keyboard.
  viewer.Send(std::string("\x01x\x02;\x02") + platform::scan::kF10);
  std::vector<std::string> keys;
  ASSERT_TRUE(viewer.Pump(run, [&] {
    for (std::string k = run.ReadKey(); !k.empty(); k = run.ReadKey()) keys.push_back(k);
    return keys.size() >= 3;
  }));
  EXPECT_EQ(keys, (std::vector<std::string>{"x", platform::ExtendedKey(platform::scan::kF1),
                                            platform::ExtendedKey(platform::scan::kF10)}));
  EXPECT_EQ(Logged("attached"), 1);
}

TEST_F(WatchSocket, TheListingNamesTheLiveRunsOnlyAndTheSocketGoesWithTheRun) {
  LeaveStaleSocket(3);
  {
    WatchTerminal run(Options(2));
    ASSERT_TRUE(run.listening());
    run.Present(console);
    // A connection that goes without a word costs nothing.
    const int fd = watch::Connect(dir.path().string(), Name(2));
    ASSERT_GE(fd, 0);
    close(fd);
    // The listing asks the run, which answers while it is served.
    watch::NodeStatus s;
    {
      Viewer lister(dir.path().string(), Name(2));
      lister.Send(std::string(watch::kListHello));
      ASSERT_TRUE(lister.Pump(run, [&] { return lister.closed; }));
      const std::optional<watch::NodeStatus> parsed = watch::ParseStatusLine(lister.reply);
      ASSERT_TRUE(parsed) << lister.reply;
      s = *parsed;
    }
    EXPECT_EQ(s.node, 2);
    EXPECT_EQ(s.name, "Ann Lee");
    EXPECT_EQ(s.minutesLeft, 42);
    EXPECT_EQ(s.activity, "board");
    EXPECT_GT(s.since, 0);
  }
  EXPECT_FALSE(SocketExists(2)) << "the run's end removes its socket";
  // No run answers now: the stale node 3 and the ended node 2 are not live.
  EXPECT_TRUE(watch::LiveNodes(dir.path().string()).empty());
}

TEST_F(WatchSocket, AStaleSocketIsReplacedAndALiveOneIsNeverTakenOver) {
  LeaveStaleSocket();
  auto first = std::make_unique<WatchTerminal>(Options());
  EXPECT_TRUE(first->listening()) << "a killed run's socket is replaced";

  WatchTerminal second(Options());
  EXPECT_FALSE(second.listening()) << "a live run's socket stays its own";
  EXPECT_EQ(Logged("another run on node 1"), 1);
  EXPECT_EQ(second.ReadKey(), "") << "the run goes on without a socket";

  // The first still serves viewers.
  Viewer viewer(dir.path().string(), Name());
  viewer.Send(std::string(watch::kViewHello));
  first->Present(console);
  ASSERT_TRUE(viewer.Pump(*first, [&] { return viewer.frames > 0; }));

  // A socket of a later run is not removed by an earlier run's end.
  const ino_t before = [&] {
    struct stat st {};
    lstat((dir.path() / Name()).c_str(), &st);
    return st.st_ino;
  }();
  unlink((dir.path() / Name()).c_str());
  LeaveStaleSocket();
  first.reset();
  struct stat st {};
  ASSERT_EQ(lstat((dir.path() / Name()).c_str(), &st), 0);
  EXPECT_NE(st.st_ino, before);
}

TEST_F(WatchSocket, APlaceThatTakesNoSocketCostsOneLogLine) {
  std::vector<std::string> places = {(dir.path() / "missing").string()};
  const std::filesystem::path readOnly = dir.path() / "read-only";
  std::filesystem::create_directory(readOnly);
  chmod(readOnly.c_str(), 0555);
  if (geteuid() != 0) places.push_back(readOnly.string());  // root writes anywhere
  for (const std::string& where : places) {
    log.clear();
    WatchOptions o = Options();
    o.dir = where;
    WatchTerminal run(o);
    run.Present(console);
    run.Serve();
    EXPECT_FALSE(run.listening()) << where;
    EXPECT_EQ(log.size(), 1u) << where;
    EXPECT_EQ(run.ReadKey(), "");
  }
  chmod(readOnly.c_str(), 0755);
  // A regular file in the socket's place is never removed.
  dir.Write(Name(), "not a socket");
  WatchTerminal run(Options());
  EXPECT_FALSE(run.listening());
  EXPECT_EQ(dir.Read(Name()), "not a socket");
}

TEST_F(WatchSocket, ADirectoryPathLongerThanASocketAddressStillServes) {
  // Socket addresses hold 108 bytes; the socket is reached through the directory's
  // descriptor, so a deep data directory still has its watch.
  const std::filesystem::path deep = dir.path() / std::string(100, 'd') / std::string(60, 'e');
  std::filesystem::create_directories(deep);
  WatchOptions o = Options(4);
  o.dir = deep.string();
  WatchTerminal run(o);
  ASSERT_TRUE(run.listening());
  Viewer viewer(deep.string(), Name(4));
  ASSERT_TRUE(viewer.connected());
  viewer.Send(std::string(watch::kListHello));
  ASSERT_TRUE(viewer.Pump(run, [&] { return viewer.closed; }));
  EXPECT_TRUE(watch::ParseStatusLine(viewer.reply));
}

TEST_F(WatchSocket, AnotherUsersViewerIsRefusedAndLogged) {
  WatchOptions o = Options();
  o.peerAllowed = [](uid_t) { return false; };
  WatchTerminal run(o);
  Viewer viewer(dir.path().string(), Name());
  viewer.Send(std::string(watch::kViewHello));
  ASSERT_TRUE(viewer.Pump(run, [&] { return viewer.closed; }));
  EXPECT_EQ(viewer.reply, "CWWATCH 1 DENIED\n");
  EXPECT_EQ(viewer.frames, 0);
  EXPECT_EQ(Logged("refused a viewer of user " + std::to_string(getuid())), 1);
  EXPECT_EQ(run.ReadKey(), "");
}

TEST_F(WatchSocket, AViewerRunByAnotherUserIsRefusedByItsCredentials) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  WatchTerminal run(Options());
  // Even with the file opened to everyone, the peer's user decides.
  chmod((dir.path() / Name()).c_str(), 0777);
  chmod(dir.path().c_str(), 0777);
  const std::string where = dir.path().string(), name = Name();
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = watch::Connect(where, name);
    if (fd < 0) _exit(3);
    (void)!send(fd, watch::kViewHello.data(), watch::kViewHello.size(), MSG_NOSIGNAL);
    std::string reply;
    char c;
    while (reply.size() < 64 && recv(fd, &c, 1, 0) == 1) reply += c;
    _exit(reply == "CWWATCH 1 DENIED\n" ? 0 : 4);
  }
  int status = -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end) {
    run.Serve();
    poll(nullptr, 0, 10);
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Logged("refused a viewer of user 65534"), 1);
  EXPECT_EQ(run.viewers(), 0u);
}

TEST_F(WatchSocket, ViewersBeyondTheBoundAreRefusedWithALine) {
  WatchTerminal run(Options());
  std::vector<std::unique_ptr<Viewer>> viewers;
  for (int i = 0; i < 8; ++i) {
    viewers.push_back(std::make_unique<Viewer>(dir.path().string(), Name()));
    viewers.back()->Send(std::string(watch::kViewHello));
    ASSERT_TRUE(viewers.back()->Pump(run, [&] { return !viewers.back()->reply.empty(); }));
  }
  EXPECT_EQ(run.viewers(), 8u);
  Viewer ninth(dir.path().string(), Name());
  ninth.Send(std::string(watch::kViewHello));
  ASSERT_TRUE(ninth.Pump(run, [&] { return ninth.closed; }));
  EXPECT_EQ(ninth.reply, "CWWATCH 1 BUSY\n");
  EXPECT_EQ(Logged("already attached"), 1);
  // All eight see the next change.
  console.Print("hello", false);
  run.Present(console);
  for (auto& v : viewers) ASSERT_TRUE(v->Pump(run, [&] { return v->Row(1) == "hello"; }));
}

TEST_F(WatchSocket, AViewerThatNeverReadsIsCutOffWithoutHoldingTheRun) {
  WatchTerminal run(Options());
  Viewer stuck(dir.path().string(), Name());
  Viewer reader(dir.path().string(), Name());
  stuck.Send(std::string(watch::kViewHello));
  reader.Send(std::string(watch::kViewHello));
  ASSERT_TRUE(reader.Pump(run, [&] { return run.viewers() == 2; }));
  // Several MiB of changes: every row in new colours, a few hundred times. Present never
  // waits; the stuck viewer falls behind and is cut off, the reading one keeps up.
  for (int i = 0; i < 600; ++i) {
    console.Color(i % 16, (i / 16) % 8);
    console.Locate(1, 1);
    for (int r = 0; r < 23; ++r)
      console.Print(std::string(80, static_cast<char>('A' + i % 26)), false);
    run.Present(console);
    ASSERT_TRUE(reader.Pump(run, [&] {
      return reader.screen.cells[10][5].attr == platform::MakeAttr(i % 16, (i / 16) % 8) &&
             reader.screen.cells[10][5].ch == 'A' + i % 26;
    })) << i;
  }
  EXPECT_EQ(run.viewers(), 1u);
  EXPECT_EQ(Logged("behind and was disconnected"), 1);
  // The stuck viewer reads what it was given, then the end.
  ASSERT_TRUE(stuck.Pump(run, [&] { return stuck.closed; }));
}

TEST_F(WatchSocket, GarbageIsDroppedAndCountedAndNeverActsAsKeys) {
  WatchTerminal run(Options());
  std::mt19937 random(24);
  std::string noise;
  for (int i = 0; i < 5000; ++i) noise += static_cast<char>(random() & 0xFF);
  noise[0] = 'X';  // never the hello by chance

  Viewer hostile(dir.path().string(), Name());
  hostile.Send(noise);
  ASSERT_TRUE(hostile.Pump(run, [&] { return hostile.closed; }));
  EXPECT_EQ(hostile.reply, "CWWATCH 1 BAD\n");
  EXPECT_EQ(run.ReadKey(), "") << "bytes without the hello are never keys";
  EXPECT_GT(run.garbage(), 0u);
  EXPECT_EQ(Logged("garbage bytes from viewers"), 1);

  // After the hello, bytes that are not key pairs are dropped; the keys among them count.
  Viewer viewer(dir.path().string(), Name());
  viewer.Send(std::string(watch::kViewHello) + "\x07\x09\x01y\xff\x02");
  viewer.Send(std::string(1, platform::scan::kF1));
  std::vector<std::string> keys;
  ASSERT_TRUE(viewer.Pump(run, [&] {
    for (std::string k = run.ReadKey(); !k.empty(); k = run.ReadKey()) keys.push_back(k);
    return keys.size() >= 2;
  }));
  EXPECT_EQ(keys, (std::vector<std::string>{"y", platform::ExtendedKey(platform::scan::kF1)}));
}

}  // namespace
