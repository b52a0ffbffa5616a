// A listening TCP socket on 127.0.0.1 at a port the kernel picks, for tests that need a
// real connection between a caller and the door.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

namespace cwtest {

// Listens on 127.0.0.1 (backlog `backlog`) and fills `addr` with the address to connect to;
// throws when the machine gives no such socket.
inline int ListenOnLoopback(sockaddr_in& addr, int backlog = 1) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  addr = sockaddr_in{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, backlog) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("no loopback listener");
  }
  return listener;
}

}  // namespace cwtest
