// How long a caller's key takes over a TCP connection handed to the door: from the caller's
// write, through the door's wait, the line (TELNET, UTF-8) and the read, to the echo back
// at the caller.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "serial/connection.h"
#include "tests/support/loopback_listener.h"

namespace {

// A loopback TCP connection: the end the door inherits and the caller's end.
struct Loopback {
  Loopback() {
    sockaddr_in addr{};
    const int listener = cwtest::ListenOnLoopback(addr);
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      throw std::runtime_error("cannot connect");
    }
    door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    const int on = 1;  // keys are single bytes: no batching on either side
    setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(door, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~Loopback() {
    close(caller);
    close(door);
  }
  int caller = -1;
  int door = -1;
};

// Waits for `fd` to be readable.
void WaitReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  poll(&p, 1, 1000);
}

// Reads what is there from the caller's end.
void Drain(int fd) {
  char buf[256];
  while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}

// One key typed and echoed per iteration; range(0): 1 TELNET, range(1): 1 UTF-8.
void BM_KeyRoundTrip(benchmark::State& state) {
  Loopback link;
  serial::LineOptions options;
  options.raw = state.range(0) == 0;
  std::unique_ptr<serial::Connection> line = serial::OpenInheritedSocket(link.door, options);
  if (state.range(1) != 0) line = serial::WithUtf8(std::move(line));
  Drain(link.caller);  // the TELNET offers
  for (auto _ : state) {
    (void)!write(link.caller, "6", 1);
    WaitReadable(line->PollFd());
    while (!line->CharsWaiting()) WaitReadable(line->PollFd());
    const int key = line->ReadByte();
    benchmark::DoNotOptimize(key);
    line->Send("\x1b[5;20H\xFE");  // the cursor moves: a short redraw goes back
    WaitReadable(link.caller);
    Drain(link.caller);
  }
  line->Close();
}
BENCHMARK(BM_KeyRoundTrip)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"telnet", "utf8"})
    ->Unit(benchmark::kMicrosecond);

// The UTF-8 form of a full board screen (80 x 24 cells of box drawing and text).
void BM_Utf8Screen(benchmark::State& state) {
  Loopback link;
  serial::LineOptions raw;
  raw.raw = true;
  auto line = serial::WithUtf8(serial::OpenInheritedSocket(link.door, raw));
  std::string screen;
  for (int i = 0; i < 80 * 24; ++i) screen += static_cast<char>(i % 3 == 0 ? 0xCD : 'a' + i % 26);
  for (auto _ : state) {
    line->Send(screen);
    Drain(link.caller);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(screen.size()));
  line->Close();
}
BENCHMARK(BM_Utf8Screen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
