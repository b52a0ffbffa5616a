/*
 * Date parsing and day counting, and the text shaping of names, scores and rank labels; each
 * function stands alone except that the day count relies on IsLeapYear, the month offsets and the
 * leap-year tally.
 */
#include "records/text.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace game {

namespace {

// The numeric value of a slice of a date text; non-digits end the number, as the
// system's VAL does, and a missing slice is 0.
int NumberAt(const std::string& text, size_t pos, size_t len) {
  // substr throws for a start past the end, so a short text yields 0 here instead.
  if (pos >= text.size()) return 0;
  return std::atoi(text.substr(pos, len).c_str());
}

// Days before the first of each month in a common year, by month 1-12.
constexpr std::array<int, 13> kDaysBefore = {0,   0,   31,  59,  90,  120, 151,
                                             181, 212, 243, 273, 304, 334};

// The leap years from 1992 up to and including `year`.
int LeapYearsSince1992(int year) {
  int count = 0;
  // A year before 1992 counts none.
  for (int y = 1992; y <= year; ++y) count += IsLeapYear(y) ? 1 : 0;
  return count;
}

}  // namespace

DateParts ParseDate(const std::string& text) {
  return DateParts{NumberAt(text, 0, 2), NumberAt(text, 3, 2), NumberAt(text, 6, 4)};
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthLength(int month, int year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    default:
      return 31;
  }
}

int DayNumberOf(const DateParts& t) {
  // A month outside 1-12 counts as January.
  const int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
  int number = t.day + kDaysBefore[month];
  if (IsLeapYear(t.year) && month > 2) ++number;
  // Example: 03-01-1992 gives 1 + 59 = 60, plus 1 for the leap year = 61, plus 365 for 1991 and no
  // leap years up to 1991 = 426. A year before 1991 adds nothing, leaving the day of the year.
  if (t.year >= 1991) number += 365 * (t.year - 1991) + LeapYearsSince1992(t.year - 1);
  return number;
}

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string FoldUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string ThousandsText(const std::string& digits) {
  const size_t first = digits.find_first_not_of(' ');
  std::string text = first == std::string::npos ? "" : digits.substr(first);
  // A sign and a decimal part stay outside the groups of three.
  std::string sign, decimals;
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  if (const size_t point = text.find('.'); point != std::string::npos) {
    decimals = text.substr(point);
    text.erase(point);
  }
  if (text.size() > 3) {
    // Example: "1234567" has lead 1, giving "1" then ",234" and ",567"; "123456" has lead 0 and
    // starts with an empty group.
    const size_t lead = text.size() % 3;
    std::string grouped = text.substr(0, lead);
    for (size_t i = lead; i < text.size(); i += 3) grouped += "," + text.substr(i, 3);
    // A length divisible by three leaves a comma before the first group, removed here.
    if (grouped[0] == ',') grouped.erase(0, 1);
    text = grouped;
  }
  return sign + text + decimals;
}

std::string RankText(int rank, int lead, int trail) {
  if (rank >= 1 && rank <= 9) {
    lead += 2;
  } else if (rank >= 10 && rank <= 99) {
    lead += 1;
  }
  if (lead < 0) lead = 0;
  if (trail < 0) trail = 0;
  return std::string(lead, ' ') + std::to_string(rank) + "." + std::string(trail, ' ');
}

int RoundHalfEven(double value) {
  const double whole = std::floor(value);
  const double fraction = value - whole;
  if (fraction > 0.5) return static_cast<int>(whole) + 1;
  if (fraction < 0.5) return static_cast<int>(whole);
  // An exact half: an even floor stays and an odd one goes up, so 2.5 gives 2, 3.5 gives 4 and
  // -2.5 (floor -3) gives -2.
  return static_cast<int>(whole) + (std::fmod(whole, 2.0) == 0.0 ? 0 : 1);
}

}  // namespace game
