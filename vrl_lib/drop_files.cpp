#include "vrl_lib/drop_files.h"

#include <algorithm>
#include <cmath>

#include "config/config_file.h"

namespace vrl {

namespace {

// Line n (1-based) of the file, "" when the file is shorter.
const std::string& Line(const std::vector<std::string>& lines, size_t n) {
  static const std::string kEmpty;
  return n >= 1 && n <= lines.size() ? lines[n - 1] : kEmpty;
}

// A number rounded to a whole 16-bit value, halves to the even neighbour; values beyond the
// range stop at its ends.
int Whole(double value) {
  if (std::isnan(value)) return 0;
  value = std::clamp(value, -32768.0, 32767.0);
  return static_cast<int>(std::nearbyint(value));
}

// The leading number of a line, rounded to a whole value.
int WholeNumberIn(const std::string& line) {
  return Whole(config::NumericValue(line));
}

// The alias when the run asks for one and the line holds one, else the name.
std::string NameOrAlias(const std::string& name, const std::string& alias, bool useAlias) {
  return useAlias && !config::Trim(alias).empty() ? alias : name;
}

// The speed of a DORINFO line 5 ("2400 BAUD,N,8,1"): the first word of the trimmed line; a
// bare speed ("38400") counts whole.
std::string DorInfoSpeed(const std::string& line) {
  const std::string text = config::Trim(line);
  return text.substr(0, text.find(' '));
}

// The value of a line that holds only decimal digits (blanks around them allowed), or -1.
int DigitsValue(const std::string& line) {
  const std::string text = config::Trim(line);
  if (text.empty() || text.size() > 9) return -1;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A line of an outside file as a report shows it: at most 20 characters, a control
// character or a byte past 126 as '?'.
std::string Shown(const std::string& line) {
  std::string text;
  for (const char c : line.substr(0, 20)) {
    const auto b = static_cast<unsigned char>(c);
    text.push_back(b < 32 || b > 126 ? '?' : c);
  }
  return line.size() > 20 ? text + "..." : text;
}

// The facts of a DOOR32.SYS: comm type and handle in lines 1 and 2, the speed in line 3,
// the name in line 6 (the alias in line 7), minutes in line 9, the emulation in line 10.
void ReadDoor32(const std::vector<std::string>& lines, bool useAlias, DropFileFacts& f,
                std::string& speed) {
  auto line = [&](size_t n) -> const std::string& { return Line(lines, n); };
  const int commType = DigitsValue(line(1));
  const int handle = DigitsValue(line(2));
  // Each fault names its line and what the line holds.
  std::vector<std::string> faults;
  if (lines.size() + 1 == kDoor32Lines) {
    faults.push_back("line " + std::to_string(kDoor32Lines) + " is missing");
  } else if (lines.size() < kDoor32Lines) {
    faults.push_back("lines " + std::to_string(lines.size() + 1) + " to " +
                     std::to_string(kDoor32Lines) + " are missing");
  }
  if (commType < 0 || commType > 2) {
    faults.push_back("line 1 (comm type) is \"" + Shown(line(1)) + "\", not 0, 1 or 2");
  } else if (commType != 0 && handle < 0) {
    faults.push_back("line 2 (handle) is \"" + Shown(line(2)) + "\", not a descriptor number");
  }
  for (const std::string& fault : faults) {
    f.MalformedReason += (f.MalformedReason.empty() ? "DOOR32.SYS: " : "; ") + fault;
  }
  f.Malformed = !faults.empty();
  f.Local = commType == 0;
  if (commType == 1) f.Handed = HandedLine::kTty;
  if (commType == 2) f.Handed = HandedLine::kSocket;
  f.Handle = f.Local ? -1 : handle;
  speed = config::Trim(line(3));
  f.UserName = NameOrAlias(line(6), line(7), useAlias);
  f.Minutes = WholeNumberIn(line(9));
  f.GraphicsMode = WholeNumberIn(line(10)) != 0 ? 1 : 0;
}

}  // namespace

std::optional<DropFileKind> DropFileKindOf(const std::string& dropFileName) {
  const std::string upper = config::Upper(dropFileName);
  if (upper == "CALLINFO.BBS") return DropFileKind::kCallInfo;
  if (upper == "SFDOORS.DAT") return DropFileKind::kSfDoors;
  if (upper == "DOOR.SYS") return DropFileKind::kDoorSys;
  if (upper == "CHAIN.TXT") return DropFileKind::kChainTxt;
  if (upper == "DOOR32.SYS") return DropFileKind::kDoor32;
  if (dropFileName.rfind("DORINFO", 0) == 0) return DropFileKind::kDorInfo;
  return std::nullopt;
}

std::vector<std::string> DropFileLines(std::span<const uint8_t> bytes) {
  std::vector<std::string> lines = config::SplitLines(bytes);
  if (lines.size() > kDropFileLines) lines.resize(kDropFileLines);
  return lines;
}

std::optional<std::string> CallInfoSpeed(const std::string& line) {
  static const char* const kSpeeds[] = {"2400",  "300",   "1200",  "9600",
                                        "19200", "LOCAL", "38400", "57400"};
  const int code = WholeNumberIn(line);
  if (code < 0 || code > 7) return std::nullopt;
  return kSpeeds[code];
}

DropFileFacts ReadDropFile(DropFileKind kind, const std::vector<std::string>& lines,
                           bool useAlias) {
  auto line = [&](size_t n) -> const std::string& { return Line(lines, n); };
  DropFileFacts f;
  std::string speed;
  switch (kind) {
    case DropFileKind::kCallInfo:
      f.UserName = line(1);
      f.Minutes = WholeNumberIn(line(5));
      f.GraphicsMode = line(6) == "COLOR" ? 1 : 0;
      f.Local = line(28) == "LOCAL";
      speed = CallInfoSpeed(line(2)).value_or("");
      break;
    case DropFileKind::kSfDoors:
      f.UserName = line(2);
      f.Minutes = WholeNumberIn(line(7));
      f.GraphicsMode = config::Upper(config::Trim(line(10))) == "TRUE" ? 1 : 0;
      f.Local = WholeNumberIn(line(5)) == 0;
      speed = config::Trim(line(5));
      break;
    case DropFileKind::kDoorSys:
      f.UserName = NameOrAlias(line(10), line(36), useAlias);
      f.Minutes = WholeNumberIn(line(19));
      f.GraphicsMode = line(20) == "GR" ? 1 : 0;
      f.Local = line(1) == "COM0:";
      speed = config::Trim(line(2));
      break;
    case DropFileKind::kChainTxt:
      f.UserName = NameOrAlias(line(3), line(2), useAlias);
      f.Minutes = WholeNumberIn(line(16)) / 60;  // seconds, made whole, remainder dropped
      f.GraphicsMode = WholeNumberIn(line(14)) == 1 ? 1 : 0;
      f.Local = line(20) == "KB";
      speed = config::Trim(line(20));
      break;
    case DropFileKind::kDorInfo:
      f.UserName = config::Trim(line(7)) + " " + config::Trim(line(8));
      f.Minutes = WholeNumberIn(line(12));
      f.GraphicsMode = line(10) != "0" ? 1 : 0;
      f.Local = line(4) == "COM0";
      speed = DorInfoSpeed(line(5));
      break;
    case DropFileKind::kDoor32:
      ReadDoor32(lines, useAlias, f, speed);
      break;
  }
  f.BaudText = f.Local ? "Local" : speed;
  return f;
}

std::string CleanUserName(const std::string& name) {
  std::string kept;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) kept += c;
  }
  return config::Trim(config::Upper(kept));
}

int HexValue(const std::string& text) {
  int value = 0;
  for (const char c : text) {
    int digit;
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    value = (value * 16 + digit) & 0xFFFF;  // a 16-bit field
  }
  return value;
}

}  // namespace vrl
