// Serial devices as the caller's line, COM port names and the node's choice of line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/errors.h"
#include "serial/connection.h"
#include "tests/serial/pty.h"
#include "tests/support/test_door.h"

namespace {

using cwtest::CarrierGoes;
using cwtest::Pty;
using cwtest::ReadFd;
using cwtest::Receive;
using cwtest::ScopedEnv;

// The run-time error number `op` throws, or 0.
template <class Op>
int ErrorOf(Op&& op) {
  // Only platform::RunError is caught, so any other exception still fails the test, and an op that
  // returns normally yields 0, which no expected error number matches.
  try {
    op();
  } catch (const platform::RunError& e) {
    return e.number();
  }
  return 0;
}

TEST(ComDevicePath, PortsAndAddressesNameTheFourDevices) {
  // Unsetting all four overrides makes the fixed table below the only source of names, whatever
  // the environment the tests run in.
  ScopedEnv unset1("CRTWALLS_COM1", nullptr), unset2("CRTWALLS_COM2", nullptr),
      unset3("CRTWALLS_COM3", nullptr), unset4("CRTWALLS_COM4", nullptr);
  // Ports 1 to 4 and the four base addresses name the same devices, e.g. 0x3E8 is COM3 and gives
  // /dev/ttyS2; anything else, including 0x3F7 one below COM1's address and 0x2E0 near COM4's,
  // names nothing and gives the empty string.
  const std::pair<int, const char*> cases[] = {
      {1, "/dev/ttyS0"},
      {2, "/dev/ttyS1"},
      {3, "/dev/ttyS2"},
      {4, "/dev/ttyS3"},
      {0x3F8, "/dev/ttyS0"},
      {0x2F8, "/dev/ttyS1"},
      {0x3E8, "/dev/ttyS2"},
      {0x2E8, "/dev/ttyS3"},
      {0, ""},
      {5, ""},
      {0x3F7, ""},
      {-1, ""},
      {0x2E0, ""},
  };
  // The port is streamed so a failing row can be told apart.
  for (const auto& [port, path] : cases) EXPECT_EQ(serial::ComDevicePath(port), path) << port;
}

TEST(ComDevicePath, TheEnvironmentNamesAnotherDevice) {
  ScopedEnv com2("CRTWALLS_COM2", "/dev/ttyUSB0");
  ScopedEnv com3("CRTWALLS_COM3", "");
  EXPECT_EQ(serial::ComDevicePath(2), "/dev/ttyUSB0");
  // The address form reads the same variable as the port number: 0x2F8 is COM2.
  EXPECT_EQ(serial::ComDevicePath(0x2F8), "/dev/ttyUSB0");
  EXPECT_EQ(serial::ComDevicePath(3), "/dev/ttyS2") << "an empty variable names nothing";
}

TEST(SerialDevice, APseudoTerminalServesAsTheDevice) {
  Pty pty;
  termios before{};
  // Taken before the open, so the checks below can show the speed left alone and the flags handed
  // back at Close.
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  auto line = serial::OpenSerialDevice(pty.path());
  termios t{};
  ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
  // Raw input and output, RTS/CTS plus XON/XOFF flow control, and neither CLOCAL nor HUPCL, so the
  // carrier is watched and closing does not drop it.
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_FALSE(t.c_cflag & (CLOCAL | HUPCL)) << "carrier watched; the line stays up at close";
  EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&before)) << "the speed is the BBS's";

  EXPECT_FALSE(line->CarrierLost()) << "no modem lines on a pseudo-terminal: carrier present";
  // A three-byte escape sequence must arrive as three separate bytes, unchanged.
  ASSERT_EQ(write(pty.master(), "\x1B[A", 3), 3);
  EXPECT_EQ(Receive(*line, 3), "\x1B[A");
  line->Send("\r\nOK\r\n");
  EXPECT_EQ(ReadFd(pty.master(), 6), "\r\nOK\r\n");
  line->Close();
  ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
  // Only the local, control and input flags are compared after Close.
  EXPECT_EQ(t.c_lflag, before.c_lflag);
  EXPECT_EQ(t.c_cflag, before.c_cflag);
  EXPECT_EQ(t.c_iflag, before.c_iflag);
}

TEST(SerialDevice, AHangUpLosesTheCarrier) {
  Pty pty;
  auto line = serial::OpenSerialDevice(pty.path());
  // Closing the master is the hang-up the slave side sees.
  pty.CloseMaster();
  EXPECT_TRUE(CarrierGoes(*line));
  // Sending on a lost line returns without throwing, and reading gives -1.
  line->Send("gone");
  EXPECT_EQ(line->ReadByte(), -1);
}

TEST(SerialDevice, ADeviceThatCannotBeOpenedIsError57) {
  EXPECT_EQ(ErrorOf([] { serial::OpenSerialDevice("/nonexistent/ttyS9"); }), platform::kDeviceIo);
  // /dev/null opens but is not a terminal, so it fails like a missing path.
  EXPECT_EQ(ErrorOf([] { serial::OpenSerialDevice("/dev/null"); }), platform::kDeviceIo)
      << "not a terminal";
  EXPECT_EQ(ErrorOf([] { serial::OpenSerialDevice(""); }), platform::kDeviceIo);
}

// ---- The node's line --------------------------------------------------------------------

TEST(OpenForNode, ComPortsAndAddressesOpenTheirDevice) {
  Pty pty;
  // COM1 is pointed at the pty, so both the port number and 0x3F8 should reach it.
  ScopedEnv com1("CRTWALLS_COM1", pty.path().c_str());
  for (int port : {1, 0x3F8}) {
    // 4 is a marker: without FOSSIL the call must leave status untouched.
    int status = 4;
    auto line = serial::OpenForNode(port, false, status);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(status, 4) << "the interrupt line is left alone";
    line->Send("hi");
    EXPECT_EQ(ReadFd(pty.master(), 2), "hi");
    // Closed before the loop opens the same device again.
    line->Close();
  }
}

TEST(OpenForNode, WithoutFossilAPortWithoutWorkingDeviceIsError57) {
  ScopedEnv com4("CRTWALLS_COM4", "/nonexistent/tty");
  int status = 0;
  // 0x3F7 is no COM address and COM4 names a missing device; both throw.
  EXPECT_EQ(ErrorOf([&] { serial::OpenForNode(0x3F7, false, status); }), platform::kDeviceIo);
  EXPECT_EQ(ErrorOf([&] { serial::OpenForNode(4, false, status); }), platform::kDeviceIo);
}

TEST(OpenForNode, PortZeroIsStandardInputOutput) {
  int status = 0;
  // Without FOSSIL, port 0 takes standard input/output, so the descriptor polled is 0.
  auto line = serial::OpenForNode(0, false, status);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->PollFd(), 0);
  line->Close();
}

TEST(OpenForNode, FossilPortNIsComNAndAnswersWithTheReadyWord) {
  Pty pty;
  ScopedEnv com2("CRTWALLS_COM2", pty.path().c_str());
  int status = 0;
  auto line = serial::OpenForNode(2, true, status);
  ASSERT_NE(line, nullptr);
  // With FOSSIL a successful open sets status to this value.
  EXPECT_EQ(status, 0x1954);
  ASSERT_EQ(write(pty.master(), "y", 1), 1);
  EXPECT_EQ(Receive(*line, 1), "y");
}

TEST(OpenForNode, FossilFailuresAnswerWithTheErrnoAndNoLine) {
  ScopedEnv com1("CRTWALLS_COM1", "/nonexistent/tty");
  struct Case {
    int port;
    int answer;
  };
  // The default node record's 03F8 addresses driver port 3F7, which is no COM port.
  for (const Case c : {Case{1, ENOENT}, Case{0x3F8, ENODEV}, Case{0, ENODEV}, Case{5, ENODEV}}) {
    int status = 0;
    // Declared outside the macro so it can be checked after the call.
    std::unique_ptr<serial::Connection> line;
    EXPECT_NO_THROW(line = serial::OpenForNode(c.port, true, status));
    EXPECT_EQ(line, nullptr) << c.port;
    EXPECT_EQ(status, c.answer) << c.port;
  }
}

}  // namespace
