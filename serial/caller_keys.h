// The caller's keys as the door reads them: bytes from the line, with the cursor-key escape
// sequences of ANSI terminals turned into the same key tokens the local keyboard gives.
// Pure: the reader passes the time of day with every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace serial {

class CallerKeyDecoder {
 public:
  // How long an ESC waits for the rest of a cursor-key sequence before it counts alone.
  static constexpr double kEscGrace = 0.1;

  // Takes one byte received from the caller at `now` (seconds since midnight).
  void Push(uint8_t byte, double now);
  // The next key at `now`: a token ("ARROW_UP", "HOME", ...) for a whole cursor-key
  // sequence, otherwise one byte. "" when nothing is complete: no byte held, or the start of
  // a sequence still within its grace. Once the grace is over, or as soon as a byte shows
  // that no sequence follows, the ESC comes out alone and the bytes after it follow as they
  // are.
  std::string Take(double now);
  // True when bytes are held that Take has not given out yet.
  bool Holding() const { return !held_.empty(); }
  // Seconds from `now` until Take gives a key without further bytes (0: at once), or
  // nothing when no byte is held.
  std::optional<double> ReadyIn(double now) const;
  // Forgets every byte held.
  void Clear() { held_.clear(); }

 private:
  struct Held {
    uint8_t byte;
    double at;  // when it arrived
  };
  // Whether the held bytes begin with a whole sequence (`length` bytes, `token`), with what
  // may still become one, or with an ESC that starts none.
  enum class Match { kToken, kPartial, kNone };
  Match Classify(std::string& token, size_t& length) const;
  // Seconds the ESC at the front has waited at `now`; a wait across midnight keeps counting.
  double Waited(double now) const;

  std::deque<Held> held_;  // oldest first
};

}  // namespace serial
