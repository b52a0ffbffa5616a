#include "serial/caller_keys.h"

#include <algorithm>

namespace serial {

namespace {

constexpr uint8_t kEsc = 27;
constexpr double kDaySeconds = 86400;
// Rounding of clock sums: a grace that has run out to within this is over.
constexpr double kSlack = 1e-9;

// The token of a sequence's final letter after ESC [ or ESC O, or nullptr.
const char* LetterToken(uint8_t letter) {
  switch (letter) {
    case 'A':
      return "ARROW_UP";
    case 'B':
      return "ARROW_DN";
    case 'C':
      return "ARROW_RT";
    case 'D':
      return "ARROW_LF";
    case 'H':
      return "HOME";
    case 'F':
      return "END";
    default:
      return nullptr;
  }
}

// The token of ESC [ n ~ for the digit n, or nullptr.
const char* TildeToken(uint8_t digit) {
  switch (digit) {
    case '1':
      return "HOME";
    case '2':
      return "INSERT";
    case '3':
      return "DELETE";
    case '4':
      return "END";
    case '5':
      return "PAGE_UP";
    case '6':
      return "PAGE_DN";
    default:
      return nullptr;
  }
}

}  // namespace

void CallerKeyDecoder::Push(uint8_t byte, double now) {
  held_.push_back(Held{byte, now});
}

CallerKeyDecoder::Match CallerKeyDecoder::Classify(std::string& token, size_t& length) const {
  const size_t n = held_.size();
  if (n < 2) return Match::kPartial;
  const uint8_t intro = held_[1].byte;
  if (intro != '[' && intro != 'O') return Match::kNone;
  if (n < 3) return Match::kPartial;
  const uint8_t third = held_[2].byte;
  if (const char* t = LetterToken(third)) {
    token = t;
    length = 3;
    return Match::kToken;
  }
  if (intro != '[' || TildeToken(third) == nullptr) return Match::kNone;
  if (n < 4) return Match::kPartial;
  if (held_[3].byte != '~') return Match::kNone;
  token = TildeToken(third);
  length = 4;
  return Match::kToken;
}

double CallerKeyDecoder::Waited(double now) const {
  double waited = now - held_.front().at;
  if (waited < 0) waited += kDaySeconds;
  return waited;
}

std::string CallerKeyDecoder::Take(double now) {
  if (held_.empty()) return "";
  const uint8_t first = held_.front().byte;
  if (first == kEsc) {
    std::string token;
    size_t length = 0;
    switch (Classify(token, length)) {
      case Match::kToken:
        // A sequence whose last byte came after the grace was an ESC alone and bytes after
        // it, however late the reader looks.
        if (Waited(held_[length - 1].at) + kSlack >= kEscGrace) break;
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(length));
        return token;
      case Match::kPartial:
        if (Waited(now) + kSlack < kEscGrace) return "";
        break;  // nothing more came in time: the ESC alone
      case Match::kNone:
        break;
    }
  }
  held_.pop_front();
  return std::string(1, static_cast<char>(first));
}

std::optional<double> CallerKeyDecoder::ReadyIn(double now) const {
  if (held_.empty()) return std::nullopt;
  if (held_.front().byte != kEsc) return 0.0;
  std::string token;
  size_t length = 0;
  if (Classify(token, length) != Match::kPartial) return 0.0;
  const double left = kEscGrace - Waited(now);
  return left > kSlack ? left : 0.0;
}

}  // namespace serial
