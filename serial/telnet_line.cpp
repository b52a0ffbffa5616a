// The TELNET side of an inherited socket, through libtelnet: the protocol's commands and
// negotiations stay inside this line; the door reads and sends plain bytes.
// clang-format off
// libtelnet.h uses size_t and va_list without including their headers.
#include <cstdarg>
#include <cstddef>
#include <libtelnet.h>
// clang-format on

#include <cstring>
#include <new>

#include "serial/line_codecs.h"

namespace serial {

namespace {

// Bytes taken from the socket in one go, and the most keys held unread before taking stops.
constexpr size_t kTakeLimit = 4096;
constexpr size_t kHeldLimit = 4096;

// What the door agrees to when the caller asks: it echoes, suppresses go-ahead and speaks
// binary both ways; the caller's echo is not wanted.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

class TelnetLine : public Connection {
 public:
  // Starts the protocol on `inner` and makes the door's offers.
  explicit TelnetLine(std::unique_ptr<Connection> inner) : inner_(std::move(inner)) {
    telnet_ = telnet_init(kOptions, &TelnetLine::OnEvent, 0, this);
    if (telnet_ == nullptr) throw std::bad_alloc();
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  }
  ~TelnetLine() override { telnet_free(telnet_); }
  TelnetLine(const TelnetLine&) = delete;
  TelnetLine& operator=(const TelnetLine&) = delete;

  bool CarrierLost() override {
    Take();
    return broken_ || inner_->CarrierLost();
  }
  bool CharsWaiting() override {
    if (next_ == keys_.size()) Take();
    return next_ < keys_.size();
  }
  int ReadByte() override {
    if (next_ == keys_.size()) Take();
    if (next_ == keys_.size()) return -1;
    return static_cast<unsigned char>(keys_[next_++]);
  }
  void Send(std::string_view bytes) override {
    if (!broken_ && !bytes.empty()) telnet_send(telnet_, bytes.data(), bytes.size());
  }
  void Purge() override {
    // Negotiations among the dropped bytes are still answered; a bounded amount is taken,
    // so a flood cannot hold the door.
    for (int round = 0; round < 16; ++round) {
      keys_.clear();
      next_ = 0;
      Take();
      if (keys_.empty() && !inner_->CharsWaiting()) break;
    }
    keys_.clear();
    next_ = 0;
    afterCr_ = false;
  }
  void Close() override { inner_->Close(); }
  int PollFd() const override { return broken_ ? -1 : inner_->PollFd(); }
  int PollOutFd() const override { return inner_->PollOutFd(); }
  size_t Pending() const override { return inner_->Pending(); }
  void Flush() override { inner_->Flush(); }
  void Drain(double seconds) override {
    if (!broken_) inner_->Drain(seconds);
  }

 private:
  // Feeds what the socket holds to the protocol, a bounded amount.
  void Take() {
    if (broken_ || keys_.size() - next_ >= kHeldLimit) return;
    if (next_ == keys_.size()) {
      keys_.clear();
      next_ = 0;
    }
    std::string raw;
    while (raw.size() < kTakeLimit && inner_->CharsWaiting()) {
      const int byte = inner_->ReadByte();
      if (byte < 0) break;
      raw.push_back(static_cast<char>(byte));
    }
    if (!raw.empty()) telnet_recv(telnet_, raw.data(), raw.size());
  }
  // The caller's data: a LF or NUL right after a CR belongs to that CR. The rest of a
  // subnegotiation too long for libtelnet's buffer comes as data and is dropped.
  void Data(const char* bytes, size_t size) {
    if (inLongSubnegotiation_) return;
    for (size_t i = 0; i < size; ++i) {
      const char b = bytes[i];
      if (afterCr_) {
        afterCr_ = false;
        if (b == '\n' || b == '\0') continue;
      }
      if (b == '\r') afterCr_ = true;
      keys_.push_back(b);
    }
  }
  // libtelnet's events: data for the door, bytes for the socket, a broken stream.
  static void OnEvent(telnet_t* /*telnet*/, telnet_event_t* event, void* self) {
    auto* line = static_cast<TelnetLine*>(self);
    switch (event->type) {
      case TELNET_EV_DATA:
        line->Data(event->data.buffer, event->data.size);
        break;
      case TELNET_EV_SEND:
        line->inner_->Send(std::string_view(event->data.buffer, event->data.size));
        break;
      case TELNET_EV_ERROR:
        line->broken_ = true;  // the protocol cannot go on: as good as a hang-up
        break;
      case TELNET_EV_WARNING: {
        // A subnegotiation past libtelnet's buffer: it goes on reading the rest as data,
        // so the rest is dropped up to its IAC SE. (libtelnet 0.23 reports the overflow with
        // error code 0, so its message is looked at too.)
        // libtelnet leaves a warning's code outside its enum at times: read as a plain int.
        static_assert(sizeof(int) == sizeof event->error.errcode);
        int code = 0;
        std::memcpy(&code, &event->error.errcode, sizeof code);
        if (code == static_cast<int>(TELNET_EOVERFLOW) ||
            (event->error.msg != nullptr &&
             std::strstr(event->error.msg, "buffer size limit") != nullptr)) {
          line->inLongSubnegotiation_ = true;
        }
        break;
      }
      case TELNET_EV_IAC:
        if (event->iac.cmd == TELNET_SE) line->inLongSubnegotiation_ = false;
        break;
      default:
        break;  // negotiations are answered by libtelnet; nothing reaches the door
    }
  }

  std::unique_ptr<Connection> inner_;
  telnet_t* telnet_ = nullptr;
  std::string keys_;  // the caller's data, not yet read
  size_t next_ = 0;
  bool afterCr_ = false;
  bool broken_ = false;
  bool inLongSubnegotiation_ = false;  // dropping an overlong subnegotiation's rest
};

}  // namespace

std::unique_ptr<Connection> WithTelnet(std::unique_ptr<Connection> line) {
  return std::make_unique<TelnetLine>(std::move(line));
}

}  // namespace serial
