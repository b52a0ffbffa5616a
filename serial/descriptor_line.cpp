// The caller's line over file descriptors: standard input/output handed over by the BBS,
// a serial device, or a terminal or socket inherited from the BBS. Reads and writes never
// block: output the line cannot take yet stays pending for the door's wait. A hang-up shows
// as end of input, a failed read or write, a dropped DCD line, or (on a line without a
// carrier signal) pending output that takes no byte for a minute.
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/errors.h"
#include "serial/connection.h"
#include "serial/line_codecs.h"

namespace serial {

namespace {

// Bytes read in one go, and the most held unread before reading stops.
constexpr size_t kReadChunk = 256;
constexpr size_t kBufferLimit = 4096;
// Pending output beyond this is a line that takes nothing: it counts as hung up.
constexpr size_t kPendingLimit = 4 * 1024 * 1024;
// The pause that lets a pseudo-terminal's reader take the last bytes, and the step between
// looks at a kernel output queue while it empties.
constexpr double kPtyPause = 0.3;
constexpr int kQueueLookMillis = 10;
// Pseudo-terminal slaves (/dev/pts/N) have these device majors.
constexpr unsigned kPtySlaveFirstMajor = 136;
constexpr unsigned kPtySlaveLastMajor = 143;

// Sets the terminal fields of a raw byte channel: no echo, no line editing, no signals, no
// translation either way, 8 data bits, a read returns as soon as one byte is there.
void MakeRaw(termios& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// The settings of a serial line the door talks over: raw, both kinds of flow control, the
// carrier watched, and no hang-up when the door lets go of it. The speed stays.
termios SerialSettings(termios t) {
  MakeRaw(t);
  t.c_iflag |= IXON | IXOFF;
  t.c_cflag |= CRTSCTS | CREAD;
  t.c_cflag &= ~(CLOCAL | HUPCL);
  return t;
}

// A caller who hangs up must end the run through the carrier check, not kill the program.
void IgnoreSigpipe() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

// Seconds on CLOCK_MONOTONIC.
double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Milliseconds for poll from seconds, rounded up so a short wait still waits.
int Millis(double seconds) {
  if (seconds <= 0) return 0;
  return static_cast<int>(std::ceil(seconds * 1000));
}

// Where the bytes a descriptor has taken wait inside the kernel, for the drain at the end.
enum class OutputQueue { kNone, kTty, kPty, kSocket };

// The kind of output queue behind `fd`.
OutputQueue QueueOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return OutputQueue::kNone;
  if (S_ISSOCK(st.st_mode)) return OutputQueue::kSocket;
  if (S_ISCHR(st.st_mode) && isatty(fd)) {
    const unsigned m = major(st.st_rdev);
    return (m >= kPtySlaveFirstMajor && m <= kPtySlaveLastMajor) ? OutputQueue::kPty
                                                                 : OutputQueue::kTty;
  }
  return OutputQueue::kNone;  // a pipe or a file: what it took stays there for the reader
}

// A connection over an input and an output descriptor (the same one for a device).
class DescriptorLine : public Connection {
 public:
  // `saved`: terminal settings of the input to put back at Close; `owned`: the descriptor is
  // the door's own and closed at Close; `modemLines`: the carrier is read from the DCD line.
  DescriptorLine(int inFd, int outFd, std::optional<termios> saved, bool owned, bool modemLines,
                 MonotonicClock clock)
      : inFd_(inFd),
        outFd_(outFd),
        saved_(saved),
        owned_(owned),
        modemLines_(modemLines),
        clock_(clock ? std::move(clock) : MonotonicClock(MonotonicSeconds)),
        queue_(QueueOf(outFd)) {}
  ~DescriptorLine() override { Close(); }

  // Makes both descriptors non-blocking, noting their file status flags for Close first
  // (both before either changes: they may share one open file).
  void MakeNonBlocking();

  bool CarrierLost() override;
  bool CharsWaiting() override;
  int ReadByte() override;
  void Send(std::string_view bytes) override;
  void Purge() override;
  void Close() override;
  // A dead line has nothing more to wait for: its descriptor would only wake the poll.
  int PollFd() const override { return (closed_ || lost_) ? -1 : inFd_; }
  int PollOutFd() const override { return (closed_ || lost_ || Pending() == 0) ? -1 : outFd_; }
  size_t Pending() const override { return out_.size() - sent_; }
  void Flush() override;
  void Drain(double seconds) override;

 private:
  // Reads what has arrived without waiting; notes the end of input or a hang-up.
  void Fill();
  // True when the modem's DCD line is off.
  bool DcdDown();
  // The line is gone: pending output is dropped.
  void Lose();
  // Bytes the kernel still holds for sending, or 0 where it does not tell.
  int KernelQueued() const;

  int inFd_;
  int outFd_;
  std::optional<termios> saved_;
  bool owned_;
  bool modemLines_;
  MonotonicClock clock_;
  OutputQueue queue_;
  struct SavedFlags {
    int fd;
    int flags;
  };
  std::vector<SavedFlags> flags_;  // file status flags to put back
  bool lost_ = false;
  bool closed_ = false;
  std::string buffer_;  // received, not yet read
  size_t next_ = 0;     // first unread byte of buffer_
  std::string out_;     // taken by Send, from sent_ on not yet written
  size_t sent_ = 0;
  double lastProgress_ = 0;  // when the pending output last moved (or began)
};

void DescriptorLine::MakeNonBlocking() {
  for (const int fd : {inFd_, outFd_}) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) flags_.push_back({fd, flags});
  }
  for (const SavedFlags& f : flags_) fcntl(f.fd, F_SETFL, f.flags | O_NONBLOCK);
}

void DescriptorLine::Lose() {
  lost_ = true;
  out_.clear();
  sent_ = 0;
}

void DescriptorLine::Fill() {
  if (closed_ || lost_) return;
  pollfd p{inFd_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0 || p.revents == 0) return;
  if (p.revents & POLLNVAL) {
    Lose();
    return;
  }
  if (next_ == buffer_.size()) {
    buffer_.clear();
    next_ = 0;
  }
  if (buffer_.size() - next_ >= kBufferLimit) {
    // Full: a hang-up with nothing more to read is still seen.
    if ((p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN)) Lose();
    return;
  }
  // Ready (data, end of input or an error): this read returns at once.
  char chunk[kReadChunk];
  const ssize_t n = read(inFd_, chunk, sizeof chunk);
  if (n > 0) {
    buffer_.append(chunk, static_cast<size_t>(n));
  } else if (n == 0) {
    Lose();  // end of input: the caller is gone
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    Lose();  // EIO after a hang-up, a reset connection, or a broken descriptor
  }
}

bool DescriptorLine::DcdDown() {
  int bits = 0;
  if (ioctl(inFd_, TIOCMGET, &bits) == 0) return (bits & TIOCM_CAR) == 0;
  if (errno == ENOTTY || errno == EINVAL) {
    modemLines_ = false;  // no modem lines here (a pseudo-terminal): hang-ups tell instead
    return false;
  }
  return true;
}

bool DescriptorLine::CarrierLost() {
  if (closed_) return true;
  Fill();
  Flush();
  if (!lost_ && modemLines_ && DcdDown()) Lose();
  // With DCD up a stalled serial line is flow control; elsewhere it is a caller who is gone.
  if (!lost_ && !modemLines_ && Pending() > 0 && clock_() - lastProgress_ >= kStallSeconds) {
    Lose();
  }
  return lost_;
}

bool DescriptorLine::CharsWaiting() {
  if (next_ == buffer_.size()) Fill();
  return next_ < buffer_.size();
}

int DescriptorLine::ReadByte() {
  if (next_ == buffer_.size()) Fill();
  if (next_ == buffer_.size()) return -1;
  return static_cast<unsigned char>(buffer_[next_++]);
}

void DescriptorLine::Send(std::string_view bytes) {
  if (lost_ || closed_ || bytes.empty()) return;
  if (Pending() == 0) lastProgress_ = clock_();  // a stall is counted from here
  out_.append(bytes);
  if (Pending() > kPendingLimit) {
    Lose();
    return;
  }
  Flush();
}

void DescriptorLine::Flush() {
  while (!lost_ && !closed_ && Pending() > 0) {
    const ssize_t n = write(outFd_, out_.data() + sent_, Pending());
    if (n > 0) {
      sent_ += static_cast<size_t>(n);
      lastProgress_ = clock_();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;  // the rest waits for room
    } else {
      Lose();  // EPIPE, a reset, EIO after a hang-up: the rest goes nowhere
    }
  }
  if (sent_ == out_.size()) {
    out_.clear();
    sent_ = 0;
  } else if (sent_ >= kBufferLimit * 16) {
    out_.erase(0, sent_);  // keeps the held text from growing with what has left
    sent_ = 0;
  }
}

int DescriptorLine::KernelQueued() const {
  int queued = 0;
  switch (queue_) {
    case OutputQueue::kTty:
      if (ioctl(outFd_, TIOCOUTQ, &queued) != 0) return 0;
      return queued;
    case OutputQueue::kSocket:
      if (ioctl(outFd_, SIOCOUTQ, &queued) != 0) return 0;
      return queued;
    default:
      return 0;
  }
}

void DescriptorLine::Drain(double seconds) {
  const double deadline = clock_() + seconds;
  // The door's own pending bytes first, as the line takes them.
  while (!lost_ && !closed_ && Pending() > 0) {
    const double left = deadline - clock_();
    if (left <= 0) return;
    pollfd p{outFd_, POLLOUT, 0};
    if (poll(&p, 1, Millis(left)) < 0 && errno != EINTR) return;
    Flush();
  }
  if (lost_ || closed_) return;
  if (queue_ == OutputQueue::kPty) {
    // The kernel tells nothing here: a short pause lets the reader take the last bytes.
    poll(nullptr, 0, Millis(std::min(kPtyPause, deadline - clock_())));
    return;
  }
  while (KernelQueued() > 0 && clock_() < deadline) {
    poll(nullptr, 0, std::min(kQueueLookMillis, Millis(deadline - clock_())));
  }
}

void DescriptorLine::Purge() {
  buffer_.clear();
  next_ = 0;
  if (closed_ || lost_) return;
  if (isatty(inFd_)) {
    tcflush(inFd_, TCIFLUSH);
    return;
  }
  // A pipe or socket: drop what is there now, a bounded amount so a flood cannot hold us.
  for (size_t dropped = 0; dropped < 16 * kBufferLimit && !lost_;) {
    Fill();
    if (buffer_.empty()) break;
    dropped += buffer_.size();
    buffer_.clear();
    next_ = 0;
  }
}

void DescriptorLine::Close() {
  if (closed_) return;
  closed_ = true;
  out_.clear();  // what has not left by now is dropped
  sent_ = 0;
  // A lost line's output held by the driver (XOFF, a low CTS) goes nowhere: dropped, so
  // neither the close nor the BBS after the door waits for it to drain.
  if (lost_ && isatty(outFd_)) tcflush(outFd_, TCOFLUSH);
  if (saved_) {
    termios back = *saved_;
    // A descriptor the door closes must not hang up the caller on the way back to the BBS.
    if (owned_) back.c_cflag &= ~HUPCL;
    tcsetattr(inFd_, TCSANOW, &back);
  }
  for (auto f = flags_.rbegin(); f != flags_.rend(); ++f) fcntl(f->fd, F_SETFL, f->flags);
  if (owned_) close(inFd_);
}

// Opens and sets up a serial device; nullptr with `err` set to the errno of the failure.
std::unique_ptr<Connection> TryOpenDevice(const std::string& device, int& err) {
  if (device.empty()) {
    err = ENODEV;
    return nullptr;
  }
  // Non-blocking: the open does not wait for the carrier, and reads and writes never hang.
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    err = errno;
    close(fd);
    return nullptr;
  }
  const termios line = SerialSettings(saved);
  if (tcsetattr(fd, TCSANOW, &line) != 0) {
    err = errno;
    close(fd);
    return nullptr;
  }
  err = 0;
  IgnoreSigpipe();
  // Opened non-blocking already: nothing shared to note or put back.
  return std::make_unique<DescriptorLine>(fd, fd, saved, /*owned=*/true, /*modemLines=*/true,
                                          MonotonicClock());
}

// COM number 1-4 for a port number or standard address, 0 for none.
int ComNumber(int port) {
  switch (port) {
    case 1:
    case 0x3F8:
      return 1;
    case 2:
    case 0x2F8:
      return 2;
    case 3:
    case 0x3E8:
      return 3;
    case 4:
    case 0x2E8:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

std::unique_ptr<Connection> OpenStdio(int inFd, int outFd, const LineOptions& options) {
  IgnoreSigpipe();
  std::optional<termios> saved;
  termios t{};
  if (isatty(inFd) && tcgetattr(inFd, &t) == 0) {
    saved = t;
    MakeRaw(t);
    tcsetattr(inFd, TCSANOW, &t);
  }
  auto line = std::make_unique<DescriptorLine>(inFd, outFd, saved, /*owned=*/false,
                                               /*modemLines=*/false, options.clock);
  line->MakeNonBlocking();
  return line;
}

std::unique_ptr<Connection> OpenInheritedSocket(int fd, const LineOptions& options) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) {
    throw platform::RunError(
        platform::kDeviceIo,
        "Comm Port I/O Error: handle " + std::to_string(fd) + " is not an open socket");
  }
  IgnoreSigpipe();
  auto line = std::make_unique<DescriptorLine>(fd, fd, std::nullopt, /*owned=*/false,
                                               /*modemLines=*/false, options.clock);
  line->MakeNonBlocking();
  if (options.raw) return line;
  return WithTelnet(std::move(line));
}

std::unique_ptr<Connection> OpenInheritedTty(int fd, const LineOptions& options) {
  termios saved{};
  if (fd < 0 || !isatty(fd) || tcgetattr(fd, &saved) != 0) {
    throw platform::RunError(
        platform::kDeviceIo,
        "Comm Port I/O Error: handle " + std::to_string(fd) + " is not an open terminal");
  }
  const termios line = SerialSettings(saved);
  if (tcsetattr(fd, TCSANOW, &line) != 0) {
    throw platform::RunError(
        platform::kDeviceIo,
        "Comm Port I/O Error: handle " + std::to_string(fd) + ": " + std::strerror(errno));
  }
  IgnoreSigpipe();
  auto conn = std::make_unique<DescriptorLine>(fd, fd, saved, /*owned=*/false,
                                               /*modemLines=*/true, options.clock);
  conn->MakeNonBlocking();
  return conn;
}

std::unique_ptr<Connection> OpenSerialDevice(const std::string& device) {
  int err = 0;
  auto line = TryOpenDevice(device, err);
  if (!line) {
    throw platform::RunError(platform::kDeviceIo,
                             "Comm Port I/O Error: " + device + ": " + std::strerror(err));
  }
  return line;
}

std::string ComDevicePath(int port) {
  const int com = ComNumber(port);
  if (com == 0) return "";
  const std::string name = "CRTWALLS_COM" + std::to_string(com);
  if (const char* chosen = std::getenv(name.c_str()); chosen != nullptr && *chosen != '\0') {
    return chosen;
  }
  return "/dev/ttyS" + std::to_string(com - 1);
}

std::unique_ptr<Connection> OpenForNode(int port, bool fossil, int& status) {
  if (fossil) {
    // The driver's port is port - 1, and driver port k is COM(k + 1): ports 1-4 only.
    const std::string device = (port >= 1 && port <= 4) ? ComDevicePath(port) : "";
    int err = 0;
    auto line = TryOpenDevice(device, err);
    status = line ? kFossilReady : err;
    return line;
  }
  if (port == 0) return OpenStdio();
  const std::string device = ComDevicePath(port);
  if (device.empty()) {
    throw platform::RunError(platform::kDeviceIo, "Comm Port I/O Error: port " +
                                                      std::to_string(port) + " has no device");
  }
  return OpenSerialDevice(device);
}

}  // namespace serial
