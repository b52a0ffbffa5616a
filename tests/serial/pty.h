// A pseudo-terminal pair for tests of the descriptor lines, and bounded reads from it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "serial/connection.h"

namespace cwtest {

// A pseudo-terminal: the test plays the caller's side on the master.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    path_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw std::runtime_error("cannot open " + path_);
  }
  ~Pty() {
    CloseMaster();
    if (slave_ >= 0) close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& path() const { return path_; }
  // The caller hangs up.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// Reads up to `n` bytes from `fd`, waiting at most a couple of seconds for each piece.
inline std::string ReadFd(int fd, size_t n) {
  std::string got;
  while (got.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) break;
    char buf[4096];
    const ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}

// Reads `n` bytes the caller sent through `line`, waiting on its descriptor between reads.
inline std::string Receive(serial::Connection& line, size_t n) {
  std::string got;
  while (got.size() < n) {
    if (!line.CharsWaiting()) {
      pollfd p{line.PollFd(), POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      if (!line.CharsWaiting()) break;
    }
    got.push_back(static_cast<char>(line.ReadByte()));
  }
  return got;
}

// Waits (bounded) until `line` sees its carrier gone.
inline bool CarrierGoes(serial::Connection& line) {
  for (int i = 0; i < 100; ++i) {
    if (line.CarrierLost()) return true;
    pollfd p{line.PollFd(), POLLIN, 0};
    poll(&p, 1, 20);
  }
  return line.CarrierLost();
}

}  // namespace cwtest
