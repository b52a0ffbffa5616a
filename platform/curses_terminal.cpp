// The sysop's terminal drawn with ncursesw: the console model shown cell by cell, local keys
// read without waiting and mapped to PC keys.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "platform/curses_keys.h"
#include "platform/local_terminal.h"

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace platform {

namespace {

// Bells rung for one screen update at most.
constexpr uint64_t kMostBells = 8;

// PC colour index (0-7) to the curses colour number.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// How the PC colours reach the terminal.
enum class ColourMode {
  kMono,     // no colours: the monochrome adapter's rendering
  kEight,    // 8 colours: bright foregrounds as bold
  kSixteen,  // 16 colours: pair 1 + bg * 16 + fg
};

// The curses colour for PC colour 0-15 on a terminal with 16 colours.
short CursesColour16(int pc) {
  return static_cast<short>(kPcToCurses[pc & 7] + (pc >= 8 ? 8 : 0));
}

// The colour pair of fg 0-7 on bg 0-7 with 8 colours; light grey on black lands on pair 0,
// which assume_default_colors has made exactly that.
short EightColourPair(int fg, int bg) {
  return static_cast<short>(bg * 8 + ((fg & 7) ^ 7));
}

class CursesTerminal final : public LocalTerminal {
 public:
  // Takes over a screen made by newterm and the two streams it runs on.
  CursesTerminal(SCREEN* screen, FILE* out, FILE* in, std::string footer)
      : screen_(screen), out_(out), in_(in), footer_(std::move(footer)) {
    SetUpModes();
    SetUpColours();
  }

  // Gives the terminal back to the shell and frees the screen.
  ~CursesTerminal() override {
    set_term(screen_);
    if (!suspended_) endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
  }

  std::string ReadKey() override;
  int PollFd() const override { return fileno(in_); }
  void Present(const Console& console) override;
  bool Colour() const override { return mode_ != ColourMode::kMono; }
  bool HasKeyboard() const override { return true; }
  void Suspend() override;
  void Resume() override;

 private:
  void SetUpModes();
  void SetUpColours();
  void DrawCell(int row, int col, Cell cell);
  void PlaceCursor();
  void RedrawFromShadow();
  void DrawFooter();

  SCREEN* screen_;
  FILE* out_;
  FILE* in_;
  std::string footer_;  // shown on row 26 where there is one
  ColourMode mode_ = ColourMode::kMono;
  std::array<std::array<Cell, kCols>, kRows> shadow_{};  // what the terminal shows now
  bool drawnOnce_ = false;
  uint64_t drawnVersion_ = 0;
  int cursorRow_ = 1, cursorCol_ = 1;
  bool cursorVisible_ = true;
  bool cursorBlock_ = false;
  int cursorState_ = -1;  // last value given to curs_set
  bool suspended_ = false;
  uint64_t bellsRung_ = 0;  // the console's bells rung so far
  KeyDecoderState keyState_;
  std::deque<std::string> keys_;  // decoded keys not yet handed out
};

// Input without echo or line editing, keypad decoding, no waiting on reads.
void CursesTerminal::SetUpModes() {
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(25);
  leaveok(stdscr, FALSE);
}

// Picks the colour mode from what the terminal offers and makes its colour pairs.
void CursesTerminal::SetUpColours() {
  if (!has_colors()) return;
  start_color();
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  if (COLORS >= 16 && COLOR_PAIRS > 1 + 7 * 16 + 15) {
    mode_ = ColourMode::kSixteen;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        init_pair(static_cast<short>(1 + bg * 16 + fg), CursesColour16(fg), CursesColour16(bg));
      }
    }
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    mode_ = ColourMode::kEight;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 8; ++fg) {
        const short pair = EightColourPair(fg, bg);
        if (pair != 0) init_pair(pair, kPcToCurses[fg], kPcToCurses[bg]);
      }
    }
  }
}

// Draws one cell (1-based) if it lies on the terminal, in the colours the mode allows.
void CursesTerminal::DrawCell(int row, int col, Cell cell) {
  if (row > getmaxy(stdscr) || col > getmaxx(stdscr)) return;
  const int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
  wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
  attr_t attrs = A_NORMAL;
  short pair = 0;
  switch (mode_) {
    case ColourMode::kSixteen:
      pair = static_cast<short>(1 + bg * 16 + fg);
      break;
    case ColourMode::kEight:
      pair = EightColourPair(fg, bg);
      if (fg >= 8) attrs |= A_BOLD;
      break;
    case ColourMode::kMono:
      // The monochrome adapter: any background is reverse video, black on black is
      // nothing, dark grey is dim and the bright colours bold.
      if (bg > 0) {
        attrs |= A_REVERSE;
      } else if (fg == 0) {
        text[0] = L' ';
      } else if (fg == 8) {
        attrs |= A_DIM;
      } else if (fg > 8) {
        attrs |= A_BOLD;
      }
      break;
  }
  if (cell.attr & 0x80) attrs |= A_BLINK;
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvwadd_wch(stdscr, row - 1, col - 1, &cc);
}

// Puts the footer on the row below the console when the terminal has that row.
void CursesTerminal::DrawFooter() {
  if (footer_.empty() || getmaxy(stdscr) <= kRows) return;
  wattr_set(stdscr, A_REVERSE, 0, nullptr);
  mvwaddnstr(stdscr, kRows, 0, footer_.c_str(), std::min<int>(getmaxx(stdscr), kCols));
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
}

// Shows or hides the terminal's cursor in its shape and puts it where the console's cursor is.
void CursesTerminal::PlaceCursor() {
  const int want = cursorVisible_ ? (cursorBlock_ ? 2 : 1) : 0;
  if (want != cursorState_) {
    curs_set(want);
    cursorState_ = want;
  }
  const int maxRow = getmaxy(stdscr), maxCol = getmaxx(stdscr);
  if (maxRow > 0 && maxCol > 0) {
    wmove(stdscr, std::min(cursorRow_, maxRow) - 1, std::min(cursorCol_, maxCol) - 1);
  }
}

// Brings the terminal up to the console, sending only the cells that changed.
void CursesTerminal::Present(const Console& console) {
  if (suspended_) return;
  // The PC's console beeped on byte 7; a curses screen swallows it, so the bell is rung,
  // once for every new bell (a few at most: a flood of bells is not a flood of beeps).
  if (console.bells() != bellsRung_) {
    set_term(screen_);
    const uint64_t ring = std::min<uint64_t>(console.bells() - bellsRung_, kMostBells);
    for (uint64_t i = 0; i < ring; ++i) beep();
    bellsRung_ = console.bells();
  }
  const ScreenBuffer& screen = console.screen();
  if (drawnOnce_ && screen.version == drawnVersion_ && console.cursorVisible() == cursorVisible_ &&
      console.cursorBlock() == cursorBlock_)
    return;
  set_term(screen_);
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell cell = screen.at(r, c);
      Cell& shown = shadow_[r - 1][c - 1];
      if (drawnOnce_ && cell == shown) continue;
      DrawCell(r, c, cell);
      shown = cell;
    }
  }
  cursorRow_ = screen.row;
  cursorCol_ = screen.col;
  cursorVisible_ = console.cursorVisible();
  cursorBlock_ = console.cursorBlock();
  if (!drawnOnce_) DrawFooter();
  PlaceCursor();
  wrefresh(stdscr);
  drawnOnce_ = true;
  drawnVersion_ = screen.version;
}

// Draws everything again from the copy of what was shown (after the terminal was resized).
void CursesTerminal::RedrawFromShadow() {
  werase(stdscr);
  if (drawnOnce_) {
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) DrawCell(r, c, shadow_[r - 1][c - 1]);
    }
  }
  DrawFooter();
  PlaceCursor();
  wrefresh(stdscr);
}

// Hands out the next decoded key, reading from curses only as far as needed for one key.
std::string CursesTerminal::ReadKey() {
  if (suspended_) return "";
  set_term(screen_);
  while (keys_.empty()) {
    wint_t wc = 0;
    const int got = wget_wch(stdscr, &wc);
    CursesInput input;
    if (got == ERR) {
      input.kind = CursesInput::kNone;
    } else if (got == KEY_CODE_YES) {
      if (wc == KEY_RESIZE) {
        RedrawFromShadow();
        continue;
      }
      input = {CursesInput::kKeyCode, static_cast<int32_t>(wc)};
    } else {
      input = {CursesInput::kChar, static_cast<int32_t>(wc)};
    }
    for (std::string& key : DecodeCursesKey(keyState_, input)) keys_.push_back(std::move(key));
    if (got == ERR) break;
  }
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

// Saves curses' terminal modes and returns the terminal to its shell state.
void CursesTerminal::Suspend() {
  if (suspended_) return;
  set_term(screen_);
  def_prog_mode();
  endwin();
  suspended_ = true;
}

// Takes the terminal back and paints the whole screen again (another program drew on it).
void CursesTerminal::Resume() {
  if (!suspended_) return;
  set_term(screen_);
  reset_prog_mode();
  suspended_ = false;
  cursorState_ = -1;
  clearok(curscr, TRUE);
  PlaceCursor();
  wrefresh(stdscr);
}

// Opens the controlling terminal for reading and writing; -1 when there is none.
int OpenTerminalFd() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return fd;
  const char* name = ttyname(STDIN_FILENO);
  return name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
}

}  // namespace

// Starts curses on the terminal of standard input, leaving standard output untouched.
std::unique_ptr<LocalTerminal> OpenCursesTerminal(const std::string& footer) {
  if (!isatty(STDIN_FILENO)) return nullptr;
  std::setlocale(LC_ALL, "");
  // The code-page-437 glyphs need a UTF-8 character type even under a plain "C" locale.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  const int fd = OpenTerminalFd();
  if (fd < 0) return nullptr;
  return OpenCursesTerminalOn(fd, nullptr, footer);
}

std::unique_ptr<LocalTerminal> OpenCursesTerminalOn(int outFd, const char* termType,
                                                    const std::string& footer) {
  const int inFd = fcntl(outFd, F_DUPFD_CLOEXEC, 0);
  if (inFd < 0) {
    close(outFd);
    return nullptr;
  }
  FILE* out = fdopen(outFd, "w");
  FILE* in = fdopen(inFd, "r");
  if (!out || !in) {
    if (out) {
      std::fclose(out);
    } else {
      close(outFd);
    }
    if (in) {
      std::fclose(in);
    } else {
      close(inFd);
    }
    return nullptr;
  }
  SCREEN* screen = newterm(termType, out, in);
  if (!screen) {
    std::fclose(out);
    std::fclose(in);
    return nullptr;
  }
  set_term(screen);
  return std::make_unique<CursesTerminal>(screen, out, in, footer);
}

}  // namespace platform
