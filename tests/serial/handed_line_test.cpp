// Lines a DOOR32.SYS hands over (a TELNET or plain socket, a terminal) and the UTF-8 line:
// what the caller sends, what the door reads, what reaches the caller.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/errors.h"
#include "serial/connection.h"
#include "serial/line_codecs.h"
#include "tests/serial/pty.h"

namespace {

using cwtest::Pty;
using cwtest::ReadFd;
using cwtest::Receive;

const std::string kIac = "\xFF";
const std::string kWill = "\xFB", kWont = "\xFC", kDo = "\xFD", kDont = "\xFE";
const std::string kSb = "\xFA", kSe = "\xF0";
const std::string kBinary("\x00", 1), kEcho = "\x01", kSga = "\x03", kNaws = "\x1F",
                                      kTtype = "\x18";

// A socket pair: the door's end and the caller's.
struct SocketPair {
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
  ~SocketPair() {
    for (int f : fd) {
      if (f >= 0) close(f);
    }
  }
  // The caller sends bytes.
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(fd[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything that has reached the caller within a moment.
  std::string Got() const {
    std::string got;
    pollfd p{fd[1], POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
      char buf[4096];
      const ssize_t n = read(fd[1], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  int fd[2];
};

// The run-time error number `op` throws, or 0.
template <class Op>
int ErrorOf(Op&& op) {
  try {
    op();
  } catch (const platform::RunError& e) {
    return e.number();
  }
  return 0;
}

// Every key the door can read now.
std::string Keys(serial::Connection& line) {
  std::string keys;
  pollfd p{line.PollFd(), POLLIN, 0};
  poll(&p, 1, 100);
  while (line.CharsWaiting()) keys.push_back(static_cast<char>(line.ReadByte()));
  return keys;
}

TEST(TelnetLine, OffersEchoSuppressGoAheadAndBinaryAtTheStart) {
  SocketPair s;
  auto line = serial::OpenInheritedSocket(s.fd[0]);
  EXPECT_EQ(s.Got(), kIac + kWill + kEcho + kIac + kWill + kSga + kIac + kWill + kBinary + kIac +
                         kDo + kBinary);
}

TEST(TelnetLine, DoorBytesGoOutAsBinaryWithIacDoubled) {
  SocketPair s;
  auto line = serial::OpenInheritedSocket(s.fd[0]);
  s.Got();
  line->Send("\x1b[1;37m\xFF\xDB\r\n\r");
  EXPECT_EQ(s.Got(), "\x1b[1;37m\xFF\xFF\xDB\r\n\r") << "nothing added after CR";
}

TEST(TelnetLine, NegotiationsNeverReachTheDoorAndAreAnswered) {
  SocketPair s;
  auto line = serial::OpenInheritedSocket(s.fd[0]);
  s.Got();
  // Mid-play: the caller agrees, asks for things, and sends its window size and terminal
  // type; their bytes hold letters and digits that would be keys if they leaked.
  s.Type("1" + kIac + kDo + kEcho + kIac + kDo + kSga + kIac + kWill + kNaws + "2" + kIac + kSb +
         kNaws + std::string("\x00\x50\x00\x19", 4) + kIac + kSe + kIac + kSb + kTtype +
         std::string("\x00", 1) + "ANSI-BBS" + kIac + kSe + kIac + kDo + "\x05" + "3");
  EXPECT_EQ(Keys(*line), "123");
  const std::string answers = s.Got();
  EXPECT_NE(answers.find(kIac + kDont + kNaws), std::string::npos) << "NAWS is refused";
  EXPECT_NE(answers.find(kIac + kWont + "\x05"), std::string::npos) << "so is an unknown option";
  // A doubled IAC from the caller is one 0xFF byte.
  s.Type(kIac + kIac);
  EXPECT_EQ(Keys(*line), "\xFF");
}

// libtelnet keeps a subnegotiation in a 16 KiB buffer and reads what overflows it as data:
// none of it may act as keys.
TEST(TelnetLine, ASubnegotiationTooLongForTheBufferIsDroppedWhole) {
  SocketPair s;
  auto line = serial::OpenInheritedSocket(s.fd[0]);
  s.Got();
  s.Type("1" + kIac + kSb + kTtype + std::string(16400, '7') + kIac + kSe + "2" + kIac + kSb +
         kNaws + std::string("\x00\x50\x00\x19", 4) + kIac + kSe + "3");
  std::string keys;
  for (int round = 0; round < 50 && keys.find('3') == std::string::npos; ++round) {
    keys += Keys(*line);
  }
  EXPECT_EQ(keys, "123") << keys.size() << " keys";
}

TEST(TelnetLine, CrNulAndCrLfReadAsOneCrEvenWhenSplit) {
  SocketPair s;
  auto line = serial::OpenInheritedSocket(s.fd[0]);
  s.Type(std::string("a\r\0b\r\nc\r", 8));
  EXPECT_EQ(Keys(*line), "a\rb\rc\r");
  s.Type("\n\r\r");  // the LF belongs to the CR before it; two CRs are two keys
  EXPECT_EQ(Keys(*line), "\r\r");
}

TEST(TelnetLine, PurgeDropsTypeAheadButStillAnswersNegotiations) {
  SocketPair s;
  auto line = serial::OpenInheritedSocket(s.fd[0]);
  s.Got();
  s.Type(std::string(6000, 'k') + kIac + kDo + "\x05" + "abc");
  poll(nullptr, 0, 50);
  line->Purge();
  EXPECT_FALSE(line->CharsWaiting());
  EXPECT_NE(s.Got().find(kIac + kWont + "\x05"), std::string::npos);
  s.Type("z");
  EXPECT_EQ(Keys(*line), "z");
}

TEST(TelnetLine, EndOfInputLosesTheCarrier) {
  SocketPair s;
  auto line = serial::OpenInheritedSocket(s.fd[0]);
  close(s.fd[1]);
  s.fd[1] = -1;
  EXPECT_TRUE(cwtest::CarrierGoes(*line));
}

TEST(RawSocketLine, BytesPassUnchangedBothWays) {
  SocketPair s;
  serial::LineOptions raw;
  raw.raw = true;
  auto line = serial::OpenInheritedSocket(s.fd[0], raw);
  EXPECT_EQ(s.Got(), "") << "no offers on a plain stream";
  s.Type("\xFF\xFB\x01k\r\n");
  EXPECT_EQ(Receive(*line, 6), "\xFF\xFB\x01k\r\n");
  line->Send("\xFF\x00");
  EXPECT_EQ(s.Got(), "\xFF");
}

TEST(HandedLine, ADescriptorOfTheWrongKindIsError57) {
  Pty pty;
  SocketPair s;
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  EXPECT_EQ(ErrorOf([&] { serial::OpenInheritedSocket(pty.slave()); }), 57) << "a tty";
  EXPECT_EQ(ErrorOf([&] { serial::OpenInheritedSocket(p[0]); }), 57) << "a pipe";
  EXPECT_EQ(ErrorOf([&] { serial::OpenInheritedSocket(987); }), 57) << "a closed descriptor";
  EXPECT_EQ(ErrorOf([&] { serial::OpenInheritedTty(s.fd[0]); }), 57) << "a socket";
  EXPECT_EQ(ErrorOf([&] { serial::OpenInheritedTty(987); }), 57);
  close(p[0]);
  close(p[1]);
}

TEST(HandedLine, AnInheritedTerminalIsSetUpAsASerialLineAndHandedBackExactly) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  before.c_cflag |= HUPCL;  // the BBS's own choice stays the BBS's
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &before), 0);
  const int flagsBefore = fcntl(pty.slave(), F_GETFL);
  {
    auto line = serial::OpenInheritedTty(pty.slave());
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_cflag & HUPCL);
    ASSERT_EQ(write(pty.master(), "q", 1), 1);
    EXPECT_EQ(Receive(*line, 1), "q");
    line->Send("ok");
    EXPECT_EQ(ReadFd(pty.master(), 2), "ok");
    line->Close();
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(fcntl(pty.slave(), F_GETFL), flagsBefore);
  EXPECT_NE(fcntl(pty.slave(), F_GETFD), -1) << "the BBS's descriptor stays open";
}

TEST(Utf8Line, ControlsAndAnsiPassTheRestGoesOutAsGlyphs) {
  const struct {
    std::string door, wire;
  } cases[] = {
      {"\x07\x08\n\r\x1b[1;31mAz~", "\x07\x08\n\r\x1b[1;31mAz~"},
      {"\x03\x04\x05\x06", "\u2665\u2666\u2663\u2660"},  // the card suits
      {"\x01\x1f\x7f", "\u263A\u25BC\u2302"},
      {"\xC9\xCD\xBB\xB3\xDB\x82", "\u2554\u2550\u2557\u2502\u2588\u00E9"},
      {std::string("\x00", 1), " "},
  };
  for (const auto& c : cases) EXPECT_EQ(serial::Utf8Form(c.door), c.wire);
}

TEST(Utf8Line, TheCallersUtf8ComesBackAsCodePage437) {
  SocketPair s;
  serial::LineOptions raw;
  raw.raw = true;
  auto line = serial::WithUtf8(serial::OpenInheritedSocket(s.fd[0], raw));
  // é, a suit, a character without a form (€), a broken sequence, then plain keys; the
  // last character arrives in two pieces.
  s.Type("\xC3\xA9\xE2\x99\xA5\xE2\x82\xAC\xE2\x82q\r\xE2\x95");
  EXPECT_EQ(Keys(*line), "\x82\x03q\r");
  s.Type("\x94");
  EXPECT_EQ(Keys(*line), "\xC9");
  line->Send("\x03 \xC9");
  EXPECT_EQ(s.Got(), "\u2665 \u2554");
}

}  // namespace
