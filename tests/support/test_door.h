// A whole door over test seams: virtual clock, scripted local keys, a loopback caller,
// a temporary data directory, and a model of the caller's terminal.
#pragma once

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/local_terminal.h"
#include "platform/screen_buffer.h"
#include "serial/connection.h"
#include "vrl_lib/door.h"

namespace cwtest {

// The caller's terminal: eats the bytes the door sent and shows rows and colours.
class CallerScreen {
 public:
  CallerScreen() : ansi_(screen_) {}
  // Feeds bytes the door sent.
  void Feed(const std::string& bytes) { ansi_.Write(bytes); }
  // Row text, trailing blanks removed.
  std::string Row(int row) const;
  // `len` characters of a row from `col`.
  std::string Text(int row, int col, int len) const;
  int Fg(int row, int col) const { return screen_.Fg(row, col); }
  int Bg(int row, int col) const { return screen_.Bg(row, col); }
  int row() const { return screen_.row; }
  int col() const { return screen_.col; }
  int bells() const { return ansi_.bells(); }
  const platform::ScreenBuffer& buffer() const { return screen_; }

 private:
  platform::ScreenBuffer screen_;
  platform::AnsiInterpreter ansi_;
};

// Local keys for tests: a queue the test fills, optionally a key at a virtual time.
class ScriptedTerminal : public platform::LocalTerminal {
 public:
  std::string ReadKey() override;
  bool HasKeyboard() const override { return true; }
  bool Colour() const override { return colour; }
  // Queues plain keys, one per byte.
  void Type(const std::string& keys);
  // Queues one extended key by its scan character.
  void Press(char scanChar);
  bool empty() const { return keys_.empty(); }
  bool colour = true;

 private:
  std::deque<std::string> keys_;
};

// Text of a console row, trailing blanks removed.
std::string ConsoleRow(const platform::Console& console, int row);
// `len` characters of a console row from `col`.
std::string ConsoleText(const platform::Console& console, int row, int col, int len);

// A fresh temporary directory, removed when the object goes.
// Sets an environment variable for one test (nullptr: unsets it) and puts the old value
// back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  // Writes a file (bytes as given).
  void Write(const std::string& name, const std::string& bytes) const;
  // Reads a file whole ("" when missing).
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Everything a door test needs, wired together. The door starts in a remote run over the
// loopback line with ANSI colour, identity globals set as the game sets them.
struct TestDoor {
  TestDoor();
  // Bytes sent to the caller since the last call, also fed to `caller`.
  std::string Sent();
  // Makes the door local (no caller line).
  void MakeLocal();

  TempDir dir;
  platform::VirtualClock clock;
  platform::Console console;
  ScriptedTerminal local;
  platform::Files files;
  serial::LoopbackConnection line;
  vrl::Door door;
  CallerScreen caller;
};

}  // namespace cwtest
