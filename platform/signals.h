// Hang-up and termination requests (SIGHUP, SIGTERM) as something the door polls for,
// like a dropped carrier, instead of a handler that interrupts the program anywhere.
#pragma once

#include <signal.h>

namespace platform {

// While it lives, SIGHUP and SIGTERM are blocked for the calling thread and collected
// through a signalfd: they wake a wait on fd() and are seen through HangUp(). Create it
// before any other thread starts, so every thread inherits the blocked mask.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Descriptor that becomes readable when a signal arrives (-1 if none could be made).
  int fd() const { return fd_; }
  // Reads the signals that have arrived; true once a hang-up or termination request came.
  bool HangUp();
  // The signal number that was seen first, or 0.
  int signal() const { return signal_; }

 private:
  int fd_ = -1;
  int signal_ = 0;
  sigset_t previous_{};
};

}  // namespace platform
