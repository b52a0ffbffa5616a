// cw_test_bbs: a very small BBS for tests of the door on a real network connection. It
// accepts one caller on 127.0.0.1, greets them, writes a DOOR32.SYS naming the connection,
// runs the door with the connection inherited, and once the door returns says so and hangs
// up politely.
//
//   cw_test_bbs DOORDIR DOOR [DOOR ARGUMENTS...]
//
// The port it listens on is printed as "PORT n" on standard output.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes all of `text` to the caller.
void Say(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Reads and drops what the caller still sends until they hang up, a few seconds at most,
// so the connection closes without a reset that could lose what was sent last.
void HangUpPolitely(int fd) {
  shutdown(fd, SHUT_WR);
  pollfd p{fd, POLLIN, 0};
  char buf[512];
  while (poll(&p, 1, 3000) > 0 && read(fd, buf, sizeof buf) > 0) {
  }
  close(fd);
}

}  // namespace

// Serves one caller; exits 0 when the door ran, 2 on a usage or network failure.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: cw_test_bbs DOORDIR DOOR [DOOR ARGUMENTS...]\n", stderr);
    return 2;
  }
  const std::string doorDir = argv[1];
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("cw_test_bbs: listen");
    return 2;
  }
  std::printf("PORT %d\n", ntohs(addr.sin_port));
  std::fflush(stdout);

  const int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (caller < 0) {
    std::perror("cw_test_bbs: accept");
    return 2;
  }
  Say(caller, "Welcome to The Court BBS.\r\n");

  // DOOR32.SYS: telnet, the handle, speed, BBS, user number, name, alias, security level,
  // minutes, ANSI, node.
  const std::vector<std::string> lines = {"2",      std::to_string(caller),
                                          "115200", "The Court BBS",
                                          "7",      "Ann Lee",
                                          "Annie",  "20",
                                          "60",     "1",
                                          "1"};
  {
    std::ofstream drop(doorDir + "/DOOR32.SYS", std::ios::binary);
    for (const std::string& l : lines) drop << l << "\r\n";
  }

  const pid_t door = fork();
  if (door == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    fcntl(caller, F_SETFD, 0);  // the connection is handed down
    if (chdir(doorDir.c_str()) != 0) _exit(125);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  if (door > 0) waitpid(door, &status, 0);
  Say(caller, "\r\nBack at The Court BBS.\r\n");
  HangUpPolitely(caller);
  return door > 0 ? 0 : 2;
}
