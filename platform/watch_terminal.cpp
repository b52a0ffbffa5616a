#include "platform/watch_terminal.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

// Bytes read from one viewer per serve: a flood cannot hold the run.
constexpr size_t kReadPerServe = 4096;
// Keys held for the run at most.
constexpr size_t kMaxKeys = 256;

// The address of `name` in the directory open as `dirFd`; false when it does not fit.
bool AddressOf(int dirFd, const std::string& name, sockaddr_un& addr) {
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  const std::string path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Binds `fd` to `addr` with no access for anyone but the owner from the first moment.
int BindOwnerOnly(int fd, const sockaddr_un& addr) {
  const mode_t old = umask(077);
  const int rc = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  const int saved = errno;
  umask(old);
  errno = saved;
  return rc;
}

}  // namespace

WatchTerminal::WatchTerminal(WatchOptions options) : o_(std::move(options)) {
  if (!o_.peerAllowed) o_.peerAllowed = [](uid_t uid) { return uid == 0 || uid == geteuid(); };
  name_ = watch::SocketName(o_.node, o_.tag);
  since_ = static_cast<long long>(std::time(nullptr));
  Listen();
}

// Says how many garbage bytes were dropped since the last such line.
void WatchTerminal::LogGarbage() {
  Log("watch: dropped " + std::to_string(unloggedGarbage_) + " garbage bytes from viewers");
  unloggedGarbage_ = 0;
}

WatchTerminal::~WatchTerminal() {
  for (auto& v : viewers_) {
    if (v->fd >= 0) Drop(*v, "");
  }
  if (unloggedGarbage_ > 0) LogGarbage();
  if (listenFd_ < 0) return;
  close(listenFd_);
  // Only this run's socket goes: a file that another run made since stays.
  const int dirFd = open(o_.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  struct stat st {};
  if (fstatat(dirFd, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode) &&
      st.st_dev == dev_ && st.st_ino == ino_) {
    unlinkat(dirFd, name_.c_str(), 0);
  }
  close(dirFd);
}

// Makes the socket: a leftover of a killed run is replaced, a live run's is left alone.
void WatchTerminal::Listen() {
  const int dirFd = open(o_.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    Log("no watch socket: cannot open " + o_.dir + ": " + std::strerror(errno));
    return;
  }
  sockaddr_un addr{};
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0 || !AddressOf(dirFd, name_, addr)) {
    Log("no watch socket: " + name_ + " cannot be made here");
    if (fd >= 0) close(fd);
    close(dirFd);
    return;
  }
  int rc = BindOwnerOnly(fd, addr);
  if (rc != 0 && errno == EADDRINUSE) {
    struct stat st {};
    const bool isSocket =
        fstatat(dirFd, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode);
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool live =
        probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    const bool refused = !live && errno == ECONNREFUSED;
    if (probe >= 0) close(probe);
    if (live) {
      Log("no watch socket: another run on node " + std::to_string(o_.node) + " has " + name_);
    } else if (isSocket && refused && unlinkat(dirFd, name_.c_str(), 0) == 0) {
      rc = BindOwnerOnly(fd, addr);  // the socket of a run that was killed
    } else {
      Log("no watch socket: " + name_ + " is in the way");
    }
    if (live || rc != 0) {
      close(fd);
      close(dirFd);
      if (!live && rc != 0 && isSocket && refused) {
        Log(std::string("no watch socket: ") + std::strerror(errno));
      }
      return;
    }
  } else if (rc != 0) {
    Log("no watch socket: " + name_ + ": " + std::strerror(errno));
    close(fd);
    close(dirFd);
    return;
  }
  struct stat st {};
  if (listen(fd, 8) != 0 || fstatat(dirFd, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    Log("no watch socket: " + name_ + ": " + std::strerror(errno));
    close(fd);
    close(dirFd);
    return;
  }
  fchmodat(dirFd, name_.c_str(), 0600, 0);
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  listenFd_ = fd;
  close(dirFd);
}

size_t WatchTerminal::viewers() const {
  return static_cast<size_t>(
      std::count_if(viewers_.begin(), viewers_.end(), [](const auto& v) { return v->viewing; }));
}

void WatchTerminal::Log(const std::string& line) const {
  if (o_.log) o_.log(line);
}

std::string WatchTerminal::ReadKey() {
  if (keys_.empty()) Serve();
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void WatchTerminal::PollFds(std::vector<int>& readFds, std::vector<int>& writeFds) const {
  if (listenFd_ >= 0) readFds.push_back(listenFd_);
  for (const auto& v : viewers_) {
    if (!v->closing) readFds.push_back(v->fd);
    if (!v->out.empty()) writeFds.push_back(v->fd);
  }
}

void WatchTerminal::Serve() {
  Accept();
  for (auto& v : viewers_) {
    if (v->fd >= 0 && !v->closing) ReadFrom(*v);
    if (v->fd >= 0) Flush(*v);
  }
  std::erase_if(viewers_, [](const auto& v) { return v->fd < 0; });
}

// Takes every waiting connection whose peer may watch, up to the bound.
void WatchTerminal::Accept() {
  if (listenFd_ < 0) return;
  for (;;) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred cred{};
    socklen_t len = sizeof cred;
    const bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
    auto v = std::make_unique<Viewer>();
    v->fd = fd;
    if (!known || !o_.peerAllowed(cred.uid)) {
      Log("watch: refused a viewer of user " + (known ? std::to_string(cred.uid) : "unknown"));
      v->closing = true;
      Send(*v, std::string(watch::kReplyPrefix) + "DENIED\n");
    } else if (viewers_.size() >= o_.maxViewers) {
      Log("watch: refused a viewer, " + std::to_string(o_.maxViewers) + " already attached");
      v->closing = true;
      Send(*v, std::string(watch::kReplyPrefix) + "BUSY\n");
    }
    Flush(*v);
    if (v->fd >= 0) viewers_.push_back(std::move(v));
  }
}

// Reads what the viewer sent: its hello, then keys; anything else is counted and dropped.
void WatchTerminal::ReadFrom(Viewer& v) {
  char buf[kReadPerServe];
  const ssize_t n = recv(v.fd, buf, sizeof buf, MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    Drop(v, "");
    return;
  }
  if (n < 0) return;
  std::string_view bytes(buf, static_cast<size_t>(n));
  if (!v.viewing && !v.listing) {
    const size_t room = watch::kViewHello.size() - v.in.size();
    const size_t nl = bytes.substr(0, room).find('\n');
    const size_t take = nl == std::string_view::npos ? std::min(room, bytes.size()) : nl + 1;
    v.in.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (v.in.back() == '\n' || v.in.size() >= watch::kViewHello.size()) Hello(v);
    if (v.closing) {
      v.garbage += bytes.size();
      return;
    }
  }
  if (!v.viewing) {
    v.garbage += bytes.size();
    return;
  }
  // Keys come in pairs; an odd byte at the end is kept for the next read.
  v.in.append(bytes);
  size_t i = 0;
  while (i + 1 < v.in.size()) {
    const uint8_t kind = static_cast<uint8_t>(v.in[i]);
    const char key = v.in[i + 1];
    if ((kind == watch::kKeyPlain || kind == watch::kKeyExtended) && keys_.size() >= kMaxKeys) {
      v.garbage += 2;  // typed far ahead of the run: dropped
    } else if (kind == watch::kKeyPlain && key != '\0') {
      keys_.emplace_back(1, key);
    } else if (kind == watch::kKeyExtended && key != '\0') {
      keys_.push_back(ExtendedKey(key));
    } else {
      ++v.garbage;  // out of step: drop one byte and look again
      ++i;
      continue;
    }
    i += 2;
  }
  v.in.erase(0, i);
}

// Answers the viewer's hello line.
void WatchTerminal::Hello(Viewer& v) {
  const std::string hello = std::move(v.in);
  v.in.clear();
  if (hello == watch::kViewHello) {
    v.viewing = true;
    Send(v, std::string(watch::kReplyPrefix) + "OK " + std::to_string(o_.node) + "\n");
    if (haveScreen_) Send(v, watch::EncodeFrame(shown_, nullptr, 0));
    Log("watch: a viewer attached to node " + std::to_string(o_.node));
  } else if (hello == watch::kListHello) {
    v.listing = true;
    v.closing = true;
    watch::NodeStatus s;
    s.node = o_.node;
    if (o_.status) {
      const WatchStatus now = o_.status();
      s.name = now.name;
      s.minutesLeft = now.minutesLeft;
      s.activity = now.activity.empty() ? activity_ : now.activity;
    }
    s.since = since_;
    Send(v, watch::StatusLine(s));
  } else {
    v.garbage += hello.size();
    v.closing = true;
    Send(v, std::string(watch::kReplyPrefix) + "BAD\n");
  }
}

void WatchTerminal::Present(const Console& console) {
  if (o_.status) {
    const std::string activity = o_.status().activity;
    if (activity != activity_) {
      activity_ = activity;
      since_ = static_cast<long long>(std::time(nullptr));
    }
  }
  const watch::Screen now = watch::ScreenOf(console);
  const uint64_t bells = console.bells();
  if (!haveScreen_) bellsSent_ = bells;  // bells before the first look are not rung again
  const bool same = haveScreen_ && bells == bellsSent_ && now.row == shown_.row &&
                    now.col == shown_.col && now.cursorVisible == shown_.cursorVisible &&
                    now.cursorBlock == shown_.cursorBlock &&
                    std::memcmp(now.cells, shown_.cells, sizeof now.cells) == 0;
  if (same) return;
  const std::string frame = watch::EncodeFrame(now, haveScreen_ ? &shown_ : nullptr,
                                               static_cast<unsigned>(bells - bellsSent_));
  shown_ = now;
  haveScreen_ = true;
  bellsSent_ = bells;
  for (auto& v : viewers_) {
    if (v->viewing && !v->closing) Send(*v, frame);
  }
  for (auto& v : viewers_) {
    if (v->fd >= 0) Flush(*v);
  }
  std::erase_if(viewers_, [](const auto& v) { return v->fd < 0; });
}

// Queues bytes for the viewer; one that fell too far behind is cut off.
void WatchTerminal::Send(Viewer& v, const std::string& bytes) {
  if (v.out.size() + bytes.size() > o_.maxBacklog) {
    Drop(v, "watch: a viewer fell " + std::to_string(v.out.size()) +
                " bytes behind and was disconnected");
    return;
  }
  v.out += bytes;
}

// Sends what the viewer takes now, without waiting.
void WatchTerminal::Flush(Viewer& v) {
  while (!v.out.empty()) {
    const ssize_t n = send(v.fd, v.out.data(), v.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      v.out.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    Drop(v, "");
    return;
  }
  if (v.closing) Drop(v, "");
}

// Closes the viewer's connection; the log hears why, and of any garbage it sent.
void WatchTerminal::Drop(Viewer& v, const std::string& why) {
  if (v.fd < 0) return;
  close(v.fd);
  v.fd = -1;
  v.out.clear();
  garbage_ += v.garbage;
  unloggedGarbage_ += v.garbage;
  if (!why.empty()) Log(why);
  // A flood of bad connections costs a line a minute at most, not a line each.
  const auto now = std::chrono::steady_clock::now();
  if (unloggedGarbage_ > 0 && now >= nextGarbageLog_) {
    LogGarbage();
    nextGarbageLog_ = now + std::chrono::minutes(1);
  }
  if (v.viewing) Log("watch: a viewer left node " + std::to_string(o_.node));
}

}  // namespace platform
