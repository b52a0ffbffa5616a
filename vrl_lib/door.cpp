#include "vrl_lib/door.h"

#include <cmath>
#include <optional>
#include <vector>

namespace vrl {

void WaitForInput(Door& d, double seconds) {
  d.local.Present(d.console);
  double now = d.clock.Now();
  double toNextSecond = std::floor(now) + 1.0 - now;
  if (seconds > toNextSecond) seconds = toNextSecond;
  // A caller's ESC held for the rest of its sequence is given out when its grace ends.
  if (!d.LocalMode) {
    if (const std::optional<double> ready = d.CallerKeys.ReadyIn(now); ready && *ready < seconds) {
      seconds = *ready;
    }
  }
  if (seconds < 0) seconds = 0;
  std::vector<int> fds;
  std::vector<int> outFds;
  d.local.PollFds(fds, outFds);
  if (!d.LocalMode && d.comm != nullptr) {
    if (int fd = d.comm->PollFd(); fd >= 0) fds.push_back(fd);
    // Output the line could not take yet leaves as soon as there is room.
    if (int fd = d.comm->PollOutFd(); fd >= 0) outFds.push_back(fd);
  }
  if (d.signals != nullptr) fds.push_back(d.signals->fd());
  d.clock.WaitIo(fds, outFds, seconds);
  if (!d.LocalMode && d.comm != nullptr) d.comm->Flush();
  d.local.Serve();
  // A signal that woke the wait is taken now, so the next wait blocks again; CheckCarrier
  // acts on it.
  if (d.signals != nullptr) d.signals->HangUp();
}

void WaitForOutput(Door& d, double seconds) {
  // On the monotonic clock: midnight or a clock set back never stretches the wait.
  const double end = d.clock.Monotonic() + seconds;
  for (;;) {
    const double left = end - d.clock.Monotonic();
    if (left <= 0) return;
    const int outFd = (!d.LocalMode && d.comm != nullptr) ? d.comm->PollOutFd() : -1;
    // The local terminal's held output leaves during the pause too (keys wait for its end).
    std::vector<int> localIn, outFds;
    d.local.PollFds(localIn, outFds);
    if (outFd >= 0) outFds.push_back(outFd);
    if (outFds.empty()) {
      d.clock.Wait({}, left);
      return;
    }
    // Room on the line ends the wait early; what it took leaves, and the pause goes on.
    d.clock.WaitIo({}, outFds, left);
    if (outFd >= 0) d.comm->Flush();
    d.local.Serve();
  }
}

void EndRun(Door& d) {
  if (d.hooks.closeDoor) d.hooks.closeDoor();
  throw EndOfRun(d.ExitReason);
}

}  // namespace vrl
