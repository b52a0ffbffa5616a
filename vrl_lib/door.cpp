#include "vrl_lib/door.h"

#include <cmath>
#include <vector>

namespace vrl {

void WaitForInput(Door& d, double seconds) {
  d.local.Present(d.console);
  double now = d.clock.Now();
  double toNextSecond = std::floor(now) + 1.0 - now;
  if (seconds > toNextSecond) seconds = toNextSecond;
  if (seconds < 0) seconds = 0;
  std::vector<int> fds;
  if (int fd = d.local.PollFd(); fd >= 0) fds.push_back(fd);
  if (!d.LocalMode && d.comm != nullptr) {
    if (int fd = d.comm->PollFd(); fd >= 0) fds.push_back(fd);
  }
  d.clock.Wait(fds, seconds);
}

void EndRun(Door& d) {
  if (d.hooks.closeDoor) d.hooks.closeDoor();
  throw EndOfRun(d.ExitReason);
}

}  // namespace vrl
