// The opening of a door run: where the local console is drawn, the sysop's status lines,
// the caller's terminal (RIPscrip), the opening questions, the picture file, the help pager
// and the wipe effects of the local screen.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/local_terminal.h"
#include "vrl_lib/door.h"
#include "vrl_lib/para_initialize.h"

namespace vrl {

// The sysop's terminal as the door sees it for the whole run: kept in memory (headless)
// until the run's kind is known, then attached to a real terminal or left headless.
class AttachableTerminal : public platform::LocalTerminal {
 public:
  AttachableTerminal() : inner_(std::make_unique<platform::HeadlessTerminal>()) {}
  // Puts the console on `terminal` from now on; nullptr keeps it headless.
  void Attach(std::unique_ptr<platform::LocalTerminal> terminal);
  // Gives the real terminal back to the shell and goes headless again.
  void Detach();
  // True while a real terminal is attached.
  bool attached() const { return attached_; }
  // Also shows the console to sysop viewers through `watch` (their keys count as local
  // keys); nullptr closes it.
  void AttachWatch(std::unique_ptr<platform::LocalTerminal> watch) { watch_ = std::move(watch); }

  // Keys come from the terminal in use first, then from the viewers.
  std::string ReadKey() override;
  int PollFd() const override { return inner_->PollFd(); }
  void Present(const platform::Console& console) override;
  void PollFds(std::vector<int>& readFds, std::vector<int>& writeFds) const override;
  void Serve() override;
  // The rest passes through to the terminal in use.
  bool Colour() const override { return inner_->Colour(); }
  bool HasKeyboard() const override { return inner_->HasKeyboard(); }
  void Suspend() override { inner_->Suspend(); }
  void Resume() override { inner_->Resume(); }

 private:
  std::unique_ptr<platform::LocalTerminal> inner_;
  std::unique_ptr<platform::LocalTerminal> watch_;
  bool attached_ = false;
};

// Whether the console is drawn on the terminal of standard input/output: always in a local
// run, in a caller's run only when the caller's line is not standard input and standard
// input is a terminal.
bool DrawsOnTerminal(bool localRun, bool callerOnStandardInput, bool stdinIsTerminal);

// What the start-up learns about the caller's terminal, and the sysop's keyboard mark.
struct TerminalState {
  bool RipDetected = false;        // the caller's terminal answered the RIPscrip query
  std::string RipVersion;          // "v01.54.00", or "" when no usable version came back
  bool KeyboardIndicator = false;  // "KeyBrd" shows on the status line
};

// How the start-up reaches the parts of the run that live outside the door library.
struct StartUpPlan {
  std::string commandTail;  // the program's arguments joined by blanks
  StartSteps steps;         // node table, drop file, sibling programs
  // Puts the console where it is drawn once the run's kind is known (localRun true for the
  // sysop at the console). Empty: the console stays on the terminal it has.
  std::function<void(Door&, bool localRun)> attachConsole;
};

// The RIPscrip query sent to the caller's terminal.
inline constexpr const char* kRipQuery = "\x1b[!";
// The reset sent to a RIPscrip terminal (text window, mouse fields off, end of scenes).
inline constexpr const char* kRipReset = "!|w0000270N02|1K|#|#|#";

// The version text of a RIPscrip reply: "v" and the six digits after the reply's eighth
// character as three groups joined by "."; "" when those are not exactly six characters.
std::string RipVersionOf(const std::string& reply);

// Opens the run: erase strings, the console's place, the configuration and the caller
// (ParaInitialize), the RIPscrip query in a caller's run, the status lines, the log's entry
// line, the opening screen and its questions. Returns when the caller may start; ends the
// run itself when the caller refuses the time cut or has no ANSI terminal.
void StartUp(Door& d, TerminalState& terminal, const StartUpPlan& plan);

// Draws the sysop's two status lines on rows 24 and 25 of the local console.
void SysopLines(Door& d);
// Flips the keyboard mark and shows "KeyBrd" or blanks on the status line.
void ToggleKeyBoard(Door& d, TerminalState& terminal);
// Makes Alt-K flip the keyboard mark of `terminal` (the door's toggleKeyBoard hook).
void UseKeyboardToggle(Door& d, TerminalState& terminal);

// The part of a picture file that is shown: up to its first end-of-file mark (byte 26), so
// a SAUCE record after the mark is never shown; a file without a mark loses its last byte.
std::string PictureContent(const std::string& file);
// Shows FileBase + ".ANS" (GraphicsMode 1) or ".ASC" (GraphicsMode 2) on both screens in
// 24 pieces, stopped by "S"; then a pause of five seconds and the ScrollTen wipe.
void DisplayAnsAsc(Door& d);

// Shows `count` screen-library entries from `firstEntry` as help pages in the help frame.
void ViewHelp(Door& d, int count, int firstEntry);

// Scrolls a rectangle of the local screen by `lines` rows (up when positive), blanking
// with `attribute`.
void Scroll(Door& d, int top, int left, int bottom, int right, int lines, int attribute);
// Wipes the local game window in ten blocks scrolling in turns up and down.
void ScrollTen(Door& d);
// Parts rows 3 to 16 of the local screen in the middle and pushes both halves off the sides.
void ScrollBox(Door& d);

// The console's rows 1 to 23 as UTF-8 text, trailing blanks and blank rows at the end left
// out: what stays on the sysop's terminal after the run.
std::string ConsoleText(const platform::Console& console);

}  // namespace vrl
