// A caller who stops reading: sends that never block, output pending until the line takes
// it, the minute without progress on lines without a carrier signal, the drain at a normal
// end, and the BBS's descriptors handed back as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "serial/connection.h"
#include "tests/serial/pty.h"

namespace {

using cwtest::Pty;
using cwtest::ReadFd;

// A socket pair standing for the BBS's connection: the door's end and the caller's.
struct SocketPair {
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
  ~SocketPair() {
    for (int f : fd) {
      if (f >= 0) close(f);
    }
  }
  int door() const { return fd[0]; }
  int caller() const { return fd[1]; }
  int fd[2];
};

// A clock the test moves by hand.
struct HandClock {
  double now = 1000;
  serial::MonotonicClock Seam() {
    return [this] { return now; };
  }
};

// More than any socket or pipe buffer holds.
std::string Flood() {
  return std::string(3 * 1024 * 1024, 'x');
}

// A plain byte stream, measuring stalls on `clock` (CLOCK_MONOTONIC when empty).
serial::LineOptions Raw(serial::MonotonicClock clock = {}) {
  serial::LineOptions o;
  o.raw = true;
  o.clock = std::move(clock);
  return o;
}

// The file status flags of `fd`.
int Flags(int fd) {
  return fcntl(fd, F_GETFL);
}

TEST(StalledLine, SendNeverBlocksAndTheRestWaitsForRoom) {
  SocketPair s;
  HandClock clock;
  auto line = serial::OpenInheritedSocket(s.door(), Raw(clock.Seam()));
  const auto start = std::chrono::steady_clock::now();
  line->Send(Flood());  // nobody reads
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_GT(line->Pending(), 0u);
  EXPECT_EQ(line->PollOutFd(), s.door()) << "the door's wait watches for room";
  EXPECT_FALSE(line->CarrierLost());
  // The caller reads a little: the line takes more and the stall starts again.
  EXPECT_EQ(ReadFd(s.caller(), 100000).size(), 100000u);
  const size_t before = line->Pending();
  line->Flush();
  EXPECT_LT(line->Pending(), before);
}

TEST(StalledLine, AMinuteWithoutProgressIsAHangUpOnLinesWithoutCarrier) {
  SocketPair s;
  HandClock clock;
  auto line = serial::OpenInheritedSocket(s.door(), Raw(clock.Seam()));
  line->Send(Flood());
  clock.now += serial::kStallSeconds - 1;
  EXPECT_FALSE(line->CarrierLost());
  // A byte taken restarts the minute.
  EXPECT_EQ(ReadFd(s.caller(), 100000).size(), 100000u);
  EXPECT_FALSE(line->CarrierLost());
  clock.now += serial::kStallSeconds - 1;
  EXPECT_FALSE(line->CarrierLost());
  clock.now += 1;
  EXPECT_TRUE(line->CarrierLost());
  EXPECT_EQ(line->Pending(), 0u) << "what was pending is dropped";
  EXPECT_EQ(line->PollOutFd(), -1);
  line->Send("more");  // a dead line takes nothing
  EXPECT_EQ(line->Pending(), 0u);
}

// A terminal that stopped taking output: what the driver still holds for a lost line is
// dropped at the close, so no close waits for it (a serial driver waits up to 30 seconds).
TEST(StalledLine, TheOutputALostTerminalStillHoldsIsDroppedAtTheClose) {
  Pty pty;
  HandClock clock;
  serial::LineOptions options;
  options.clock = clock.Seam();
  auto line = serial::OpenStdio(pty.slave(), pty.slave(), options);
  line->Send(std::string(256 * 1024, 'x'));  // nobody reads: the terminal's buffers fill
  ASSERT_GT(line->Pending(), 0u);
  // The terminal moves bytes along for a moment after each write; once it is full, a minute
  // without progress loses the line.
  bool lost = false;
  for (int round = 0; round < 100 && !lost; ++round) {
    poll(nullptr, 0, 10);
    clock.now += serial::kStallSeconds;
    lost = line->CarrierLost();
  }
  ASSERT_TRUE(lost);
  line->Close();
  // Only what the other side's line discipline had already taken in (at most its 4 KiB
  // buffer) is left for it; the rest the driver held for the lost caller is gone.
  EXPECT_LE(ReadFd(pty.master(), 1000000).size(), 4096u);
}

TEST(StalledLine, NothingPendingIsNoStallHoweverQuietTheCaller) {
  SocketPair s;
  HandClock clock;
  auto line = serial::OpenInheritedSocket(s.door(), Raw(clock.Seam()));
  line->Send("menu");
  clock.now += 10 * serial::kStallSeconds;
  EXPECT_FALSE(line->CarrierLost());
  EXPECT_EQ(ReadFd(s.caller(), 4), "menu");
}

TEST(StalledLine, StandardOutputGetsItsFlagsBackExactly) {
  Pty pty;
  // The BBS handed over a blocking terminal with O_APPEND set on it.
  ASSERT_EQ(fcntl(pty.slave(), F_SETFL, O_APPEND), 0);
  const int before = Flags(pty.slave());
  auto line = serial::OpenStdio(pty.slave(), pty.slave());
  EXPECT_TRUE(Flags(pty.slave()) & O_NONBLOCK) << "writes must not block the door";
  line->Close();
  EXPECT_EQ(Flags(pty.slave()), before);
}

TEST(StalledLine, SeparateInputAndOutputBothGetTheirFlagsBack) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(out[1], F_SETFL, O_NONBLOCK), 0);  // one already non-blocking
  const int inBefore = Flags(in[0]), outBefore = Flags(out[1]);
  {
    auto line = serial::OpenStdio(in[0], out[1]);
    EXPECT_TRUE(Flags(in[0]) & O_NONBLOCK);
  }  // a line that goes away closes itself
  EXPECT_EQ(Flags(in[0]), inBefore);
  EXPECT_EQ(Flags(out[1]), outBefore);
  for (int f : {in[0], in[1], out[0], out[1]}) close(f);
}

TEST(StalledLine, DrainWaitsForTheOutputToLeaveAndNoLonger) {
  SocketPair s;
  auto line = serial::OpenInheritedSocket(s.door(), Raw());
  const std::string last(200000, 'g');
  line->Send(last);
  std::string got;
  std::thread caller([&] { got = ReadFd(s.caller(), last.size()); });
  line->Drain(2);
  EXPECT_EQ(line->Pending(), 0u);
  caller.join();
  EXPECT_EQ(got.size(), last.size());

  // Nobody reads: the drain gives up at its limit.
  line->Send(Flood());
  const auto start = std::chrono::steady_clock::now();
  line->Drain(0.3);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(2));
}

TEST(StalledLine, DrainOnADeadLineReturnsAtOnce) {
  SocketPair s;
  auto line = serial::OpenInheritedSocket(s.door(), Raw());
  line->Send(Flood());
  close(s.fd[1]);
  s.fd[1] = -1;
  EXPECT_TRUE(cwtest::CarrierGoes(*line));
  const auto start = std::chrono::steady_clock::now();
  line->Drain(2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(StalledLine, APseudoTerminalGetsAShortPause) {
  Pty pty;
  auto line = serial::OpenStdio(pty.slave(), pty.slave());
  line->Send("bye\r\n");
  const auto start = std::chrono::steady_clock::now();
  line->Drain(2);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(100)) << "the kernel tells nothing on a pty";
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(ReadFd(pty.master(), 5), "bye\r\n");
}

TEST(StalledLine, ClosingTheDevicesItOpenedLeavesHupclOff) {
  Pty pty;
  termios t{};
  ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
  t.c_cflag |= HUPCL;  // the BBS's settings would hang up at the last close
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &t), 0);
  auto line = serial::OpenSerialDevice(pty.path());
  line->Close();
  ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
  EXPECT_FALSE(t.c_cflag & HUPCL);
}

}  // namespace
