// Hang-up and termination signals collected through a signalfd instead of ending the
// process; real signals sent to the test process itself.
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>

namespace {

// True when `sig` is blocked for the calling thread.
bool Blocked(int sig) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, sig) == 1;
}

// True when `fd` can be read without waiting.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

class SignalWatchTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalWatchTest, ASignalWakesTheDescriptorAndIsHeldAsAHangUp) {
  const int sig = GetParam();
  platform::SignalWatch watch;
  ASSERT_GE(watch.fd(), 0);
  EXPECT_FALSE(watch.HangUp());
  raise(sig);  // blocked: it waits in the signalfd instead of ending the test
  EXPECT_TRUE(Readable(watch.fd()));
  EXPECT_TRUE(watch.HangUp());
  EXPECT_FALSE(Readable(watch.fd())) << "taken, so the next wait blocks again";
  EXPECT_TRUE(watch.HangUp()) << "stays set";
  EXPECT_EQ(watch.signal(), sig);
}

INSTANTIATE_TEST_SUITE_P(HangUpAndTerminate, SignalWatchTest, ::testing::Values(SIGHUP, SIGTERM));

TEST(SignalWatch, BlocksOnlyWhileItLives) {
  ASSERT_FALSE(Blocked(SIGTERM));
  {
    platform::SignalWatch watch;
    EXPECT_TRUE(Blocked(SIGTERM));
    EXPECT_TRUE(Blocked(SIGHUP));
    raise(SIGTERM);  // left unread: the watch takes it before unblocking
  }
  EXPECT_FALSE(Blocked(SIGTERM));
  EXPECT_FALSE(Blocked(SIGHUP));
}

}  // namespace
