// Scores and sums of money: a signed 64-bit count of ten-thousandths, exact integer
// arithmetic, and an overflowing sum is run-time error 6 ("Overflow").
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace game {

class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;
  // The value whose stored form (value x 10000) is `raw`.
  static constexpr Currency FromRaw(int64_t raw) {
    Currency c;
    c.raw_ = raw;
    return c;
  }
  // A whole number of points; error 6 when it does not fit.
  static Currency Points(int64_t whole);

  // The stored form: value x 10000.
  constexpr int64_t raw() const { return raw_; }
  // The whole part of the value (toward zero).
  constexpr int64_t Whole() const { return raw_ / kScale; }
  // The value as number text without blanks: "1000", "-25", "12.5", ".0001".
  std::string Text() const;

  constexpr auto operator<=>(const Currency&) const = default;

  // Checked sums and differences; error 6 on overflow.
  Currency& operator+=(Currency other);
  Currency& operator-=(Currency other);
  friend Currency operator+(Currency a, Currency b) { return a += b; }
  friend Currency operator-(Currency a, Currency b) { return a -= b; }
  // Checked multiple (a bonus per day won); error 6 on overflow.
  friend Currency operator*(Currency a, int64_t times);

 private:
  int64_t raw_ = 0;
};

}  // namespace game
