#include "records/currency.h"

#include "platform/errors.h"

namespace game {

namespace {

// The run-time error of an arithmetic result that does not fit.
[[noreturn]] void Overflow() {
  throw platform::RunError(platform::kOverflow, "Overflow");
}

}  // namespace

Currency Currency::Points(int64_t whole) {
  int64_t raw;
  if (__builtin_mul_overflow(whole, kScale, &raw)) Overflow();
  return FromRaw(raw);
}

std::string Currency::Text() const {
  // Built from the unsigned magnitude so the most negative value has a text too.
  const bool negative = raw_ < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(raw_) : raw_;
  const uint64_t whole = magnitude / kScale;
  uint64_t fraction = magnitude % kScale;
  std::string text = negative ? "-" : "";
  if (whole != 0 || fraction == 0) text += std::to_string(whole);
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    digits.insert(0, 4 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

Currency& Currency::operator+=(Currency other) {
  int64_t sum;
  if (__builtin_add_overflow(raw_, other.raw_, &sum)) Overflow();
  raw_ = sum;
  return *this;
}

Currency& Currency::operator-=(Currency other) {
  int64_t difference;
  if (__builtin_sub_overflow(raw_, other.raw_, &difference)) Overflow();
  raw_ = difference;
  return *this;
}

Currency operator*(Currency a, int64_t times) {
  int64_t raw;
  if (__builtin_mul_overflow(a.raw_, times, &raw)) Overflow();
  return Currency::FromRaw(raw);
}

}  // namespace game
