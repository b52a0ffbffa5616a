/*
 * Date helpers take today's date from the door's clock through Today and derive day numbers, month
 * lengths, names and ordinal suffixes from it, while Dollar and FormatRank hand their work to the
 * game's text rules. Each public helper first records its own name in LastProcedure. VRLParse
 * splits a text one field per call and keeps its place in a caller-owned ParseState, so repeated
 * calls with the same text walk through its fields.
 */
#include "vrl_lib/helpers.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vrl {

namespace {

// Slot 0 is blank so that a month number 1-12 indexes its own name directly.
constexpr std::array<const char*, 13> kMonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

}  // namespace

DateParts Today(Door& d) {
  return ParseDate(d.clock.Date());
}

int DayNumber(Door& d) {
  d.LastProcedure = "DayNumber%";
  return game::DayNumberOf(Today(d));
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
  // Only these exact days take "st", "nd" or "rd", so 11, 12 and 13 fall through to "th" (12 gives
  // "12th").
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
  return game::ThousandsText(digits);
}

std::string FormatRank(Door& d, int rank, int lead, int trail) {
  d.LastProcedure = "FormatRank";
  return game::RankText(rank, lead, trail);
}

std::string VRLParse(Door& d, ParseState& state, const std::string& text, int delimiter,
                     bool restart) {
  d.LastProcedure = "VRLParse$";
  // An empty text keeps the remembered one, so later calls can pass "" to go on splitting it.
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
  // Skipping a run of delimiters means empty fields never come back: "a,,b" with ',' gives "a",
  // then "b", then "".
  state.pos = state.text.find_first_not_of(state.delimiter, end);
  if (state.pos == std::string::npos) state.pos = state.text.size();
  return field;
}

}  // namespace vrl
