// Seams for driving the configuration program in-process: a sysop who types one key each
// time the program waits for one, a virtual clock that hands those keys over, a screen
// library of plain marker texts and a temporary working directory.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/screen_library.h"
#include "config/setup_io.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/local_terminal.h"
#include "setup/config_form.h"
#include "tests/support/test_door.h"

namespace setuptest {

// The extended keys by name.
inline const std::string kUp = platform::ExtendedKey(platform::scan::kUp);
inline const std::string kDown = platform::ExtendedKey(platform::scan::kDown);
inline const std::string kLeft = platform::ExtendedKey(platform::scan::kLeft);
inline const std::string kRight = platform::ExtendedKey(platform::scan::kRight);
inline const std::string kHome = platform::ExtendedKey(platform::scan::kHome);
inline const std::string kEnd = platform::ExtendedKey(platform::scan::kEnd);
inline const std::string kIns = platform::ExtendedKey(platform::scan::kIns);
inline const std::string kDel = platform::ExtendedKey(platform::scan::kDel);
inline const std::string kAltC = platform::ExtendedKey(platform::scan::kAltC);
inline const std::string kAltR = platform::ExtendedKey(platform::scan::kAltR);
inline const std::string kPgDn = platform::ExtendedKey(platform::scan::kPgDn);
inline const std::string kF1 = platform::ExtendedKey(platform::scan::kF1);
inline const std::string kEnter = "\r", kEsc = "\x1b", kBackspace = "\b", kTab = "\t";

// The program waited for a key when the script had none left.
struct OutOfKeys : std::runtime_error {
  OutOfKeys() : std::runtime_error("the program waits for a key the script does not have") {}
};

// The sysop at the keyboard: each scripted key is pressed while the program waits for a
// key, so keys are not typed ahead unless a test says so.
class SysopKeyboard : public platform::LocalTerminal {
 public:
  static constexpr int kFd = 1000;  // a marker the clock recognises; never polled for real

  std::string ReadKey() override {
    if (ready_.empty()) return "";
    std::string key = ready_.front();
    ready_.pop_front();
    return key;
  }
  int PollFd() const override { return kFd; }
  bool HasKeyboard() const override { return true; }

  // Keys pressed one by one, each character of `chars` a key.
  SysopKeyboard& Type(const std::string& chars) {
    for (char c : chars) script_.push_back({std::string(1, c)});
    return *this;
  }
  // One key (a plain byte or an extended key), pressed `times` times.
  SysopKeyboard& Press(const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) script_.push_back({key});
    return *this;
  }
  // Blanks the field being edited (Alt-C) and types `text` into it.
  SysopKeyboard& Retype(const std::string& text) {
    Press(platform::ExtendedKey(platform::scan::kAltC));
    return Type(text);
  }
  // Esc to leave the form, then Y at the save prompt.
  SysopKeyboard& Save() { return Press("\x1b").Type("Y"); }
  // A key typed ahead, arriving together with the key before it.
  SysopKeyboard& Ahead(const std::string& key) {
    if (script_.empty()) script_.push_back({});
    script_.back().push_back(key);
    return *this;
  }
  // Presses the next scripted key (with any typed ahead along with it).
  void Release() {
    if (script_.empty()) throw OutOfKeys();
    for (std::string& key : script_.front()) ready_.push_back(std::move(key));
    script_.pop_front();
  }
  bool Waiting() const { return ready_.empty(); }
  bool Done() const { return script_.empty() && ready_.empty(); }

 private:
  std::deque<std::vector<std::string>> script_;
  std::deque<std::string> ready_;
};

// Virtual time in which a wait on the keyboard is when the sysop presses the next key.
class SysopClock : public platform::VirtualClock {
 public:
  explicit SysopClock(SysopKeyboard& keys) : keys_(keys) {}
  void Wait(std::span<const int> fds, double seconds) override {
    bool forKey = false;
    for (int fd : fds) forKey = forKey || fd == SysopKeyboard::kFd;
    if (forKey && keys_.Waiting()) keys_.Release();
    if (!forKey && onPause) onPause();
    VirtualClock::Wait(fds, seconds);
  }

  // Called at every wait that is not for a key (the program's timed pauses).
  std::function<void()> onPause;

 private:
  SysopKeyboard& keys_;
};

// An entry text that writes `text` at (row, col) in yellow on black.
inline std::string MarkerEntry(int row, int col, const std::string& text) {
  return std::string("\x1bP") + static_cast<char>(row) + static_cast<char>(col) +
         "\x1b"
         "F\x0e\x1b"
         "B0" +
         text;
}

// Where each of the program's entries writes its marker, and what it says.
inline std::string MarkerText(int n) {
  if (n >= 57 && n <= 70) return MarkerEntry(18, 4, "Help for field " + std::to_string(n - 56));
  switch (n) {
    case 56: {
      std::string form = MarkerEntry(1, 2, "Setup form");
      for (int f = 1; f <= setup::kFormFields; ++f) {
        form += MarkerEntry(setup::kFields[f - 1].row, 2, "Field " + std::to_string(f));
      }
      return form;
    }
    case 55:
      return MarkerEntry(14, 30, "No bulletin directory");
    case 71:
      return MarkerEntry(14, 30, "Create the node table? Y/N");
    case 72:
      return MarkerEntry(8, 42, "DORINFO note");
    case 73:
      return MarkerEntry(3, 8, "Node table") + MarkerEntry(17, 8, "Node table end");
    case 74:
      return MarkerEntry(18, 4, "Node list help");
    case 75:
      return MarkerEntry(18, 4, "Port help");
    case 76:
      return MarkerEntry(18, 4, "IRQ help");
    case 77:
      return MarkerEntry(18, 4, "Drop directory help");
    case 78:
      return MarkerEntry(2, 2, "Closing screen");
    case 79:
      return MarkerEntry(14, 30, "Directory unusable");
    case 80:
      return MarkerEntry(18, 4, "Save? Y N Esc");
    case 81:
      return MarkerEntry(19, 4, "Writing");
    default:
      return "";
  }
}

// A screen library of entries 1 to 81 holding the marker texts.
inline std::string MarkerLibrary() {
  std::vector<config::SlbEntry> entries;
  for (int n = 1; n <= 81; ++n) entries.push_back({"E" + std::to_string(n), MarkerText(n)});
  const std::vector<uint8_t> bytes = config::BuildLibrary(entries);
  return std::string(bytes.begin(), bytes.end());
}

// The program over the seams, in a temporary working directory that holds the library.
class SetupFixture : public ::testing::Test {
 protected:
  SetupFixture() : files(dir.path()), clock(keys), io{console, keys, clock, files} {
    dir.Write("CRTWALLS.SLB", MarkerLibrary());
  }

  // Runs the program; nullopt when it was still waiting for a key at the script's end.
  std::optional<setup::Ending> Run() {
    try {
      return setup::RunSetup(io);
    } catch (const OutOfKeys&) {
      return std::nullopt;
    }
  }
  // Writes a configuration file of the given lines, each ended by CR LF.
  void WriteConfig(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    dir.Write("CRTWALLS.CFG", text);
  }
  // The lines of the written configuration file (split at CR LF).
  std::vector<std::string> ConfigLines() const {
    std::vector<std::string> lines;
    const std::string text = dir.Read("CRTWALLS.CFG");
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  // A console row without trailing blanks.
  std::string Row(int row) const { return cwtest::ConsoleRow(console, row); }
  // `len` characters of a row from `col`.
  std::string Text(int row, int col, int len) const {
    return cwtest::ConsoleText(console, row, col, len);
  }
  // The attribute of one cell.
  int Attr(int row, int col) const { return console.CellAt(row, col).attr; }
  // True when the help window shows `text` on its first row.
  bool HelpShows(const std::string& text) const { return Text(18, 4, text.size()) == text; }

  cwtest::TempDir dir;
  platform::Files files;
  platform::Console console;
  SysopKeyboard keys;
  SysopClock clock;
  setup::SetupIo io;
};

}  // namespace setuptest
