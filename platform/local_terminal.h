// The sysop's side of the door: where the console is shown and the local keys come from.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace platform {

// Extended-key scan characters (the byte after the zero of a PC extended key).
namespace scan {
inline constexpr char kF1 = ';', kF2 = '<', kF7 = 'A', kF10 = 'D';
inline constexpr char kAltK = '%', kAltC = '.', kAltR = '\x13';
inline constexpr char kUp = 'H', kDown = 'P', kLeft = 'K', kRight = 'M';
inline constexpr char kHome = 'G', kEnd = 'O', kPgUp = 'I', kPgDn = 'Q', kIns = 'R', kDel = 'S';
}  // namespace scan

// Builds the two-byte form of an extended key: a zero byte then the scan character.
inline std::string ExtendedKey(char scanChar) {
  return std::string(1, '\0') + scanChar;
}

class LocalTerminal {
 public:
  virtual ~LocalTerminal() = default;
  // Next local key without waiting: "" when none, one byte for a plain key, or a zero byte
  // followed by the scan character for an extended key.
  virtual std::string ReadKey() = 0;
  // Descriptor to poll for local keys, or -1 when there is none.
  virtual int PollFd() const { return -1; }
  // Brings the visible screen up to date with the console model. Never waits: output the
  // terminal cannot take yet is held and leaves in Serve().
  virtual void Present(const Console&) {}
  // Adds the descriptors the door's wait watches for this terminal: readable ones (keys,
  // viewers knocking) and, while output is held, writable ones.
  virtual void PollFds(std::vector<int>& readFds, std::vector<int>& writeFds) const {
    (void)writeFds;
    if (const int fd = PollFd(); fd >= 0) readFds.push_back(fd);
  }
  // Serves what a wait woke for: sends held output, takes connections and input; never waits.
  virtual void Serve() {}
  // True when the display can show colours (false: the monochrome adapter).
  virtual bool Colour() const { return true; }
  // True when a real keyboard exists (sysop keys can be pressed).
  virtual bool HasKeyboard() const { return false; }
  // Gives the terminal back to the shell (before starting another program, or at the end).
  virtual void Suspend() {}
  // Takes the terminal again after Suspend().
  virtual void Resume() {}
};

// No local screen and no keyboard: the console lives in memory only.
class HeadlessTerminal : public LocalTerminal {
 public:
  std::string ReadKey() override { return ""; }
};

// Opens the curses terminal on standard input/output; nullptr when stdin is not a terminal.
// A `footer` is shown below the console's 25 rows where the terminal has room for it.
std::unique_ptr<LocalTerminal> OpenCursesTerminal(const std::string& footer = "");
// Writes `bytes` to `fd` (a terminal, a pipe, a file) without waiting longer than `seconds`
// on one that takes nothing (XOFF, a frozen session): the rest is then dropped. False when
// not everything was written.
bool WriteWithin(int fd, std::string_view bytes, double seconds);

// Opens the curses terminal on the terminal open as `fd` (taken over), of type `termType`
// (nullptr: $TERM); nullptr when curses cannot start there.
std::unique_ptr<LocalTerminal> OpenCursesTerminalOn(int fd, const char* termType,
                                                    const std::string& footer = "");

}  // namespace platform
