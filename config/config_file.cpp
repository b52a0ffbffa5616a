/*
 * Turns the bytes of the configuration file into fourteen raw entries and back, then derives the
 * door's normalised strings and the three numeric game settings from those entries. Parse takes
 * its lines from SplitLines and stores them in file order through the same pointer list that
 * Serialize walks, so both follow one fourteen-line layout. DoorValues and ReadGameSettings only
 * read a parsed ConfigFile. ReadGameSettings relies on LinesRead to refuse a short file and
 * converts its text through NumericValue and RoundSetting.
 */
#include "config/config_file.h"

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <charconv>
#include <cmath>

#include "platform/errors.h"

namespace config {

namespace {

// The entries of a configuration file in file order.
std::vector<std::string*> Entries(ConfigFile& f) {
  // The order of this list is the line order of the file; Parse and Serialize both depend on it,
  // so an entry moved here moves in the file.
  return {&f.BBSName,         &f.SysopName,    &f.MultiNode,         &f.LogSetting,
          &f.BBSType,         &f.DropFileName, &f.PlainBulletinPath, &f.AnsiBulletinPath,
          &f.CommentLine,     &f.NodeVariable, &f.NodeTableDir,      &f.HandsPerDay,
          &f.OtherDaysPerDay, &f.AheadFromDay};
}

// Rounds to the nearest integer, halves to the even neighbour, saturating at the 16-bit
// range the settings are held in.
int RoundSetting(double value) {
  if (std::isnan(value)) return 0;
  // Out-of-range values saturate: 40000 gives 32767 and -1e9 gives -32768, which also keeps the
  // cast below defined.
  if (value <= -32768.0) return -32768;
  if (value >= 32767.0) return 32767;
  // The rounding mode is set to nearest, ties to even, only for this call and put back afterwards:
  // 2.5 gives 2, 3.5 gives 4.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(saved);
  return static_cast<int>(rounded);
}

}  // namespace

std::vector<std::string> SplitLines(std::span<const uint8_t> bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // characters (or nothing yet) of a line not ended
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      // A CR directly followed by LF is one ending, so "A" CR LF "B" gives two lines while "A" CR
      // CR "B" gives three, the middle one empty.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

ConfigFile ConfigFile::Parse(std::span<const uint8_t> bytes) {
  ConfigFile file;
  const std::vector<std::string> lines = SplitLines(bytes);
  std::vector<std::string*> entries = Entries(file);
  const size_t count = std::min(lines.size(), entries.size());
  for (size_t i = 0; i < count; ++i) *entries[i] = lines[i];
  // LinesRead records how many entries came from the file, and ReadGameSettings checks it before
  // converting entries 12 to 14.
  file.LinesRead = static_cast<int>(count);
  return file;
}

platform::Bytes ConfigFile::Serialize() const {
  platform::Bytes out;
  // Entries takes a non-const reference, so a copy is used to walk the entries of this const
  // object.
  ConfigFile copy = *this;
  for (const std::string* entry : Entries(copy)) {
    for (char c : *entry) {
      if (c != '\r' && c != '\n') out.push_back(static_cast<uint8_t>(c));
    }
    out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

DoorConfig DoorValues(const ConfigFile& file) {
  DoorConfig c;
  c.BBSName = Trim(file.BBSName);
  c.SysopName = Trim(file.SysopName);
  c.LogSetting = Trim(file.LogSetting);
  c.BBSType = Trim(file.BBSType);
  c.DropFileName = Trim(file.DropFileName);
  c.PlainBulletinPath = Trim(file.PlainBulletinPath);
  c.AnsiBulletinPath = Trim(file.AnsiBulletinPath);
  c.CommentLine = Trim(file.CommentLine).substr(0, kCommentWidth);
  c.NodeVariable = Upper(Trim(file.NodeVariable));
  c.NodeTableDir = Upper(Trim(file.NodeTableDir));
  c.MultiNode = Upper(Trim(file.MultiNode)) == "Y";
  return c;
}

GameSettings ReadGameSettings(const ConfigFile& file) {
  if (file.LinesRead < kConfigLines) {
    throw platform::RunError(platform::kInputPastEnd, "configuration file holds " +
                                                          std::to_string(file.LinesRead) + " of " +
                                                          std::to_string(kConfigLines) + " lines");
  }
  GameSettings s;
  s.HandsPerDay = RoundSetting(NumericValue(file.HandsPerDay));
  // HandsPerDay is clamped: "7" gives 5, and "0" or non-numeric text gives 1.
  if (s.HandsPerDay < 1) s.HandsPerDay = 1;
  if (s.HandsPerDay > 5) s.HandsPerDay = 5;
  s.OtherDaysPerDay = RoundSetting(NumericValue(file.OtherDaysPerDay));
  s.AheadFromDay = RoundSetting(NumericValue(file.AheadFromDay));
  // An AheadFromDay out of range is replaced rather than clamped: "0" and "40" both give 31.
  if (s.AheadFromDay < 1 || s.AheadFromDay > 31) s.AheadFromDay = 31;
  return s;
}

double NumericValue(const std::string& text) {
  std::string s;
  for (char c : text) {
    // Blanks inside the text are removed too, so "1 2" reads as 12.
    if (c != ' ' && c != '\t' && c != '\n') s += c;
  }
  // The longest prefix that reads as [sign] digits [. digits] [E|D [sign] digits].
  size_t i = 0;
  std::string number;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
  bool digits = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    number += s[i++];
    digits = true;
  }
  if (i < s.size() && s[i] == '.') {
    number += s[i++];
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      number += s[i++];
      digits = true;
    }
  }
  // A sign or point with no digit, as in "-" or ".", reads as 0.
  if (!digits) return 0.0;
  // The exponent is kept only when it has digits: "12.5D+2X" reads as 1250, while "3E" reads as 3.
  // D is written as e so that from_chars accepts it.
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::string exponent = "e";
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    bool expDigits = false;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
      exponent += s[j++];
      expDigits = true;
    }
    if (expDigits) number += exponent;
  }
  // from_chars reads the C number format whatever the locale says; a leading "+" it does
  // not take is dropped first.
  const char* begin = number.data();
  if (*begin == '+') ++begin;
  double value = 0.0;
  const std::errc error = std::from_chars(begin, number.data() + number.size(), value).ec;
  // On overflow the sign picks the infinity, so "-1e999" gives -HUGE_VAL. An underflow is
  // recognised by its negative exponent, so "1e-999" gives 0.
  if (error == std::errc::result_out_of_range) {
    if (number.find("e-") != std::string::npos) return 0.0;  // too small: zero
    return *begin == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return value;
}

std::string Trim(const std::string& text) {
  // A text of blanks alone, or an empty one, gives an empty string.
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace config
