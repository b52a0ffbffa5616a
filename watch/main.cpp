// cw_watch: the sysop's view of the nodes. With no argument it lists the live runs of the
// data directory it runs in ("--json" for scripts); "cw_watch N" shows node N's console on
// the sysop's terminal and sends the sysop's keys to it, until Ctrl-] or the run's end.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/local_terminal.h"
#include "platform/watch_protocol.h"
#include "watch/listing.h"

namespace {

namespace watch = platform::watch;

// Process exit statuses.
constexpr int kDone = 0, kFailed = 1;
// Longest wait for a run to answer the hello.
constexpr int kReplyMillis = 5000;

const char* const kHelp =
    "Usage: cw_watch [--json]   list the live runs of this data directory\n"
    "       cw_watch N          watch node N's console and type as the sysop\n"
    "While watching, Ctrl-] detaches and leaves the caller playing.\n";

// One line on standard error and the failing status.
int Fail(const std::string& text) {
  std::fprintf(stderr, "cw_watch: %s\n", text.c_str());
  return kFailed;
}

// Sends all of `bytes`, waiting for room (the run reads its viewers often).
bool SendAll(int fd, const std::string& bytes) {
  // Loops over partial sends. MSG_NOSIGNAL turns a closed peer into an error return instead of
  // SIGPIPE. EINTR is retried, and zero or any other error gives false.
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads the run's reply line to the hello; what came after it stays in `rest`.
std::string ReadReply(int fd, std::string& rest) {
  // Reads until a newline or kMaxLine bytes, waiting up to five seconds for each read. A timeout,
  // error or close gives "".
  std::string got;
  while (got.find('\n') == std::string::npos && got.size() < watch::kMaxLine) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kReplyMillis) <= 0) return "";
    char buf[512];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return "";
    got.append(buf, static_cast<size_t>(n));
  }
  const size_t nl = got.find('\n');
  // A line that reaches kMaxLine without a newline is refused.
  if (nl == std::string::npos) return "";
  // Bytes after the newline may already be frame data, so they are kept for the frame reader.
  rest = got.substr(nl + 1);
  return got.substr(0, nl + 1);
}

// Shows node `node`'s console and passes the sysop's keys until detach or the run's end.
int Attach(int node) {
  const std::string where = "node " + std::to_string(node);
  // The socket's place comes from the current directory, so the viewer must run in the run's data
  // directory.
  const watch::SocketPlace place = watch::PlaceFor(std::filesystem::current_path().string());
  const std::string name = watch::SocketName(node, place.tag);
  const int fd = watch::Connect(place.dir, name);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return Fail(where + ": permission refused");
    // ECONNREFUSED means the socket file exists but nothing listens on it.
    if (errno == ECONNREFUSED) return Fail(where + ": no live run (its socket is stale)");
    return Fail(where + ": no live run");
  }
  std::string rest;
  if (!SendAll(fd, std::string(watch::kViewHello))) {
    close(fd);
    return Fail(where + ": the run closed the connection");
  }
  const std::string reply = ReadReply(fd, rest);
  switch (watchview::ParseReply(reply)) {
    case watchview::Reply::kOk:
      break;
    case watchview::Reply::kBusy:
      close(fd);
      return Fail(where + ": too many viewers are attached already");
    case watchview::Reply::kDenied:
      close(fd);
      return Fail(where + ": permission refused");
    // Covers kBad and kUnknown.
    default:
      close(fd);
      return Fail(where + ": the run did not answer as a Court Walls run");
  }

  // The terminal is opened only after the handshake, so each earlier failure prints on the plain
  // shell screen.
  std::unique_ptr<platform::LocalTerminal> terminal =
      platform::OpenCursesTerminal(std::string(watchview::kDetachHelp) + ", " + where);
  if (!terminal) {
    close(fd);
    return Fail(where + ": watching needs a terminal on standard input");
  }
  platform::Console console;
  watch::Screen screen;
  watch::FrameReader reader;
  bool ended = false, garbled = false;
  // FrameReader updates screen and counts bells. A false return marks the stream unreadable, which
  // ends the loop, and the console is not touched.
  auto take = [&](std::string_view bytes) {
    unsigned bells = 0;
    if (!reader.Feed(bytes, screen, bells)) {
      garbled = true;
      return;
    }
    watchview::ShowOn(screen, bells, console);
  };
  take(rest);
  terminal->Present(console);
  while (!ended && !garbled) {
    // The socket goes first so p[0] is always it; the terminal adds its own descriptors to read
    // and to write.
    std::vector<int> fds{fd};
    std::vector<int> out;
    terminal->PollFds(fds, out);
    std::vector<pollfd> p;
    for (const int f : fds) p.push_back({f, POLLIN, 0});
    for (const int f : out) p.push_back({f, POLLOUT, 0});
    // The one-second timeout keeps Serve and key reads running with no traffic. The result is not
    // checked; revents is read instead.
    poll(p.data(), p.size(), 1000);
    terminal->Serve();
    if (p[0].revents != 0) {
      char buf[16384];
      // MSG_DONTWAIT keeps a wakeup without data from blocking. Zero bytes means the run closed;
      // EAGAIN and EINTR wait for the next pass.
      const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        ended = true;
      } else if (n > 0) {
        take(std::string_view(buf, static_cast<size_t>(n)));
      }
    }
    bool detach = false;
    // Drains every pending key in this pass. The detach key stops the draining, and keys after it
    // are not sent.
    for (std::string key = terminal->ReadKey(); !key.empty(); key = terminal->ReadKey()) {
      if (key.size() == 1 && key[0] == watchview::kDetachKey) {
        detach = true;
        break;
      }
      if (!SendAll(fd, watchview::KeyBytes(key))) ended = true;
    }
    // Drawn after both the frame bytes and the keys of this pass are handled.
    terminal->Present(console);
    if (detach) {
      // The terminal is released before printf, so the message follows the console rather than
      // landing inside it.
      terminal.reset();
      close(fd);
      std::printf("cw_watch: detached from %s; the caller plays on.\n", where.c_str());
      return kDone;
    }
  }
  terminal.reset();
  close(fd);
  // An unreadable stream is reported even if the run also ended.
  if (garbled) return Fail(where + ": the run sent what a viewer cannot read");
  std::printf("cw_watch: the run on %s has ended.\n", where.c_str());
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Help applies only as the sole argument.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kHelp, stdout);
    return kDone;
  }
  // No argument prints the table; "--json" alone prints JSON.
  if (args.empty() || (args.size() == 1 && args[0] == "--json")) {
    const std::vector<watch::NodeStatus> nodes =
        watch::LiveNodes(std::filesystem::current_path().string());
    const std::string text = args.empty() ? watchview::Table(nodes) : watchview::Json(nodes);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The fflush result decides the status, so a failed write to standard output reports failure.
    return std::fflush(stdout) == 0 ? kDone : kFailed;
  }
  if (args.size() == 1) {
    // For example, "12" attaches to node 12, while "0", "10000" or "x" fail.
    if (const std::optional<int> node = watchview::NodeArgument(args[0])) return Attach(*node);
    return Fail("node " + args[0] + ": no such node (a node is a number from 1 to 9999)");
  }
  // Reached with two or more arguments.
  return Fail("unknown command line; cw_watch --help tells the usage");
}
