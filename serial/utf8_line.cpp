// The caller's line for a UTF-8 terminal: code page 437 out as UTF-8, UTF-8 in as code
// page 437, through the same glyph table the local console draws with.
#include "platform/cp437.h"
#include "serial/line_codecs.h"

namespace serial {

namespace {

// Bytes taken from the line in one go.
constexpr size_t kTakeLimit = 4096;

// True for the bytes that go out as they are: BEL, BS, LF, CR, ESC and printable ASCII.
bool Unchanged(uint8_t byte) {
  return byte == 7 || byte == 8 || byte == 10 || byte == 13 || byte == 27 ||
         (byte >= 32 && byte < 127);
}

class Utf8Line : public Connection {
 public:
  explicit Utf8Line(std::unique_ptr<Connection> inner) : inner_(std::move(inner)) {}

  bool CarrierLost() override { return inner_->CarrierLost(); }
  bool CharsWaiting() override {
    if (next_ == keys_.size()) Take();
    return next_ < keys_.size();
  }
  int ReadByte() override {
    if (next_ == keys_.size()) Take();
    if (next_ == keys_.size()) return -1;
    return static_cast<unsigned char>(keys_[next_++]);
  }
  void Send(std::string_view bytes) override { inner_->Send(Utf8Form(bytes)); }
  void Purge() override {
    inner_->Purge();
    keys_.clear();
    next_ = 0;
    decoder_ = platform::Utf8Decoder();
  }
  void Close() override { inner_->Close(); }
  int PollFd() const override { return inner_->PollFd(); }
  int PollOutFd() const override { return inner_->PollOutFd(); }
  size_t Pending() const override { return inner_->Pending(); }
  void Flush() override { inner_->Flush(); }
  void Drain(double seconds) override { inner_->Drain(seconds); }

 private:
  // Decodes what the line holds: characters with a code-page-437 form become keys, the rest
  // (and broken sequences) are dropped.
  void Take() {
    keys_.clear();
    next_ = 0;
    for (size_t n = 0; n < kTakeLimit && keys_.empty() && inner_->CharsWaiting(); ++n) {
      const int byte = inner_->ReadByte();
      if (byte < 0) break;
      const char32_t ch = decoder_.Push(static_cast<uint8_t>(byte));
      if (ch == platform::Utf8Decoder::kMore || ch == platform::Utf8Decoder::kBad) continue;
      if (const int cp = platform::UnicodeToCp437(ch); cp >= 0) {
        keys_.push_back(static_cast<char>(cp));
      }
    }
  }

  std::unique_ptr<Connection> inner_;
  platform::Utf8Decoder decoder_;
  std::string keys_;  // decoded, not yet read
  size_t next_ = 0;
};

}  // namespace

std::string Utf8Form(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    if (Unchanged(byte)) {
      out += c;
    } else {
      platform::AppendUtf8(out, platform::Cp437ToUnicode(byte));
    }
  }
  return out;
}

std::unique_ptr<Connection> WithUtf8(std::unique_ptr<Connection> line) {
  return std::make_unique<Utf8Line>(std::move(line));
}

}  // namespace serial
