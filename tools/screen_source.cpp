#include "tools/screen_source.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>

#include "platform/cp437.h"

namespace slc {

namespace {

constexpr int kMaxEntry = 32767;  // entry numbers are 16-bit

// Colour names by value 0-16 (value 0 is written with the character "0").
constexpr std::array<const char*, 17> kColourNames{
    "black",     "blue",          "green",    "cyan",        "red",         "magenta",
    "brown",     "white",         "darkgray", "brightblue",  "brightgreen", "brightcyan",
    "brightred", "brightmagenta", "yellow",   "brightwhite", "clear"};

// Where a source character stands, for messages.
struct Place {
  // Holds a reference, so a Place must not outlive the file name it was built from; every Place
  // here is local to a call that holds that name.
  const std::string& file;
  int line;
  int entry;  // 0 before the first header
};

// Throws the error for a place and a 1-based column.
[[noreturn]] void Fail(const Place& at, int column, const std::string& message) {
  std::string where = at.file + ":" + std::to_string(at.line) + ":" + std::to_string(column) + ": ";
  if (at.entry > 0) where += "entry " + std::to_string(at.entry) + ": ";
  throw SourceError(where + message);
}

// Decodes a UTF-8 line into code points; `firstColumn` is the column of its first one.
std::u32string DecodeUtf8(const std::string& s, const Place& at, int firstColumn) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // extra is the number of continuation bytes the lead byte announces; a stray continuation byte
    // (10xxxxxx), or a byte from 0xF8 up, gives -1 and fails.
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    // Keeps only the payload bits of the lead byte; each continuation byte below adds six more.
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // The whole sequence must fit in the string, so a lead byte cut off at the end of the line
    // fails instead of being read past.
    bool ok = extra >= 0 && i + static_cast<size_t>(extra < 0 ? 0 : extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(s[i + k]);
      if ((cont & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cont & 0x3F);
    }
    if (ok && extra > 0) {
      static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
      // Rejects overlong forms, values beyond U+10FFFF and UTF-16 surrogates: C3 A9 gives
      // (0x03<<6)|0x29 = 0xE9, which is at least 0x80 and is kept, while C0 80 gives 0 and fails.
      if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ok = false;
    }
    if (!ok) {
      // The column counts code points already decoded, so a bad byte after "é" in a line starting
      // at column 1 is reported at column 2, not at byte 3.
      Fail(at, firstColumn + static_cast<int>(out.size()), "the text is not valid UTF-8");
    }
    out += c;
    i += 1 + static_cast<size_t>(extra);
  }
  return out;
}

// Lower-cases ASCII letters.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Removes blanks at both ends.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A decimal number 0-255, or nullopt.
std::optional<int> ByteNumber(const std::string& s) {
  // The length is checked before std::stoi so a long digit string cannot overflow it; signs and
  // blanks fail the digit test.
  if (s.empty() || s.size() > 3 || !std::all_of(s.begin(), s.end(), ::isdigit)) return {};
  int v = std::stoi(s);
  if (v > 255) return {};
  return v;
}

// The byte of a colour argument: a name or a byte value.
std::optional<int> ColourByte(std::string arg) {
  // A number is tried first, so "14" is byte 14 without any name lookup.
  if (auto n = ByteNumber(arg)) return n;
  // "lightcyan" becomes "brightcyan" before the lookup.
  if (arg.rfind("light", 0) == 0) arg = "bright" + arg.substr(5);
  if (arg == "gray" || arg == "grey" || arg == "darkgrey") arg = "darkgray";
  if (arg == "black") return '0';  // the character "0" stands for colour 0
  // Index 0 is skipped because black was handled above, so the name search yields only 1 to 16.
  for (size_t i = 1; i < kColourNames.size(); ++i) {
    if (arg == kColourNames[i]) return static_cast<int>(i);
  }
  return {};
}

// Throws the error for a tag that cannot be read.
[[noreturn]] void BadTag(const Place& at, int column, const std::string& raw,
                         const std::string& why) {
  Fail(at, column, "{" + raw + "}: " + why);
}

// The bytes a tag (the text between the braces) stands for.
std::string TagBytes(const std::string& raw, const Place& at, int column) {
  // Lower-casing makes tag words and colour names case-insensitive; the raw text is kept for the
  // message.
  const std::string tag = Lower(Trim(raw));
  auto bad = [&](const std::string& why) { BadTag(at, column, raw, why); };
  // {x1B} yields the single byte 0x1B; only exactly two hex digits match, so {x1} falls through
  // and fails as an unknown tag.
  if (tag.size() == 3 && tag[0] == 'x' && std::isxdigit(static_cast<unsigned char>(tag[1])) &&
      std::isxdigit(static_cast<unsigned char>(tag[2]))) {
    return std::string(1, static_cast<char>(std::stoi(tag.substr(1), nullptr, 16)));
  }
  size_t k = 0;
  while (k < tag.size() && std::isalpha(static_cast<unsigned char>(tag[k]))) ++k;
  // The word is the run of leading letters and the rest is the argument, so short forms need no
  // blank: "f14" splits into "f" and "14".
  const std::string word = tag.substr(0, k);
  const std::string arg = Trim(tag.substr(k));
  static const std::map<std::string, char> kSingles{{"esc", '\x1b'},  {"cr", '\r'}, {"lf", '\n'},
                                                    {"bell", '\x07'}, {"bs", '\b'}, {"tab", '\t'}};
  // "nl" is not in the map, so it->second is read only when the word was found there.
  if (auto it = kSingles.find(word); it != kSingles.end() || word == "nl") {
    if (!arg.empty()) bad("takes no value");
    return word == "nl" ? std::string("\r\n") : std::string(1, it->second);
  }
  const std::string esc = "\x1b";
  if (word == "fg" || word == "f" || word == "bg" || word == "b") {
    auto c = ColourByte(arg);
    if (!c) bad("not a colour name or a number from 0 to 255");
    // {fg yellow} gives ESC, 'F', byte 14; "fg" and "f" both start with f, and that letter picks
    // the command.
    return esc + (word[0] == 'f' ? "F" : "B") + static_cast<char>(*c);
  }
  if (word == "skip" || word == "j") {
    auto n = ByteNumber(arg);
    if (!n) bad("needs a number of columns from 0 to 255");
    return esc + "J" + static_cast<char>(*n);
  }
  if (word == "at" || word == "p") {
    // Both parts must be present and each must be 0 to 255: {at 5,10} gives ESC 'P' 5 10, while
    // {at 5} fails.
    const size_t comma = arg.find(',');
    std::optional<int> r, c;
    if (comma != std::string::npos) {
      r = ByteNumber(Trim(arg.substr(0, comma)));
      c = ByteNumber(Trim(arg.substr(comma + 1)));
    }
    if (!r || !c) bad("needs row,column, each from 0 to 255");
    return esc + "P" + static_cast<char>(*r) + static_cast<char>(*c);
  }
  BadTag(at, column, raw, "unknown tag");
}

// Appends the bytes of the code points `cps` (starting at 1-based column `column`).
void AppendText(const std::u32string& cps, int column, const Place& at, std::string& out) {
  for (size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    const int col = column + static_cast<int>(i);
    if (c == U'{') {
      if (i + 1 < cps.size() && cps[i + 1] == U'{') {
        out += '{';
        ++i;
        continue;
      }
      // A tag must end on the same line, because the caller passes one line at a time.
      size_t close = cps.find(U'}', i + 1);
      if (close == std::u32string::npos) Fail(at, col, "tag not closed with } on this line");
      std::string raw;
      for (size_t j = i + 1; j < close; ++j) {
        // A non-ASCII character inside braces can name no tag, and refusing it keeps the narrowing
        // to char exact.
        if (cps[j] >= 0x80) Fail(at, column + static_cast<int>(j), "unknown tag");
        raw += static_cast<char>(cps[j]);
      }
      out += TagBytes(raw, at, col);
      i = close;
    } else if (c == U'}') {
      if (i + 1 < cps.size() && cps[i + 1] == U'}') {
        out += '}';
        ++i;
        continue;
      }
      Fail(at, col, "a lone } (write }} for the brace itself)");
    } else if (c < 0x20 || c == 0x7F) {
      // Raw control characters are refused, and the message shows the tag to use instead: a tab
      // suggests {x09}.
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(c));
      Fail(at, col,
           std::string("control character U+00") + hex + " in the text: write it as a tag ({x" +
               hex + "})");
    } else {
      // UnicodeToCp437 answers negative when the character has no byte; the error then shows both
      // its code and the character itself.
      int b = platform::UnicodeToCp437(c);
      if (b < 0) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        std::string shown;
        platform::AppendUtf8(shown, c);
        Fail(at, col,
             std::string("character ") + code + " '" + shown + "' has no code-page-437 form");
      }
      out += static_cast<char>(b);
    }
  }
}

// Decodes part of a line (bytes [from, end) of `line`, ASCII before `from`) to bytes.
std::string LineBytes(const std::string& line, size_t from, size_t end, const Place& at) {
  // from and end are byte offsets into the line.
  const std::u32string cps =
      DecodeUtf8(line.substr(from, end - from), at, static_cast<int>(from) + 1);
  // Columns count characters: the part before `from` is the ASCII header or nothing.
  std::string out;
  // Everything before from is ASCII, so a byte offset plus one is also the character column.
  AppendText(cps, static_cast<int>(from) + 1, at, out);
  return out;
}

// The line without a carriage return at its end.
std::string WithoutCr(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Parses a header line ("=== n name # note") into `e`.
void ParseHeader(const std::string& line, const std::string& fileName, int lineNo, SourceEntry& e) {
  Place at{fileName, lineNo, 0};
  // Starts after the "===" that ParseSource matched; blanks before the number are optional.
  size_t i = 3;
  while (i < line.size() && line[i] == ' ') ++i;
  const size_t digits = i;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  if (i == digits) Fail(at, static_cast<int>(i) + 1, "an entry header needs the entry number");
  // Limiting the number to five digits before std::stoi keeps a long number from overflowing it; 0
  // and 40000 are still refused by the range check.
  if (i - digits > 5 || std::stoi(line.substr(digits, i - digits)) < 1 ||
      std::stoi(line.substr(digits, i - digits)) > kMaxEntry) {
    Fail(at, static_cast<int>(digits) + 1, "entry numbers run from 1 to 32767");
  }
  e.number = std::stoi(line.substr(digits, i - digits));
  // From here on, messages name the entry as well.
  at.entry = e.number;
  // "=== 25x" fails here, while a line ending right after the number gives an entry with no name.
  if (i < line.size() && line[i] != ' ') {
    Fail(at, static_cast<int>(i) + 1, "a blank must follow the entry number");
  }
  size_t note = std::string::npos;
  for (size_t k = i; k < line.size(); ++k) {
    // A note starts only at a "#" that follows a blank, so "A#B" stays in the name; k-1 is valid
    // because k starts at 3 or more.
    if (line[k] == '#' && line[k - 1] == ' ') {
      note = k;
      break;
    }
  }
  // For "=== 25 MAIN MENU  # x" the name is trimmed to "MAIN MENU" and the note becomes "x".
  size_t nameEnd = note == std::string::npos ? line.size() : note;
  while (nameEnd > i && line[nameEnd - 1] == ' ') --nameEnd;
  while (i < nameEnd && line[i] == ' ') ++i;
  e.name = LineBytes(line, i, nameEnd, at);
  // The limit is checked on the code-page-437 bytes after tags are expanded, so {x41} counts as
  // one character.
  if (e.name.size() > config::kSlbNameWidth) {
    Fail(at, static_cast<int>(i) + 1, "an entry name has at most 20 characters");
  }
  if (note != std::string::npos) e.note = Trim(line.substr(note + 1));
}

// The source form of a single byte outside commands.
std::string ByteToken(uint8_t b) {
  // These bytes would be read back as something else, so they are written as tags; 0x00 and 0xFF
  // have no tag word and use the hex form.
  switch (b) {
    case 0x00:
      return "{x00}";
    case 0x07:
      return "{bell}";
    case 0x08:
      return "{bs}";
    case 0x09:
      return "{tab}";
    case 0x0A:
      return "{lf}";
    case 0x0D:
      return "{cr}";
    case 0x1B:
      return "{esc}";
    case 0xFF:
      return "{xFF}";  // the no-break blank would be invisible
    case '{':
      return "{{";
    case '}':
      return "}}";
    default:
      break;
  }
  std::string s;
  // Any other byte is written as the UTF-8 form of its code-page-437 glyph.
  platform::AppendUtf8(s, platform::Cp437ToUnicode(b));
  return s;
}

// The source name of a colour byte.
std::string ColourToken(uint8_t c) {
  if (c == '0') return "black";
  if (c >= 1 && c <= 16) return kColourNames[c];
  return std::to_string(c);
}

// Joins a line's tokens, protecting what a reader would take otherwise: a leading "#"
// (comment) or "===" (header) and a trailing blank (dropped from lines).
std::string FinishLine(std::vector<std::string> tokens) {
  if (tokens.empty()) return "";
  // The checks compare whole tokens, so only a raw "#" or "=" byte matches; a tag such as {x23}
  // never does.
  if (tokens[0] == "#") tokens[0] = "{x23}";
  if (tokens.size() >= 3 && tokens[0] == "=" && tokens[1] == "=" && tokens[2] == "=") {
    tokens[0] = "{x3D}";
  }
  if (tokens.back() == " ") tokens.back() = "{x20}";
  std::string out;
  for (const std::string& t : tokens) out += t;
  return out;
}

// The source lines of an entry text.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::vector<std::string> tokens;
  auto breakLine = [&] {
    // An empty token list adds no line, so a text that starts with a cursor move gets no empty
    // line first.
    if (!tokens.empty()) lines.push_back(FinishLine(std::move(tokens)));
    tokens.clear();
  };
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == 0x1B && i + 1 < n) {
      const char cmd = text[i + 1];
      // A command needs its value byte; an ESC cut off near the end of the text falls through and
      // is written as {esc}, followed by the remaining bytes as they are.
      if ((cmd == 'F' || cmd == 'B' || cmd == 'J') && i + 2 < n) {
        const auto v = static_cast<uint8_t>(text[i + 2]);
        if (cmd == 'J') {
          tokens.push_back("{skip " + std::to_string(v) + "}");
        } else {
          tokens.push_back(std::string(cmd == 'F' ? "{fg " : "{bg ") + ColourToken(v) + "}");
        }
        i += 2;
        continue;
      }
      if (cmd == 'P' && i + 3 < n) {
        // A cursor move starts a new source line; since line breaks add nothing to the text, this
        // changes only the layout.
        breakLine();
        tokens.push_back("{at " + std::to_string(static_cast<uint8_t>(text[i + 2])) + "," +
                         std::to_string(static_cast<uint8_t>(text[i + 3])) + "}");
        i += 3;
        continue;
      }
    }
    // A CR LF pair becomes {nl} and ends the source line, so each screen line reads as one source
    // line.
    if (b == '\r' && i + 1 < n && text[i + 1] == '\n') {
      tokens.push_back("{nl}");
      breakLine();
      ++i;
      continue;
    }
    tokens.push_back(ByteToken(b));
  }
  breakLine();
  return lines;
}

// The source form of an entry name: bytes as in texts, "#" and a leading blank protected.
std::string NameSource(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<uint8_t>(name[i]);
    // '#' is always protected because " #" would start a note in the header; a leading blank is
    // protected because ParseHeader trims blanks before the name.
    if (b == '#' || (b == ' ' && i == 0)) {
      out += b == '#' ? "{x23}" : "{x20}";
    } else {
      out += ByteToken(b);
    }
  }
  return out;
}

}  // namespace

std::vector<SourceEntry> ParseSource(const SourceFile& file) {
  std::vector<SourceEntry> entries;
  int lineNo = 0;
  size_t pos = 0;
  while (pos < file.text.size()) {
    size_t nl = file.text.find('\n', pos);
    if (nl == std::string::npos) nl = file.text.size();
    // Dropping the CR lets files with CR LF line ends read like LF files.
    const std::string line = WithoutCr(file.text.substr(pos, nl - pos));
    pos = nl + 1;
    ++lineNo;
    // A header must start at column 1; anything else is text or a comment.
    if (line.rfind("===", 0) == 0) {
      SourceEntry e;
      e.file = file.name;
      e.line = lineNo;
      ParseHeader(line, file.name, lineNo, e);
      entries.push_back(std::move(e));
      continue;
    }
    if (!line.empty() && line[0] == '#') continue;  // a comment
    size_t end = line.size();
    while (end > 0 && line[end - 1] == ' ') --end;  // blanks ending a line are layout
    if (end == 0) continue;
    Place at{file.name, lineNo, entries.empty() ? 0 : entries.back().number};
    // Non-blank text before any header is an error; blank lines and comment lines were already
    // skipped above.
    if (entries.empty()) Fail(at, 1, "text before the first entry header (=== n name)");
    // Lines are joined with nothing between them, so "AB" written over two lines equals "AB" on
    // one line.
    entries.back().text += LineBytes(line, 0, end, at);
  }
  return entries;
}

std::vector<config::SlbEntry> CompileSource(const std::vector<SourceFile>& files) {
  std::map<int, SourceEntry> byNumber;
  for (const SourceFile& f : files) {
    for (SourceEntry& e : ParseSource(f)) {
      // The map keeps entries sorted by number and catches a number repeated within one file or
      // across files.
      auto [it, added] = byNumber.emplace(e.number, e);
      if (!added) {
        throw SourceError(e.file + ":" + std::to_string(e.line) + ":1: entry " +
                          std::to_string(e.number) + ": written twice (first at " +
                          it->second.file + ":" + std::to_string(it->second.line) + ")");
      }
    }
  }
  // The vector is sized to the highest number written: with entries 2 and 5 it has 5 elements, and
  // entries 1, 3 and 4 stay default-constructed and empty.
  std::vector<config::SlbEntry> entries(byNumber.empty() ? 0 : byNumber.rbegin()->first);
  for (auto& [n, e] : byNumber) entries[n - 1] = config::SlbEntry{e.name, e.text};
  return entries;
}

std::string DecompileEntries(const std::vector<config::SlbEntry>& entries) {
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    const config::SlbEntry& e = entries[i];
    const bool last = i + 1 == entries.size();
    // A skipped empty entry leaves a gap that CompileSource fills with an empty entry again; the
    // last entry is always written so the length is preserved.
    if (e.name.empty() && e.text.empty() && !last) continue;  // a gap compiles back to this
    // Entries are separated by a blank line, which the reader skips.
    if (!out.empty()) out += '\n';
    out += "=== " + std::to_string(i + 1);
    if (!e.name.empty()) out += " " + NameSource(e.name);
    out += '\n';
    for (const std::string& line : TextLines(e.text)) out += line + '\n';
  }
  return out;
}

}  // namespace slc
