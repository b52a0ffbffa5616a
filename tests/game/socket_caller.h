// A caller at the far end of a loopback TCP connection that crtwalls inherits through
// DOOR32.SYS, as Linux BBS software runs doors; the caller may speak TELNET and UTF-8.
#pragma once

// clang-format off
// libtelnet.h uses size_t and va_list without including their headers.
#include <cstdarg>
#include <cstddef>
#include <libtelnet.h>
// clang-format on

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/game/caller_binary.h"
#include "tests/support/loopback_listener.h"

namespace callertest {

// How the caller's side of the connection is set up.
struct CallerLink {
  bool telnet = true;    // the caller's program speaks TELNET (else the door runs RAW)
  bool utf8 = false;     // the caller's terminal speaks UTF-8 (the door runs UTF8)
  int smallBuffers = 0;  // socket buffer sizes to set, so output stalls soon (0: as is)
  // The BBS end is the door's standard input and output (DOOR32.SYS handle 0), as with
  // socat's EXEC:...,nofork; with `stderrOnLine` standard error too.
  bool onStandardIo = false;
  bool stderrOnLine = false;
  int stderrFd = -1;                    // the door's standard error when >= 0 (else /dev/null)
  std::vector<std::string> words = {};  // more words on the command line
  std::string handle = "";              // the DOOR32.SYS handle written, when not the line's
};

// A caller at the far end of a loopback TCP connection whose BBS end crtwalls inherits.
class SocketCaller : public CallerSession {
 public:
  SocketCaller(const fs::path& dir, const CallerLink& link) : link_(link) {
    sockaddr_in addr{};
    const int listener = cwtest::ListenOnLoopback(addr);
    master_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (link.smallBuffers > 0) SetBuffers(master_, link.smallBuffers);
    if (connect(master_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      throw std::runtime_error("cannot connect");
    }
    bbsEnd_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    if (bbsEnd_ < 0) throw std::runtime_error("cannot accept");
    if (link.smallBuffers > 0) SetBuffers(bbsEnd_, link.smallBuffers);

    // DOOR32.SYS: telnet, the handle, speed, BBS, user number, name, alias, level, minutes,
    // ANSI, node.
    const std::string handle = !link.handle.empty() ? link.handle
                               : link.onStandardIo  ? "0"
                                                    : std::to_string(bbsEnd_);
    const std::string lines[] = {
        "2", handle, "115200", "The Court BBS", "7", "Ann Lee", "Annie", "20", "60", "1", "1"};
    std::string door32;
    for (const std::string& l : lines) door32 += l + "\r\n";
    std::FILE* f = std::fopen((dir / "DOOR32.SYS").c_str(), "wb");
    std::fwrite(door32.data(), 1, door32.size(), f);
    std::fclose(f);

    if (link.telnet) {
      static const telnet_telopt_t kOptions[] = {{TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
                                                 {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
                                                 {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
                                                 {-1, 0, 0}};
      telnet_ = telnet_init(kOptions, &SocketCaller::OnEvent, 0, this);
    }
    std::vector<std::string> args = {"crtwalls"};
    if (!link.telnet) args.push_back("RAW");
    if (link.utf8) args.push_back("UTF8");
    args.insert(args.end(), link.words.begin(), link.words.end());
    const std::string program = Program();
    const std::string directory = dir.string();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();  // no terminal at all: the console stays in memory
      const int null = open("/dev/null", O_RDWR);
      dup2(link.onStandardIo ? bbsEnd_ : null, 0);
      dup2(link.onStandardIo ? bbsEnd_ : null, 1);
      dup2(link.stderrOnLine ? bbsEnd_ : link.stderrFd >= 0 ? link.stderrFd : null, 2);
      fcntl(bbsEnd_, F_SETFD, 0);  // handed down to the door
      if (chdir(directory.c_str()) != 0) _exit(125);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~SocketCaller() override {
    HangUp();  // the caller goes first: the door must not outlive this object's parts
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      exited_ = true;
    }
    if (bbsEnd_ >= 0) close(bbsEnd_);
    if (telnet_ != nullptr) telnet_free(telnet_);
  }

  // The option negotiations the door sent, as "WILL 1", "DO 0", ...
  std::vector<std::string> negotiations;
  // Every data byte as it came over the wire (UTF-8 for a UTF-8 caller).
  std::string wire;

 private:
  // Sets both buffer sizes of a socket.
  static void SetBuffers(int fd, int size) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  }
  // Bytes from the line go through the caller's TELNET and character set to its screen.
  void Arrived(const std::string& bytes) override {
    if (telnet_ != nullptr) {
      telnet_recv(telnet_, bytes.data(), bytes.size());
    } else {
      Data(bytes);
    }
  }
  // Data for the caller's terminal.
  void Data(const std::string& bytes) {
    wire += bytes;
    if (!link_.utf8) {
      CallerSession::Arrived(bytes);
      return;
    }
    std::string shown;
    for (const char c : bytes) {
      const char32_t ch = decoder_.Push(static_cast<uint8_t>(c));
      if (ch == platform::Utf8Decoder::kMore || ch == platform::Utf8Decoder::kBad) continue;
      const int cp = platform::UnicodeToCp437(ch);
      shown += cp >= 0 ? static_cast<char>(cp) : '?';
    }
    CallerSession::Arrived(shown);
  }
  // The caller's TELNET: data to the screen, answers to the door, negotiations noted.
  static void OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    auto* caller = static_cast<SocketCaller*>(self);
    switch (event->type) {
      case TELNET_EV_DATA:
        caller->Data(std::string(event->data.buffer, event->data.size));
        break;
      case TELNET_EV_SEND:
        if (caller->master_ >= 0) {
          (void)!write(caller->master_, event->data.buffer, event->data.size);
        }
        break;
      case TELNET_EV_WILL:
        caller->negotiations.push_back("WILL " + std::to_string(event->neg.telopt));
        break;
      case TELNET_EV_DO:
        caller->negotiations.push_back("DO " + std::to_string(event->neg.telopt));
        break;
      default:
        break;
    }
  }

  CallerLink link_;
  int bbsEnd_ = -1;
  telnet_t* telnet_ = nullptr;
  platform::Utf8Decoder decoder_;
};

}  // namespace callertest
