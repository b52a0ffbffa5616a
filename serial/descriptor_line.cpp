// The caller's line over file descriptors: standard input/output handed over by the BBS,
// or a serial device. Both are non-blocking on the read side (poll first), send every byte
// and notice a hang-up by end of input, a failed read or write, or a dropped DCD line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/errors.h"
#include "serial/connection.h"

namespace serial {

namespace {

// A send that makes no progress for this long finds the line dead.
constexpr int kSendStallMillis = 30000;
// Bytes read in one go, and the most held unread before reading stops.
constexpr size_t kReadChunk = 256;
constexpr size_t kBufferLimit = 4096;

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

// A connection over an input and an output descriptor (the same one for a device).
class DescriptorLine : public Connection {
 public:
  // `saved`: terminal settings to put back at Close; `owned`: the descriptor is closed at
  // Close; `modemLines`: the carrier is read from the DCD line.
  DescriptorLine(int inFd, int outFd, std::optional<termios> saved, bool owned, bool modemLines)
      : inFd_(inFd), outFd_(outFd), saved_(saved), owned_(owned), modemLines_(modemLines) {}
  ~DescriptorLine() override { Close(); }

  bool CarrierLost() override;
  bool CharsWaiting() override;
  int ReadByte() override;
  void Send(std::string_view bytes) override;
  void Purge() override;
  void Close() override;
  // A dead line has nothing more to wait for: its descriptor would only wake the poll.
  int PollFd() const override { return (closed_ || lost_) ? -1 : inFd_; }

 private:
  // Reads what has arrived without waiting; notes the end of input or a hang-up.
  void Fill();
  // True when the modem's DCD line is off.
  bool DcdDown();
  // Waits (bounded) until the output can take more bytes; false when the line is dead.
  bool WaitWritable();

  int inFd_;
  int outFd_;
  std::optional<termios> saved_;
  bool owned_;
  bool modemLines_;
  bool lost_ = false;
  bool closed_ = false;
  std::string buffer_;  // received, not yet read
  size_t next_ = 0;     // first unread byte of buffer_
};

void DescriptorLine::Fill() {
  if (closed_ || lost_) return;
  pollfd p{inFd_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0 || p.revents == 0) return;
  if (p.revents & POLLNVAL) {
    lost_ = true;
    return;
  }
  if (next_ == buffer_.size()) {
    buffer_.clear();
    next_ = 0;
  }
  if (buffer_.size() - next_ >= kBufferLimit) {
    // Full: a hang-up with nothing more to read is still seen.
    if ((p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN)) lost_ = true;
    return;
  }
  // Ready (data, end of input or an error): this read returns at once.
  char chunk[kReadChunk];
  const ssize_t n = read(inFd_, chunk, sizeof chunk);
  if (n > 0) {
    buffer_.append(chunk, static_cast<size_t>(n));
  } else if (n == 0) {
    lost_ = true;  // end of input: the caller is gone
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    lost_ = true;  // EIO after a hang-up, or a broken descriptor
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
  if (!lost_ && modemLines_ && DcdDown()) lost_ = true;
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

bool DescriptorLine::WaitWritable() {
  pollfd p{outFd_, POLLOUT, 0};
  for (;;) {
    const int ready = poll(&p, 1, kSendStallMillis);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;  // stalled for good, or poll failed
    return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
  }
}

void DescriptorLine::Send(std::string_view bytes) {
  size_t done = 0;
  while (!lost_ && !closed_ && done < bytes.size()) {
    const ssize_t n = write(outFd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitWritable()) lost_ = true;
    } else {
      lost_ = true;  // EPIPE, EIO after a hang-up: the rest goes nowhere
    }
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
  if (saved_) tcsetattr(inFd_, TCSANOW, &*saved_);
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
  termios line = saved;
  MakeRaw(line);  // the speed stays as the BBS set it
  line.c_iflag |= IXON | IXOFF;
  line.c_cflag |= CRTSCTS | CREAD;
  line.c_cflag &= ~(CLOCAL | HUPCL);  // watch the carrier; closing leaves the line up
  if (tcsetattr(fd, TCSANOW, &line) != 0) {
    err = errno;
    close(fd);
    return nullptr;
  }
  err = 0;
  return std::make_unique<DescriptorLine>(fd, fd, saved, /*owned=*/true, /*modemLines=*/true);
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

std::unique_ptr<Connection> OpenStdio(int inFd, int outFd) {
  // A caller who hangs up must end the run through the carrier check, not kill the program.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  std::optional<termios> saved;
  termios t{};
  if (isatty(inFd) && tcgetattr(inFd, &t) == 0) {
    saved = t;
    MakeRaw(t);
    tcsetattr(inFd, TCSANOW, &t);
  }
  return std::make_unique<DescriptorLine>(inFd, outFd, saved, /*owned=*/false,
                                          /*modemLines=*/false);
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
