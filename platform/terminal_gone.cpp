#include "platform/terminal_gone.h"

#include <poll.h>
#include <sys/ioctl.h>

namespace platform {

bool TerminalGone(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) < 0) return false;           // interrupted: asked again at the next wait
  if ((p.revents & POLLNVAL) != 0) return false;  // no open descriptor: nothing to judge
  if ((p.revents & (POLLHUP | POLLERR)) != 0) return true;
  if ((p.revents & POLLIN) == 0) return false;
  // Readable: bytes waiting are keys; readable without any is end of file.
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) != 0) return true;
  return waiting == 0;
}

}  // namespace platform
