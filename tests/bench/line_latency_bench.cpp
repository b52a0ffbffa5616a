// How long a caller's key takes over a TCP connection handed to the door: from the caller's
// write, through the door's wait, the line (TELNET, UTF-8) and the read, to the echo back
// at the caller; and the same with sysop viewers on the node's watch socket, one that never
// reads and one that sends noise.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/watch_terminal.h"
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

// A key and its answer with the console shown on the watch socket, as the door's one poll
// serves it: range(0) 0 no viewer, 1 a viewer that never reads and one that sends noise.
// Every answer changes a board's worth of colours, so the stuck viewer is soon cut off and
// comes back (a sysop's viewer reconnecting).
void BM_KeyRoundTripWatched(benchmark::State& state) {
  Loopback link;
  serial::LineOptions options;
  options.raw = true;
  std::unique_ptr<serial::Connection> line = serial::OpenInheritedSocket(link.door, options);
  char dirTemplate[] = "/tmp/cw-watch-bench-XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  platform::WatchOptions watchOptions;
  watchOptions.dir = dir;
  auto watch = std::make_unique<platform::WatchTerminal>(watchOptions);
  const std::string name = platform::watch::SocketName(1);
  const bool viewers = state.range(0) != 0;
  int stuck = -1, noisy = -1;
  std::mt19937 random(24);
  auto attach = [&] {
    if (!viewers) return;
    if (stuck < 0) {
      stuck = platform::watch::Connect(dir, name);
      (void)!send(stuck, platform::watch::kViewHello.data(), platform::watch::kViewHello.size(),
                  MSG_NOSIGNAL);
    }
    if (noisy < 0) noisy = platform::watch::Connect(dir, name);
    char noise[64];
    for (char& c : noise) c = static_cast<char>(random());
    if (send(noisy, noise, sizeof noise, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) {
      close(noisy);
      noisy = -1;
    }
  };
  platform::Console console;
  int turn = 0;
  for (auto _ : state) {
    attach();
    (void)!write(link.caller, "6", 1);
    // The door's wait: the line, the watch's listener and viewers, in one poll.
    for (;;) {
      std::vector<int> readFds{line->PollFd()}, writeFds;
      watch->PollFds(readFds, writeFds);
      std::vector<pollfd> fds;
      for (const int fd : readFds) fds.push_back({fd, POLLIN, 0});
      for (const int fd : writeFds) fds.push_back({fd, POLLOUT, 0});
      poll(fds.data(), fds.size(), 1000);
      watch->Serve();
      if (line->CharsWaiting()) break;
    }
    const int key = line->ReadByte();
    benchmark::DoNotOptimize(key);
    ++turn;
    console.Color(turn % 16, (turn / 16) % 8);
    console.Locate(1, 1);
    for (int r = 0; r < 20; ++r)
      console.Print(std::string(80, static_cast<char>('A' + turn % 26)), false);
    watch->Present(console);
    line->Send("\x1b[5;20H\xFE");
    WaitReadable(link.caller);
    Drain(link.caller);
    if (viewers && watch->viewers() == 0 && stuck >= 0) {
      close(stuck);  // cut off for falling behind: the sysop attaches again
      stuck = -1;
    }
  }
  if (stuck >= 0) close(stuck);
  if (noisy >= 0) close(noisy);
  watch.reset();
  line->Close();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_KeyRoundTripWatched)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("viewers")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
