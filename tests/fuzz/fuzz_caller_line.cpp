// The caller's line under the door's translations: the TELNET stream (libtelnet) and the
// UTF-8 form of what the door sends. Properties: the door's bytes go out as TELNET binary
// data (every 0xFF doubled, nothing else added); the caller's stream gives no more keys than
// it had bytes, and a stream without IAC gives its bytes back with CR LF and CR NUL read as
// CR; what the line answers itself is TELNET commands only; the UTF-8 form of any door output
// is valid UTF-8 that reads back to the same bytes (a zero byte shows as a blank).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/cp437.h"
#include "serial/connection.h"
#include "serial/line_codecs.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// The keys a stream without IAC gives: a LF or NUL right after a CR belongs to that CR.
std::string KeysOf(const std::string& stream) {
  std::string keys;
  bool afterCr = false;
  for (const char b : stream) {
    if (afterCr && (b == '\n' || b == '\0')) {
      afterCr = false;
      continue;
    }
    afterCr = b == '\r';
    keys.push_back(b);
  }
  return keys;
}

// `bytes` as TELNET binary data: every 0xFF doubled.
std::string Doubled(const std::string& bytes) {
  std::string out;
  for (const char b : bytes) {
    out.push_back(b);
    if (static_cast<uint8_t>(b) == 0xFF) out.push_back(b);
  }
  return out;
}

}  // namespace

// A length-prefixed piece the door sends, then the caller's stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cwfuzz::FuzzInput in(data, size);
  const std::string out = in.Piece();
  const std::string stream = in.Rest();

  auto loop = std::make_unique<serial::LoopbackConnection>();
  serial::LoopbackConnection& caller = *loop;
  std::unique_ptr<serial::Connection> line = serial::WithTelnet(std::move(loop));
  caller.TakeSent();  // the door's offers

  line->Send(out);
  cwfuzz::Check(caller.TakeSent() == Doubled(out), "the door's bytes go out as binary data");

  caller.Type(stream);
  std::string keys;
  // Every byte read gives at most one key, so the stream bounds the rounds.
  for (size_t round = 0; round <= stream.size() + 1; ++round) {
    const int key = line->ReadByte();
    if (key < 0) {
      if (!caller.CharsWaiting()) break;
      continue;
    }
    keys.push_back(static_cast<char>(key));
  }
  cwfuzz::Check(!line->CharsWaiting(), "every key was read");
  cwfuzz::Check(keys.size() <= stream.size(), "no more keys than bytes");
  if (stream.find('\xFF') == std::string::npos) {
    cwfuzz::Check(keys == KeysOf(stream), "a stream without IAC is the caller's keys");
  }
  const std::string answers = caller.TakeSent();
  cwfuzz::Check(answers.empty() || static_cast<uint8_t>(answers[0]) == 0xFF,
                "the line answers with TELNET commands only");

  // The UTF-8 form of the same output reads back to it.
  const std::optional<std::string> back = platform::Utf8ToCp437(serial::Utf8Form(out));
  cwfuzz::Check(back.has_value(), "the UTF-8 form is valid UTF-8");
  std::string expected = out;
  for (char& b : expected) {
    if (b == '\0') b = ' ';
  }
  cwfuzz::Check(*back == expected, "the UTF-8 form reads back to the door's bytes");
  return 0;
}
