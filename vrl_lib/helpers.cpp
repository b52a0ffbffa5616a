#include "vrl_lib/helpers.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vrl {

namespace {

// Days before the first of each month in a common year, by month 1-12.
constexpr std::array<int, 13> kDaysBefore = {0,   0,   31,  59,  90,  120, 151,
                                             181, 212, 243, 273, 304, 334};

constexpr std::array<const char*, 13> kMonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

// The numeric value of a slice of a date text; non-digits end the number, as the
// system's VAL does, and a missing slice is 0.
int NumberAt(const std::string& text, size_t pos, size_t len) {
  if (pos >= text.size()) return 0;
  return std::atoi(text.substr(pos, len).c_str());
}

// The leap years from 1992 up to and including `year`.
int LeapYearsSince1992(int year) {
  int count = 0;
  for (int y = 1992; y <= year; ++y) count += IsLeapYear(y) ? 1 : 0;
  return count;
}

}  // namespace

DateParts ParseDate(const std::string& text) {
  return DateParts{NumberAt(text, 0, 2), NumberAt(text, 3, 2), NumberAt(text, 6, 4)};
}

DateParts Today(Door& d) {
  return ParseDate(d.clock.Date());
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

int DayNumber(Door& d) {
  d.LastProcedure = "DayNumber%";
  const DateParts t = Today(d);
  const int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
  int number = t.day + kDaysBefore[month];
  if (IsLeapYear(t.year) && month > 2) ++number;
  if (t.year >= 1991) number += 365 * (t.year - 1991) + LeapYearsSince1992(t.year - 1);
  return number;
}

int DaysInMonth(Door& d) {
  d.LastProcedure = "DaysInMonth%";
  const DateParts t = Today(d);
  return MonthLength(t.month, t.year);
}

int DayYest(Door& d) {
  d.LastProcedure = "DayYest%";
  const DateParts t = Today(d);
  if (t.day > 1) return t.day - 1;
  // The month before 1 March lies in the same year, so this year decides February.
  const int previous = t.month <= 1 ? 12 : t.month - 1;
  return MonthLength(previous, t.year);
}

std::string DaySymbol(Door& d, int day) {
  d.LastProcedure = "DaySymbol%";
  if (day == 0) day = Today(d).day;
  if (day < 1 || day > 31) return "";
  const char* suffix = "th";
  if (day == 1 || day == 21 || day == 31) {
    suffix = "st";
  } else if (day == 2 || day == 22) {
    suffix = "nd";
  } else if (day == 3 || day == 23) {
    suffix = "rd";
  }
  return std::to_string(day) + suffix;
}

std::string MonthName(Door& d, int month) {
  d.LastProcedure = "MonthName$";
  if (month == 0) month = Today(d).month;
  if (month < 1 || month > 12) return "";
  return kMonthNames[month];
}

std::string LastMonth(Door& d) {
  d.LastProcedure = "LastMonth$";
  const int month = Today(d).month;
  if (month < 1 || month > 12) return "";
  return kMonthNames[month == 1 ? 12 : month - 1];
}

std::string Dollar(Door& d, const std::string& digits) {
  d.LastProcedure = "Dollar$";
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
    const size_t lead = text.size() % 3;
    std::string grouped = text.substr(0, lead);
    for (size_t i = lead; i < text.size(); i += 3) grouped += "," + text.substr(i, 3);
    if (grouped[0] == ',') grouped.erase(0, 1);
    text = grouped;
  }
  return sign + text + decimals;
}

std::string FormatRank(Door& d, int rank, int lead, int trail) {
  d.LastProcedure = "FormatRank";
  if (rank >= 1 && rank <= 9) {
    lead += 2;
  } else if (rank >= 10 && rank <= 99) {
    lead += 1;
  }
  if (lead < 0) lead = 0;
  if (trail < 0) trail = 0;
  return std::string(lead, ' ') + std::to_string(rank) + "." + std::string(trail, ' ');
}

std::string VRLParse(Door& d, ParseState& state, const std::string& text, int delimiter,
                     bool restart) {
  d.LastProcedure = "VRLParse$";
  if (!text.empty() && text != state.text) {
    state.text = text;
    restart = true;
  }
  if (delimiter >= 1 && delimiter <= 255) state.delimiter = static_cast<char>(delimiter);
  if (restart) {
    state.pos = 0;
    state.finished = false;
  }
  if (state.finished) return "";
  const size_t end = state.text.find(state.delimiter, state.pos);
  if (end == std::string::npos) {
    // No delimiter follows: the rest is the last field.
    std::string rest = state.text.substr(std::min(state.pos, state.text.size()));
    state.pos = state.text.size();
    state.finished = true;
    return rest;
  }
  std::string field = state.text.substr(state.pos, end - state.pos);
  state.pos = state.text.find_first_not_of(state.delimiter, end);
  if (state.pos == std::string::npos) state.pos = state.text.size();
  return field;
}

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string FoldUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace vrl
