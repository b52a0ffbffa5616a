// The BBS's standard input/output as the caller's line: raw terminal, bytes both ways and
// the ways a caller can vanish.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "serial/connection.h"
#include "tests/serial/pty.h"

namespace {

using cwtest::CarrierGoes;
using cwtest::Pty;
using cwtest::ReadFd;
using cwtest::Receive;

// The terminal settings of `fd`.
termios Settings(int fd) {
  // Zeroed first, so a failed tcgetattr is recorded by the check and returns zeros.
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return t;
}

TEST(StdioLine, ATerminalIsRawWhileOpenAndRestoredAtClose) {
  Pty pty;
  const termios before = Settings(pty.slave());
  ASSERT_TRUE(before.c_lflag & ICANON) << "a new terminal starts in line mode";
  auto line = serial::OpenStdio(pty.slave(), pty.slave());
  const termios raw = Settings(pty.slave());
  // No line editing, echo, signals or extended input; no CR-to-NL, XON/XOFF or bit stripping; no
  // output processing; eight-bit characters.
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON | ISTRIP));
  EXPECT_FALSE(raw.c_oflag & OPOST);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  line->Close();
  const termios after = Settings(pty.slave());
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST(StdioLine, BytesPassBothWaysUnchanged) {
  Pty pty;
  auto line = serial::OpenStdio(pty.slave(), pty.slave());
  EXPECT_EQ(line->PollFd(), pty.slave());
  EXPECT_FALSE(line->CharsWaiting());
  EXPECT_EQ(line->ReadByte(), -1) << "never blocks";
  // Each byte would be changed or swallowed by some cooked setting: CR by ICRNL, 0x03 by ISIG,
  // 0x13 by IXON, 0x80 and 0xFF by ISTRIP.
  const std::string typed("k\r\x03\x13\x80\xFF", 6);  // no line editing, signals or XON/XOFF
  ASSERT_EQ(write(pty.master(), typed.data(), typed.size()), 6);
  EXPECT_EQ(Receive(*line, typed.size()), typed);
  EXPECT_FALSE(line->CharsWaiting());
  const std::string sent("\x1B[1;37mHi\r\n\xDB", 13);
  line->Send(sent);
  EXPECT_EQ(ReadFd(pty.master(), sent.size()), sent) << "\\r\\n is sent as is";
  EXPECT_FALSE(line->CarrierLost());
  line->Close();
}

TEST(StdioLine, PurgeDropsWhatTheCallerTypedAhead) {
  Pty pty;
  auto line = serial::OpenStdio(pty.slave(), pty.slave());
  ASSERT_EQ(write(pty.master(), "abc", 3), 3);
  EXPECT_EQ(Receive(*line, 1), "a");
  // Only "a" was read, so Purge must drop "bc" still queued.
  line->Purge();
  EXPECT_FALSE(line->CharsWaiting());
  ASSERT_EQ(write(pty.master(), "z", 1), 1);
  EXPECT_EQ(Receive(*line, 1), "z");
}

TEST(StdioLine, HangingUpTheTerminalLosesTheCarrier) {
  Pty pty;
  auto line = serial::OpenStdio(pty.slave(), pty.slave());
  EXPECT_FALSE(line->CarrierLost());
  pty.CloseMaster();
  EXPECT_TRUE(CarrierGoes(*line));
  EXPECT_EQ(line->PollFd(), -1) << "a hung-up descriptor would wake every wait at once";
  // Sending after the hang-up returns; the carrier stays lost.
  line->Send("nobody hears this");  // returns: the bytes go nowhere
  EXPECT_TRUE(line->CarrierLost());
  line->Close();
}

// A pipe pair standing for the BBS's redirected input and output.
struct Pipes {
  Pipes() {
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  }
  ~Pipes() {
    for (int fd : {in[0], in[1], out[0], out[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  // Closes one end.
  static void Shut(int& fd) {
    close(fd);
    fd = -1;
  }
  int in[2];
  int out[2];
};

TEST(StdioLine, EndOfInputLosesTheCarrierOnceTheLastBytesAreRead) {
  Pipes p;
  auto line = serial::OpenStdio(p.in[0], p.out[1]);
  ASSERT_EQ(write(p.in[1], "ok", 2), 2);
  Pipes::Shut(p.in[1]);
  // Bytes written before the end of input are still read before the carrier goes.
  EXPECT_EQ(Receive(*line, 2), "ok");
  EXPECT_TRUE(CarrierGoes(*line));
  EXPECT_EQ(line->ReadByte(), -1);
  line->Send("bye");
  pollfd waiting{p.out[0], POLLIN, 0};
  // A zero timeout checks at once that nothing reached the pipe.
  EXPECT_EQ(poll(&waiting, 1, 0), 0) << "a dead line drops what is sent";
}

TEST(StdioLine, AFailedWriteLosesTheCarrierWithoutEndingTheProgram) {
  Pipes p;
  auto line = serial::OpenStdio(p.in[0], p.out[1]);
  Pipes::Shut(p.out[0]);
  // With the read end closed the write fails; the test goes on only if the process is not killed
  // by the signal.
  line->Send("x");  // EPIPE, not SIGPIPE
  EXPECT_TRUE(line->CarrierLost());
  line->Send("more");
}

TEST(StdioLine, ALongSendThroughANonBlockingOutputArrivesWholeAndInOrder) {
  Pipes p;
  // The output is non-blocking before the open, so the line has to cope with short writes it did
  // not set up.
  ASSERT_EQ(fcntl(p.out[1], F_SETFL, O_NONBLOCK), 0);  // handed over that way by the BBS
  auto line = serial::OpenStdio(p.in[0], p.out[1]);
  std::string block;
  // The values run 0 to 250 and repeat every 251 bytes (i=36 gives 252 % 251 = 1), so a lost,
  // doubled or reordered piece changes the content.
  for (int i = 0; i < 300000; ++i) block.push_back(static_cast<char>(i * 7 % 251));
  std::string got;
  // A reader thread is needed: the pipe holds far less than 300000 bytes, so without one Pending
  // never falls.
  std::thread caller([&] { got = ReadFd(p.out[0], block.size()); });
  line->Send(block);  // far more than the pipe holds: the rest waits, in order
  // The door's wait: room on the line lets the next piece go.
  while (line->Pending() > 0 && !line->CarrierLost()) {
    pollfd room{line->PollOutFd(), POLLOUT, 0};
    ASSERT_GT(poll(&room, 1, 2000), 0) << "the reader takes the bytes";
    line->Flush();
  }
  caller.join();
  EXPECT_FALSE(line->CarrierLost());
  // Compared with == so a mismatch prints sizes, not 300000 bytes.
  EXPECT_TRUE(got == block) << got.size() << " of " << block.size() << " bytes";
}

}  // namespace
