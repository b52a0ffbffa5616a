/*
 * Runs the start of a door session after the configuration is read and shows the pictures, help
 * pages and wipes that use the local console. StartUp attaches the console, calls ParaInitialize,
 * asks the caller's terminal about RIPscrip, draws the two sysop status lines and asks the opening
 * questions, ending the run through EndRun on a refusal. AttachableTerminal lets the console be
 * switched between a real local terminal and a headless one, with an optional watching terminal
 * that sees every frame and supplies keys only when the inner one has none. The status lines on
 * rows 24 and 25 are kept apart from the 23-row window, which SysopLines and ToggleKeyBoard
 * restore after writing there.
 */
#include "vrl_lib/startup.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "config/shipped_files.h"
#include "platform/cp437.h"
#include "platform/screen_buffer.h"
#include "vrl_lib/closing.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace vrl {

namespace {

// Bytes from the first of these on are not part of a picture; see PictureContent.
constexpr char kEndOfFile = '\x1A';
constexpr const char* kClearScreen = "\x1b[2J";
// Pieces a picture is shown in, before the rest of its bytes.
constexpr size_t kPictureSlices = 23;
// Screen-library entries of the start-up and the help pager.
constexpr int kOpeningScreen = 1;
// Entry 3 is shown only when a midnight time cut applies; entry 9 only when the run is not yet in
// colour mode.
constexpr int kTimeCutQuestion = 3;
constexpr int kTerminalQuestion = 9;
constexpr int kHelpFrame = 18;
constexpr int kHelpMore = 19;
constexpr int kHelpLast = 20;
// The blank in the light grey the wipes leave behind.
constexpr platform::Cell kBlankCell{' ', 0x07};

// Shows `text` at the cursor in foreground `fg`.
void Say(Door& d, int fg, const std::string& text) {
  // Replaces any text still waiting in OutLine, so a caller must have flushed it first.
  d.OutLine = text;
  PrintColor(d, fg, -1);
}

// Reads every byte the caller's line holds right now, as it came: a reply, not keys.
std::string ReadWaiting(Door& d) {
  std::string reply;
  if (d.comm == nullptr) return reply;
  // Stops when the line reports nothing waiting or a read fails; with no line open the reply is
  // empty.
  while (d.comm->CharsWaiting()) {
    const int byte = d.comm->ReadByte();
    if (byte < 0) break;
    reply += static_cast<char>(byte);
  }
  return reply;
}

// Asks the caller's terminal whether it speaks RIPscrip and resets one that does.
void QueryRip(Door& d, TerminalState& terminal) {
  SendRemote(d, kRipQuery);
  TimeDelay(d, 1, false);
  const std::string reply = ReadWaiting(d);
  // The match ignores case; the version comes from the exact 14-byte reply form that RipVersionOf
  // accepts.
  if (FoldUpper(reply).find("RIPSCRIP") != std::string::npos) {
    terminal.RipDetected = true;
    terminal.RipVersion = RipVersionOf(reply);
    d.console.Print("RIPTerm " + terminal.RipVersion + " Detected...", false);
    TimeDelay(d, 1, false);
    d.OutLine = std::string(kRipReset) + "\r";
    PrintColor(d, -1, -1);
  } else {
    terminal.RipDetected = false;
  }
  // Purging both the line and the caller's key queue keeps the terminal's reply from being read
  // later as keystrokes.
  if (d.comm != nullptr) d.comm->Purge();
  d.CallerKeys.Clear();
}

// Waits until the upper-cased key from character set 2 is one of `letters`; returns it.
char AskLetter(Door& d, const std::string& letters) {
  for (;;) {
    // Character set 2 is passed to GetKey; anything other than a single listed letter is ignored
    // and the key is read again.
    GetKey(d, 2);
    const std::string key = FoldUpper(d.KeyIn);
    if (key.size() == 1 && letters.find(key[0]) != std::string::npos) return key[0];
  }
}

// The press-any-key prompt at the foot of the opening screen, and the key.
void PressAnyKey(Door& d) {
  d.OutLine = "* ";
  PrintAt(d, 23, 26, 14, -1, 0);
  Say(d, 15, "Press ");
  Say(d, 14, "Any Key ");
  Say(d, 15, "to continue");
  Say(d, 14, " *");
  GetKey(d, 0);
}

// The opening screen and the questions that decide whether the run goes on.
void OpeningQuestions(Door& d) {
  ShowScreen(d, kOpeningScreen, true, "");
  if (d.MidnightCutMinutes > 0) {
    ShowScreen(d, kTimeCutQuestion, false, "");
    // Refusing the cut ends the run here through EndRun.
    if (AskLetter(d, "YN") == 'N') {
      d.ExitReason = kRefusedTimeCut;
      EndRun(d);
    }
  }
  // Mode 1 is colour and 2 is monochrome; answering A ends the run as having no ANSI.
  if (d.GraphicsMode != 1) {
    ShowScreen(d, kTerminalQuestion, false, "");
    switch (AskLetter(d, "CMA")) {
      case 'C':
        d.GraphicsMode = 1;
        break;
      case 'M':
        d.GraphicsMode = 2;
        break;
      default:
        d.ExitReason = kNoAnsi;
        EndRun(d);
    }
  } else if (d.MidnightCutMinutes == 0) {
    PressAnyKey(d);
  }
}

}  // namespace

void AttachableTerminal::Attach(std::unique_ptr<platform::LocalTerminal> terminal) {
  // A null terminal leaves the current one attached.
  if (!terminal) return;
  inner_ = std::move(terminal);
  attached_ = true;
}

void AttachableTerminal::Detach() {
  // A headless terminal takes the place of the detached one so inner_ is never null for the calls
  // below.
  inner_ = std::make_unique<platform::HeadlessTerminal>();
  attached_ = false;
}

std::string AttachableTerminal::ReadKey() {
  std::string key = inner_->ReadKey();
  // The watching terminal supplies a key only when the inner terminal has none.
  if (key.empty() && watch_) key = watch_->ReadKey();
  return key;
}

void AttachableTerminal::Present(const platform::Console& console) {
  inner_->Present(console);
  if (watch_) watch_->Present(console);
}

void AttachableTerminal::PollFds(std::vector<int>& readFds, std::vector<int>& writeFds) const {
  inner_->PollFds(readFds, writeFds);
  if (watch_) watch_->PollFds(readFds, writeFds);
}

void AttachableTerminal::Serve() {
  inner_->Serve();
  if (watch_) watch_->Serve();
}

bool DrawsOnTerminal(bool localRun, bool callerOnStandardInput, bool stdinIsTerminal) {
  // A remote run draws on the terminal only when the caller is not on standard input and standard
  // input is a terminal.
  if (localRun) return true;
  return !callerOnStandardInput && stdinIsTerminal;
}

std::string RipVersionOf(const std::string& reply) {
  // Only a 14-byte reply is read: the last six bytes form three two-digit groups, so one ending
  // "015400" gives "v01.54.00"; any other length gives "".
  if (reply.size() != 8 + 6) return "";
  const std::string digits = reply.substr(8);
  return "v" + digits.substr(0, 2) + "." + digits.substr(2, 2) + "." + digits.substr(4, 2);
}

void StartUp(Door& d, TerminalState& terminal, const StartUpPlan& plan) {
  d.LastProcedure = "StartUp";
  d.console.Color(7, 0);
  d.console.ClearWindow();
  d.RunStage = 1;
  d.CommOpen = false;
  d.LocalErase = "\x1d \x1d";
  d.RemoteErase = "\b \b";

  // The sysop who asked for a local run, the set-up or the help from the command line sits
  // at this terminal: the console goes there before anything can be shown.
  const CommandOptions options = ParseCommandTail(plan.commandTail);
  const bool sysopAtConsole = options.action != CommandOptions::Action::kRemote;
  // Only the sysop who gave a non-remote action gets the console before ParaInitialize;
  // ParaInitialize may not return for SETUP, EDIT or help.
  if (sysopAtConsole && plan.attachConsole) plan.attachConsole(d, true);

  ParaInitialize(d, plan.commandTail, plan.steps);

  // A caller's run knows only now, after the drop file, whether it is local after all.
  if (!sysopAtConsole && plan.attachConsole) plan.attachConsole(d, d.LocalMode);
  d.LocalDisplay = d.local.Colour() ? 1 : 2;
  d.Multitasker = true;  // every idle wait blocks and so gives the time slice away

  if (d.LocalMode) d.GraphicsMode = d.LocalDisplay;
  // A midnight time cut applies only in multi-node operation.
  if (!d.MultiNode) d.MidnightCutMinutes = 0;

  if (!d.LocalMode) QueryRip(d, terminal);

  SysopLines(d);
  if (d.LocalMode) {
    // Clearing the flag first makes the toggle below always show "KeyBrd".
    terminal.KeyboardIndicator = false;
    ToggleKeyBoard(d, terminal);
  }

  d.console.Color(7, 0);
  d.CurrentFg = 7;
  d.CurrentBg = 0;
  d.InLine = MakeInLine(d);

  // May end the run; the error stage is cleared and the split-screen wipe runs only when the
  // caller went on.
  OpeningQuestions(d);

  d.ErrorStage = 0;
  if (d.SplitScreen) ScrollBox(d);
}

void SysopLines(Door& d) {
  d.LastProcedure = "SysopLines";
  platform::Console& c = d.console;
  c.SetWindow(1, platform::kRows);
  c.ClearWindow();
  c.SetWindow(24, 25);
  c.Color(0, 7);
  c.ClearWindow();
  // Whole minutes rounded down, so 90 seconds gives 1 and -61 seconds gives -2.
  d.MinutesLeft = d.TimeLeftSecs >= 0 ? d.TimeLeftSecs / 60 : -((-d.TimeLeftSecs + 59) / 60);

  std::string baud = "Baud: " + d.BaudText;
  if (d.UseFossil) baud += " F";
  if (!d.NodeNumber.empty()) baud += " / Node " + d.NodeNumber;
  c.Locate(24, 2);
  c.Print(baud, false);

  // The title sits in the middle; after a speed text that already reaches it, one blank on.
  const std::string title = d.GameTitle + " " + d.GameVersion;
  // The title is centred in 79 columns but starts at least one blank after the speed text: with a
  // 12-byte speed text it starts no further left than column 15; the part past the last column is
  // cut.
  int titleCol = (79 - static_cast<int>(title.size())) / 2;
  const int afterBaud = 2 + static_cast<int>(baud.size()) + 1;
  if (titleCol < afterBaud) titleCol = afterBaud;
  if (titleCol <= platform::kCols) {
    c.Locate(24, titleCol);
    c.Print(title.substr(0, platform::kCols - titleCol + 1), false);
  }
  c.Locate(24, 72);
  c.Print("Time:", false);
  const std::string minutes = (d.MinutesLeft >= 0 ? " " : "") + std::to_string(d.MinutesLeft);
  c.Locate(24, 77);
  // Non-negative minutes get a leading blank, and the text is cut at the screen's last column.
  c.Print(minutes.substr(0, platform::kCols - 77 + 1), false);

  const int nameLength = static_cast<int>(d.UserName.size());
  // The name, cut to 19 bytes, is padded with stars so a 10-byte name gets 8; a name of 18 bytes
  // or more gets none.
  const int stars = std::max(1, 19 - nameLength) - 1;
  c.Locate(25, 2);
  c.Print("User: [" + d.UserName.substr(0, 19) + " " + std::string(stars, '*') + "]", false);
  c.Locate(25, 31);
  c.Print("[F1]=TimeUp", false);
  c.Locate(25, 45);
  c.Print("[F2]=TimeDn", false);
  c.Locate(25, 59);
  c.Print("[F7]=Chat", false);
  c.Locate(25, 71);
  c.Print("[F10]=BBS", false);

  // Ends with the 23-row window active and the cursor at its top left, where the game's output
  // starts.
  c.SetWindow(1, 23);
  c.Locate(1, 1);
  c.ShowCursor(true);
}

void ToggleKeyBoard(Door& d, TerminalState& terminal) {
  d.LastProcedure = "ToggleKeyBoard";
  terminal.KeyboardIndicator = !terminal.KeyboardIndicator;
  const std::string text = terminal.KeyboardIndicator ? "KeyBrd" : "      ";
  // The colours and cursor are saved first because writing on the status row moves both and widens
  // the window.
  const int fg = d.CurrentFg, bg = d.CurrentBg;
  const int row = d.console.row(), col = d.console.col();
  platform::Console& c = d.console;
  c.SetWindow(1, platform::kRows);
  c.Color(0, 7);
  c.Locate(24, 64);
  c.Print(text, false);
  c.SetWindow(1, 23);
  c.Locate(row, col);
  c.Color(fg, bg);
  d.OutLine.clear();
  // Printing an empty line at the restored position brings the output layer's cursor and colours
  // back in step with the console.
  PrintAt(d, row, col, fg, bg, 0);
  d.console.ShowCursor(true);
}

void UseKeyboardToggle(Door& d, TerminalState& terminal) {
  d.hooks.toggleKeyBoard = [&d, &terminal] { ToggleKeyBoard(d, terminal); };
}

std::string PictureContent(const std::string& file) {
  const size_t mark = file.find(kEndOfFile);
  if (mark != std::string::npos) return file.substr(0, mark);
  // Without the end-of-file mark the last byte is dropped; an empty file stays empty.
  return file.empty() ? file : file.substr(0, file.size() - 1);
}

void DisplayAnsAsc(Door& d) {
  d.LastProcedure = "DisplayAnsAsc";
  std::string ext;
  if (d.GraphicsMode == 1) {
    ext = ".ANS";
  } else if (d.GraphicsMode == 2) {
    ext = ".ASC";
  } else {
    return;
  }
  // The data directory's own picture, else the installed one.
  const std::optional<std::string> found = config::FindShippedFile(d.files, d.DataFile(ext));
  if (!found) return;
  const std::string& path = *found;

  d.OutLine.clear();
  PrintAt(d, 1, 1, 16, 0, 0);
  const platform::Bytes bytes = FileOp(d, [&] { return d.files.ReadAll(path, d.SharedLock()); });
  std::string content = PictureContent(std::string(bytes.begin(), bytes.end()));
  if (const size_t clear = content.find(kClearScreen); clear != std::string::npos) {
    // Only the first clear-screen sequence is removed; its four bytes are the length of
    // kClearScreen.
    content.erase(clear, 4);
  }

  // The status lines belong to the sysop: a picture drawn over them gives them back.
  std::array<platform::Cell, 2 * platform::kCols> status;
  for (int col = 1; col <= platform::kCols; ++col) {
    status[col - 1] = d.console.CellAt(24, col);
    status[platform::kCols + col - 1] = d.console.CellAt(25, col);
  }
  auto restoreStatus = [&] {
    for (int col = 1; col <= platform::kCols; ++col) {
      d.console.PutCell(24, col, status[col - 1]);
      d.console.PutCell(25, col, status[platform::kCols + col - 1]);
    }
  };

  // A picture of 100 bytes gives slices of 4: pieces 0 to 22 take 92 bytes and the last piece the
  // remaining 8; under 23 bytes every piece but the last is empty.
  const size_t slice = content.size() / kPictureSlices;
  for (size_t i = 0; i <= kPictureSlices; ++i) {
    const size_t start = i * slice;
    const std::string piece =
        i < kPictureSlices ? content.substr(start, slice) : content.substr(start);
    d.console.AnsiWrite(piece);
    d.local.Present(d.console);
    d.KeyIn = d.local.ReadKey();
    if (!d.LocalMode) {
      CheckCarrier(d);
      d.KeyIn = SerialPort(d);
      SendRemote(d, piece);
    }
    // An S key stops the picture at once, skipping the pause and the wipe but still giving back
    // the status lines.
    if (FoldUpper(d.KeyIn) == "S") {
      restoreStatus();
      d.RetryCount = 0;
      return;
    }
  }
  restoreStatus();
  d.RetryCount = 0;
  TimeDelay(d, 5, true);
  ScrollTen(d);
}

void ViewHelp(Door& d, int count, int firstEntry) {
  d.LastProcedure = "ViewHelp";
  d.ShowTimeOnRemote = false;
  ShowScreen(d, kHelpFrame, true, "");
  // Between entries the "more" screen waits for a key; A leaves at once, without the last screen,
  // and any other key clears the page area for the next entry.
  for (int entry = firstEntry; entry < firstEntry + count; ++entry) {
    ShowScreen(d, entry, false, "");
    if (entry == firstEntry + count - 1) break;
    ShowScreen(d, kHelpMore, false, "");
    GetKey(d, 1);
    if (FoldUpper(d.KeyIn) == "A") return;
    ClearLine(d, 4, 1, 21);
    ClearLine(d, 23, 1, 23);
  }
  ShowScreen(d, kHelpLast, false, "");
  GetKey(d, 1);
  ClearLine(d, 23, 26, 23);
}

void Scroll(Door& d, int top, int left, int bottom, int right, int lines, int attribute) {
  d.console.ScrollRect(top, left, bottom, right, lines, static_cast<uint8_t>(attribute));
}

void ScrollTen(Door& d) {
  d.LastProcedure = "ScrollTen";
  // Five blocks of 16 columns, neighbouring blocks scrolling in opposite directions in each half,
  // for 12 passes.
  constexpr int kBlockLefts[] = {1, 17, 33, 49, 65};
  for (int pass = 0; pass < 12; ++pass) {
    int upperDirection = -1;  // the first block of the upper rows moves down
    int lowerDirection = 1;   // the first block of the lower rows moves up
    for (int left : kBlockLefts) {
      Scroll(d, 1, left, 12, left + 15, upperDirection, 7);
      Scroll(d, 13, left, 23, left + 15, lowerDirection, 7);
      upperDirection = -upperDirection;
      lowerDirection = -lowerDirection;
    }
    TimeDelay(d, 0.0075, false);
  }
}

void ScrollBox(Door& d) {
  d.LastProcedure = "ScrollBox";
  platform::Console& c = d.console;
  constexpr int kHalf = platform::kCols / 2;
  // Each pass moves rows 3 to 16 one column outwards from the middle and puts a grey blank at the
  // two middle columns, so after half the width in passes those rows are blank.
  for (int pass = 0; pass < kHalf; ++pass) {
    for (int row = 3; row <= 16; ++row) {
      for (int col = 1; col < kHalf; ++col) c.PutCell(row, col, c.CellAt(row, col + 1));
      c.PutCell(row, kHalf, kBlankCell);
      for (int col = platform::kCols; col > kHalf + 1; --col) {
        c.PutCell(row, col, c.CellAt(row, col - 1));
      }
      c.PutCell(row, kHalf + 1, kBlankCell);
    }
    TimeDelay(d, 0.0075, false);
  }
}

std::string ConsoleText(const platform::Console& console) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 23; ++row) {
    std::string text;
    const std::string bytes = console.screen().RowText(row);
    // Trailing blanks are cut before each CP437 byte is turned into UTF-8; blank rows at the foot
    // are dropped, so an empty screen gives "".
    const size_t end = bytes.find_last_not_of(' ');
    if (end != std::string::npos) {
      for (size_t i = 0; i <= end; ++i) {
        platform::AppendUtf8(text, platform::Cp437ToUnicode(static_cast<uint8_t>(bytes[i])));
      }
    }
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

}  // namespace vrl
