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
  if (int fd = d.local.PollFd(); fd >= 0) fds.push_back(fd);
  if (!d.LocalMode && d.comm != nullptr) {
    if (int fd = d.comm->PollFd(); fd >= 0) fds.push_back(fd);
  }
  if (d.signals != nullptr) fds.push_back(d.signals->fd());
  d.clock.Wait(fds, seconds);
  // A signal that woke the wait is taken now, so the next wait blocks again; CheckCarrier
  // acts on it.
  if (d.signals != nullptr) d.signals->HangUp();
}

void EndRun(Door& d) {
  if (d.hooks.closeDoor) d.hooks.closeDoor();
  throw EndOfRun(d.ExitReason);
}

}  // namespace vrl
