// The caller's connection: the operations the door library uses on the serial line,
// behind one interface with a backend per kind of line.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace serial {

class Connection {
 public:
  virtual ~Connection() = default;
  // True once the caller has hung up (carrier gone, end of input, failed write).
  virtual bool CarrierLost() = 0;
  // True when at least one received byte can be read without waiting.
  virtual bool CharsWaiting() = 0;
  // Next received byte (0-255), or -1 when none is waiting. Never blocks.
  virtual int ReadByte() = 0;
  // Takes every byte for sending, in order, and sends what the line takes at once; never
  // waits. The rest is pending until Flush (the door's wait watches PollOutFd for room). A
  // dead line drops them (carrier lost).
  virtual void Send(std::string_view bytes) = 0;
  // Discards received bytes not yet read.
  virtual void Purge() = 0;
  // Puts the line back as it was before opening; the connection stays up for the BBS.
  virtual void Close() = 0;
  // Descriptor to poll for received bytes, or -1 (in-memory lines, a line found dead).
  virtual int PollFd() const { return -1; }
  // Descriptor to poll for room to send while output is pending, or -1 (nothing pending).
  virtual int PollOutFd() const { return -1; }
  // Bytes taken by Send that have not left the door yet.
  virtual size_t Pending() const { return 0; }
  // Sends what the line takes of the pending output now, without waiting.
  virtual void Flush() {}
  // At a normal end: waits, at most `seconds`, until the output has left the machine (the
  // kernel's output-queue count where it gives one, a short pause on a pseudo-terminal).
  // Does nothing on a dead line.
  virtual void Drain(double seconds) { (void)seconds; }
};

// Seconds on a clock that only moves forward: the seam through which a line measures how
// long its output has been stuck. Empty: CLOCK_MONOTONIC.
using MonotonicClock = std::function<double()>;

// A line without a carrier signal (pseudo-terminal, pipe, socket) that takes no byte of
// pending output for this long counts as hung up.
inline constexpr double kStallSeconds = 60;

// How a line is opened.
struct LineOptions {
  bool raw = false;      // an inherited socket is a plain byte stream, no TELNET (the RAW word)
  MonotonicClock clock;  // measures stalled output; empty: CLOCK_MONOTONIC
};

// The door's standard input/output, handed over by the BBS (node port 0000).
// A terminal on fd 0 is put in raw mode; both descriptors are made non-blocking; the
// terminal settings and the file status flags are put back exactly at Close().
std::unique_ptr<Connection> OpenStdio(int inFd = 0, int outFd = 1, const LineOptions& options = {});

// A socket inherited from the BBS (DOOR32.SYS comm type 2): TELNET through libtelnet unless
// `options.raw`. Not closed by the door; its file status flags are put back at Close().
// Throws RunError 57 when `fd` is not an open socket.
std::unique_ptr<Connection> OpenInheritedSocket(int fd, const LineOptions& options = {});

// A terminal inherited from the BBS (DOOR32.SYS comm type 1), set up as a serial device is,
// without opening one; settings and flags put back exactly at Close(). Throws RunError 57
// when `fd` is not an open terminal.
std::unique_ptr<Connection> OpenInheritedTty(int fd, const LineOptions& options = {});

// The caller's line speaking UTF-8: what the door sends (code page 437) goes out as UTF-8,
// bytes 7, 8, 10, 13 and 27 and ASCII unchanged; the caller's UTF-8 comes back as code
// page 437 where the character has a form there, anything else dropped.
std::unique_ptr<Connection> WithUtf8(std::unique_ptr<Connection> line);

// A serial device (COM1-COM4 map to /dev/ttyS0-3 or $CRTWALLS_COM1..4), termios raw,
// speed kept, RTS/CTS and XON/XOFF, carrier from DCD. Throws RunError 57 when it cannot
// be opened.
std::unique_ptr<Connection> OpenSerialDevice(const std::string& device);

// The device path for COM port `port` (1-4, or 0x3F8/0x2F8/0x3E8/0x2E8), or "" when the
// port has no device.
std::string ComDevicePath(int port);

// The driver's answer when a port opened through FOSSIL addressing is ready.
constexpr int kFossilReady = 0x1954;

// Opens the caller's line for a node's `port` (the node record's Port as a number).
// Without `fossil`: port 0 is standard input/output, ports 1-4 and the four standard
// addresses the serial devices; any other port, or a device that cannot be opened, throws
// RunError 57, and `status` is left alone. With `fossil`: the driver's port is port - 1, so
// port n is COM(n); `status` becomes kFossilReady when the device opened, else the errno
// of the failure (ENODEV for a port without a device) with nullptr returned, never a throw.
std::unique_ptr<Connection> OpenForNode(int port, bool fossil, int& status);

// An in-memory line for tests: the test feeds the caller's bytes and reads what was sent.
class LoopbackConnection : public Connection {
 public:
  bool CarrierLost() override { return dropped_; }
  bool CharsWaiting() override { return !incoming_.empty(); }
  int ReadByte() override;
  void Send(std::string_view bytes) override;
  void Purge() override { incoming_.clear(); }
  void Close() override { closed_ = true; }

  // The caller types these bytes.
  void Type(std::string_view bytes) {
    incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
  }
  // The caller hangs up (or the carrier returns).
  void DropCarrier(bool dropped = true) { dropped_ = dropped; }
  // Everything sent so far, and takes it away.
  std::string TakeSent();
  const std::string& sent() const { return sent_; }
  bool closed() const { return closed_; }

 private:
  std::deque<char> incoming_;
  std::string sent_;
  bool dropped_ = false;
  bool closed_ = false;
};

}  // namespace serial
