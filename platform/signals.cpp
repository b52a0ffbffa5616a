#include "platform/signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

SignalWatch::SignalWatch() {
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGHUP);
  sigaddset(&watched, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &watched, &previous_);
  fd_ = signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
}

SignalWatch::~SignalWatch() {
  // Signals still queued are taken first, so unblocking them does not end the process.
  HangUp();
  if (fd_ >= 0) close(fd_);
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool SignalWatch::HangUp() {
  if (fd_ < 0) return signal_ != 0;
  signalfd_siginfo info{};
  for (;;) {
    const ssize_t n = read(fd_, &info, sizeof info);
    if (n == static_cast<ssize_t>(sizeof info)) {
      if (signal_ == 0) signal_ = static_cast<int>(info.ssi_signo);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // nothing more waiting
  }
  return signal_ != 0;
}

}  // namespace platform
