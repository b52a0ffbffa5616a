// Where the sysop's reason for a stopped run may go: never onto a TCP socket or the caller's
// line, always onto a pipe or a Unix socket of the sysop's own.
#include "vrl_lib/sysop_stderr.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/loopback_listener.h"
#include "tests/support/test_door.h"

namespace {

// Both ends of a loopback TCP connection.
struct TcpPair {
  TcpPair() {
    sockaddr_in addr{};
    const int listener = cwtest::ListenOnLoopback(addr);
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ADD_FAILURE();
    bbs = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
  }
  ~TcpPair() {
    close(caller);
    close(bbs);
  }
  int caller = -1, bbs = -1;
};

TEST(SysopStderr, OnlyTcpSocketsAreTcpSockets) {
  TcpPair tcp;
  int unixPair[2], pipeFds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, unixPair), 0);
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  EXPECT_TRUE(vrl::IsTcpSocket(tcp.bbs));
  EXPECT_FALSE(vrl::IsTcpSocket(unixPair[0]));
  EXPECT_FALSE(vrl::IsTcpSocket(pipeFds[1]));
  EXPECT_FALSE(vrl::IsTcpSocket(-1));
  for (const int fd : {unixPair[0], unixPair[1], pipeFds[0], pipeFds[1]}) close(fd);
}

TEST(SysopStderr, ATcpSocketNeverHearsTheReasonAPipeAlwaysDoes) {
  cwtest::TestDoor t;
  vrl::CallerLine line;
  TcpPair tcp;
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  for (const bool localKnown : {false, true}) {
    t.door.LocalMode = localKnown;
    EXPECT_FALSE(vrl::StderrMayTellSysop(tcp.bbs, line, t.door, localKnown)) << localKnown;
    EXPECT_TRUE(vrl::StderrMayTellSysop(pipeFds[1], line, t.door, localKnown)) << localKnown;
  }
  close(pipeFds[0]);
  close(pipeFds[1]);
  EXPECT_FALSE(vrl::StderrMayTellSysop(pipeFds[1], line, t.door, true)) << "a closed descriptor";
}

// Standard input itself as standard error: a caller's line while the run's line is not known.
TEST(SysopStderr, StandardInputIsTheCallersUnlessTheRunIsKnownLocal) {
  cwtest::TestDoor t;
  vrl::CallerLine line;
  const int err = dup(STDIN_FILENO);
  ASSERT_GE(err, 0);
  t.door.LocalMode = false;
  EXPECT_FALSE(vrl::StderrMayTellSysop(err, line, t.door, false));
  t.door.LocalMode = true;  // the door's state before the run's kind is known
  EXPECT_FALSE(vrl::StderrMayTellSysop(err, line, t.door, false));
  EXPECT_TRUE(vrl::StderrMayTellSysop(err, line, t.door, true));
  close(err);
}

}  // namespace
