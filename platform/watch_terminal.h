// A caller's run offers its console on a Unix stream socket: sysop viewers (cw_watch) attach,
// see the console as it changes and send local keys. The run never waits for a viewer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/local_terminal.h"
#include "platform/watch_protocol.h"

namespace platform {

// What the run tells a listing about itself.
struct WatchStatus {
  std::string name;
  int minutesLeft = 0;
  std::string activity;
};

// How a watch socket is opened and who may use it.
struct WatchOptions {
  std::string dir = ".";  // where the socket is made
  std::string tag;        // the data directory's tag in a shared watch directory
  int node = 1;
  size_t maxBacklog = 1 << 20;  // bytes a viewer may fall behind before it is cut off
  size_t maxViewers = 8;
  // Whether a peer's user may attach (default: this user or root).
  std::function<bool(uid_t)> peerAllowed;
  // One line for the run's log.
  std::function<void(const std::string&)> log;
  // The run's status for a listing.
  std::function<WatchStatus()> status;
};

class WatchTerminal final : public LocalTerminal {
 public:
  // Makes the socket; a socket that cannot be made leaves the terminal without one (logged).
  explicit WatchTerminal(WatchOptions options);
  // Closes every viewer and removes the socket (when it is still this run's).
  ~WatchTerminal() override;
  WatchTerminal(const WatchTerminal&) = delete;
  WatchTerminal& operator=(const WatchTerminal&) = delete;

  // True while the socket is open.
  bool listening() const { return listenFd_ >= 0; }
  size_t viewers() const;
  // Garbage bytes dropped so far (every viewer's).
  uint64_t garbage() const { return garbage_; }

  std::string ReadKey() override;
  void Present(const Console& console) override;
  void PollFds(std::vector<int>& readFds, std::vector<int>& writeFds) const override;
  void Serve() override;

 private:
  struct Viewer {
    int fd = -1;
    bool viewing = false;  // said VIEW and gets frames
    bool listing = false;  // said LIST: the reply goes out, then it is closed
    bool closing = false;  // closed once its last bytes left
    std::string in;        // the hello line so far
    std::string out;       // bytes not yet taken
    uint64_t garbage = 0;
  };

  void Listen();
  void Accept();
  void ReadFrom(Viewer& v);
  void Hello(Viewer& v);
  void Send(Viewer& v, const std::string& bytes);
  void Flush(Viewer& v);
  void Drop(Viewer& v, const std::string& why);
  void Log(const std::string& line) const;
  void LogGarbage();

  WatchOptions o_;
  std::string name_;
  int listenFd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::vector<std::unique_ptr<Viewer>> viewers_;
  std::deque<std::string> keys_;
  watch::Screen shown_{};  // what the last frame showed
  bool haveScreen_ = false;
  uint64_t bellsSent_ = 0;
  uint64_t garbage_ = 0;
  uint64_t unloggedGarbage_ = 0;
  std::chrono::steady_clock::time_point nextGarbageLog_{};
  std::string activity_;
  long long since_ = 0;
};

}  // namespace platform
