#include "vrl_lib/screens.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "config/shipped_files.h"
#include "vrl_lib/output.h"

namespace vrl {

namespace {

constexpr char kEsc = '\x1b';

// The macro words in the order they are looked for: longer words before the shorter
// words they contain.
enum class Macro {
  kGameName,
  kVersion,
  kCopyright,
  kBbsType,
  kComment,
  kAdj,
  kConfigSysop,
  kConfigBbs,
  kBbs,
  kSysop,
  kFileBase
};
constexpr std::array<std::pair<std::string_view, Macro>, 11> kMacroWords{{
    {"GAMENAME", Macro::kGameName},
    {"VERSION", Macro::kVersion},
    {"COPYRIGHT", Macro::kCopyright},
    {"BBSTYPE", Macro::kBbsType},
    {"COMMENT", Macro::kComment},
    {"ADJ", Macro::kAdj},
    {"CONFIGSYSOP", Macro::kConfigSysop},
    {"CONFIGBBS", Macro::kConfigBbs},
    {"BBS", Macro::kBbs},
    {"SYSOP", Macro::kSysop},
    {"FN", Macro::kFileBase},
}};

// The door value a macro word stands for.
std::string MacroValue(const Door& d, Macro m) {
  switch (m) {
    case Macro::kGameName:
      return d.GameTitle;
    case Macro::kVersion:
      return "Version " + d.GameVersion;
    case Macro::kCopyright:
      return d.CopyrightLine;
    case Macro::kBbsType:
      return d.BBSType;
    case Macro::kComment:
      return d.CommentLine;
    case Macro::kAdj:
      return std::to_string(d.MidnightCutMinutes);
    case Macro::kConfigSysop:
    case Macro::kSysop:
      return d.SysopName;
    case Macro::kConfigBbs:
    case Macro::kBbs:
      return d.BBSName;
    case Macro::kFileBase:
      return d.FileBase;
  }
  return "";
}

// A colour byte of an ESC "F"/"B" command: its value, the character "0" standing for 0.
int ColourByte(char c) {
  return c == '0' ? 0 : static_cast<unsigned char>(c);
}

// Reads the text of one entry from the library file (the data directory's, or the installed
// one for an entry it lacks), under the shared lock in multi-node operation. The file is
// open only while it is read, so no display holds it.
std::string ReadLibraryEntry(Door& d, int entry, const std::string& extension) {
  std::string ext = extension;
  ext.erase(0, ext.find_first_not_of(' '));
  ext.erase(ext.find_last_not_of(' ') + 1);
  if (ext.empty()) ext = "SLB";
  const std::string path = d.FileBase + "." + ext;
  return FileOp(d, [&] { return config::ReadShippedEntry(d.files, path, entry, d.SharedLock()); });
}

}  // namespace

std::string MacroFieldText(const Door& d, const std::string& field) {
  int width = static_cast<int>(field.size());
  for (const auto& [word, macro] : kMacroWords) {
    if (field.find(word) == std::string::npos) continue;
    std::string value = MacroValue(d, macro);
    if (macro == Macro::kAdj) return value;  // the field shrinks to the number
    int start = 1;                           // 1-based column of the field where the value begins
    if (field.find('~') != std::string::npos) {
      start = std::max(1, (width - static_cast<int>(value.size()) + 1) / 2);
    }
    std::string out(width, ' ');
    for (int i = 0; i < static_cast<int>(value.size()) && start - 1 + i < width; ++i) {
      out[start - 1 + i] = value[i];
    }
    return out;
  }
  return std::string(width, ' ');
}

void ShowScreen(Door& d, int entry, bool clearFirst, const std::string& extension) {
  if (clearFirst) {
    d.OutLine.clear();
    PrintAt(d, 1, 1, 16, 0, 0);
  }
  const std::string text = ReadLibraryEntry(d, entry, extension);

  // True when a listing key the last print picked up asks to stop the display.
  auto stopAsked = [&d] {
    return d.PollKeyAfterPrint && !d.KeyIn.empty() &&
           d.AbortKeys.find(d.KeyIn) != std::string::npos;
  };
  // Shows the text gathered so far; true when a key picked up meanwhile stops the display.
  auto flush = [&] {
    if (!d.OutLine.empty()) PrintColor(d, -1, -1);
    return stopAsked();
  };

  const size_t n = text.size();
  size_t i = 0;
  bool stopped = false;
  while (i < n && !stopped) {
    const char b = text[i];
    if (b == '@') {
      // Every print may pick up a key, so each one is followed by the check.
      if (flush()) {
        stopped = true;
        break;
      }
      size_t close = text.find('@', i + 1);
      size_t end = close == std::string::npos ? n : close + 1;  // unterminated: to the end
      d.OutLine = MacroFieldText(d, text.substr(i, end - i));
      PrintColor(d, -1, -1);
      i = end;
      stopped = stopAsked();
    } else if (b == kEsc) {
      if (flush()) {
        stopped = true;
        break;
      }
      if (i + 1 >= n) break;  // a lone ESC at the end is dropped
      const char cmd = text[i + 1];
      const size_t operands = cmd == 'P' ? 2 : (cmd == 'F' || cmd == 'B' || cmd == 'J') ? 1 : 0;
      if (i + 1 + operands >= n && operands > 0) break;  // a command cut off by the end
      switch (cmd) {
        case 'F':
          ChangeColor(d, ColourByte(text[i + 2]), -1);
          break;
        case 'B':
          ChangeColor(d, -1, ColourByte(text[i + 2]));
          break;
        case 'J':
          d.OutLine =
              std::string(1, kEsc) + "J" + std::to_string(static_cast<unsigned char>(text[i + 2]));
          PrintColor(d, -1, -1);
          break;
        case 'P':
          d.OutLine.clear();
          PrintAt(d, static_cast<unsigned char>(text[i + 2]),
                  static_cast<unsigned char>(text[i + 3]), -1, -1, 0);
          break;
        default:
          break;  // the ESC is dropped and the next byte is read as text
      }
      i += 1 + (operands > 0 ? 1 + operands : 0);
      stopped = stopAsked();
    } else {
      d.OutLine += b;
      ++i;
    }
  }
  if (!stopped && !stopAsked() && !d.OutLine.empty()) PrintColor(d, -1, -1);
  d.OutLine.clear();
}

void UseScreenLibrary(Door& d) {
  d.hooks.showScreen = [&d](int entry, bool clear) { ShowScreen(d, entry, clear, ""); };
}

}  // namespace vrl
