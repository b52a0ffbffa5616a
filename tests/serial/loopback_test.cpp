// The in-memory line the door's tests run over.
#include <gtest/gtest.h>

#include "serial/connection.h"

namespace {

using serial::LoopbackConnection;

// Bytes come back as 0 to 255, so 0xFF and NUL are values and only an empty queue gives -1; with
// no descriptor behind it, PollFd is -1.
TEST(Loopback, TypedBytesArriveInOrderAsValuesUpTo255) {
  LoopbackConnection line;
  EXPECT_FALSE(line.CharsWaiting());
  EXPECT_EQ(line.ReadByte(), -1);
  line.Type(std::string("a\xFF\0", 3));
  EXPECT_TRUE(line.CharsWaiting());
  EXPECT_EQ(line.ReadByte(), 'a');
  EXPECT_EQ(line.ReadByte(), 255);
  EXPECT_EQ(line.ReadByte(), 0);
  EXPECT_EQ(line.ReadByte(), -1);
  EXPECT_EQ(line.PollFd(), -1);
}

TEST(Loopback, PurgeDropsUnreadBytes) {
  LoopbackConnection line;
  line.Type("abc");
  line.ReadByte();
  // After 'a' is read, Purge drops the unread "bc" but later typing still arrives.
  line.Purge();
  EXPECT_FALSE(line.CharsWaiting());
  line.Type("d");
  EXPECT_EQ(line.ReadByte(), 'd');
}

TEST(Loopback, SentBytesAreKeptUntilTaken) {
  LoopbackConnection line;
  line.Send("\x1B[2J");
  line.Send(std::string("\r\n\0", 3));
  EXPECT_EQ(line.sent(), std::string("\x1B[2J\r\n\0", 7));
  // TakeSent hands back everything sent and empties it; sent() only looks.
  EXPECT_EQ(line.TakeSent(), std::string("\x1B[2J\r\n\0", 7));
  EXPECT_EQ(line.sent(), "");
  line.Send("x");
  EXPECT_EQ(line.TakeSent(), "x");
}

TEST(Loopback, ADroppedLineSwallowsSendsUntilTheCarrierReturns) {
  LoopbackConnection line;
  line.DropCarrier();
  EXPECT_TRUE(line.CarrierLost());
  // Sends while the carrier is down are dropped, not held until it returns.
  line.Send("lost");
  EXPECT_EQ(line.sent(), "");
  line.DropCarrier(false);
  EXPECT_FALSE(line.CarrierLost());
  line.Send("back");
  EXPECT_EQ(line.sent(), "back");
  line.Close();
  EXPECT_TRUE(line.closed());
}

}  // namespace
