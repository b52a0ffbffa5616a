// The sysop's terminal drawn with ncursesw: the console model shown cell by cell, local keys
// read without waiting and mapped to PC keys.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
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
// Output held for the sysop's terminal: past kSkipAbove a screen update waits (the console
// keeps the changes), past kMostHeld bytes are dropped and the screen is painted anew.
constexpr size_t kSkipAbove = 64 * 1024, kMostHeld = 1024 * 1024;
// Rows drawn between two refreshes: one refresh's bytes stay far below what the proxy
// terminal holds, so curses never waits on it.
constexpr int kRowsPerRefresh = 4;
// How long the end of the run (or a hand-over) waits for a terminal that takes nothing.
constexpr double kLastWriteSeconds = 1.0;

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
  // Takes over a screen made by newterm on the proxy terminal (`out`, whose far side is
  // `proxy`), the sysop's terminal `real` (keys through `in`) and its settings at the start.
  CursesTerminal(SCREEN* screen, FILE* out, FILE* in, int proxy, int real, const termios& saved,
                 std::string footer)
      : screen_(screen),
        out_(out),
        in_(in),
        proxy_(proxy),
        real_(real),
        saved_(saved),
        footer_(std::move(footer)) {
    SetUpModes();
    SetUpColours();
    MirrorModes();
    Pump();
  }

  // Gives the terminal back to the shell, its settings exactly as they were, and frees the
  // screen; a terminal that takes nothing is waited for a moment only.
  ~CursesTerminal() override {
    set_term(screen_);
    if (!suspended_) {
      endwin();
      LastWrite();
    }
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
    close(proxy_);
    close(real_);
  }

  std::string ReadKey() override;
  int PollFd() const override { return fileno(in_); }
  void PollFds(std::vector<int>& readFds, std::vector<int>& writeFds) const override {
    readFds.push_back(fileno(in_));
    if (!held_.empty() && !broken_) writeFds.push_back(real_);
  }
  void Serve() override;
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
  void MirrorModes();
  void SyncSize();
  void Pump();
  void LastWrite();
  void Refresh();

  SCREEN* screen_;
  FILE* out_;
  FILE* in_;
  int proxy_;            // the far side of the terminal curses writes to
  int real_;             // the sysop's terminal (non-blocking, this terminal's own open)
  termios saved_;        // the sysop's terminal's settings at the start
  std::string held_;     // output the sysop's terminal has not taken yet
  bool lost_ = false;    // output was dropped: the screen is painted anew when room returns
  bool broken_ = false;  // the sysop's terminal failed: nothing more is drawn
  winsize size_{};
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

// Gives the sysop's terminal the input modes curses set on the proxy (curses sets them on the
// terminal it writes to); output passes unchanged, since the proxy already processed it.
void CursesTerminal::MirrorModes() {
  termios proxyModes{};
  if (tcgetattr(fileno(out_), &proxyModes) != 0) return;
  termios modes = saved_;
  modes.c_iflag = proxyModes.c_iflag;
  modes.c_lflag = proxyModes.c_lflag;
  std::copy(std::begin(proxyModes.c_cc), std::end(proxyModes.c_cc), std::begin(modes.c_cc));
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(real_, TCSANOW, &modes);  // never waits for output to leave
}

// Gives the proxy the sysop's terminal's size, where curses looks for it after a resize.
void CursesTerminal::SyncSize() {
  winsize now{};
  if (ioctl(real_, TIOCGWINSZ, &now) != 0) return;
  if (now.ws_row == size_.ws_row && now.ws_col == size_.ws_col) return;
  size_ = now;
  ioctl(fileno(out_), TIOCSWINSZ, &now);
}

// Moves what curses wrote into the held output, and what the sysop's terminal takes now out
// of it; never waits.
void CursesTerminal::Pump() {
  char buf[16384];
  for (;;) {
    const ssize_t n = read(proxy_, buf, sizeof buf);
    if (n <= 0) break;
    if (broken_) continue;
    if (held_.size() + static_cast<size_t>(n) > kMostHeld) {
      held_.clear();  // far too much held: dropped, and the screen is painted anew later
      lost_ = true;
      continue;
    }
    held_.append(buf, static_cast<size_t>(n));
  }
  while (!held_.empty() && !broken_) {
    const ssize_t n = write(real_, held_.data(), held_.size());
    if (n > 0) {
      held_.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      return;
    } else {
      broken_ = true;  // the terminal is gone: the console lives on in memory only
      held_.clear();
    }
  }
}

// Sends what curses drew so far and moves it on.
void CursesTerminal::Refresh() {
  wrefresh(stdscr);
  Pump();
}

// The end's last bytes: waited for a moment at most, then dropped with what the terminal
// still holds; the sysop's terminal gets its settings back exactly, without waiting.
void CursesTerminal::LastWrite() {
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<int>(kLastWriteSeconds * 1000));
  Pump();
  while (!held_.empty() && !broken_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{real_, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(left.count()));
    Pump();
  }
  if (!held_.empty()) {
    held_.clear();
    tcflush(real_, TCOFLUSH);  // what a stopped terminal still holds would wait for ever
  }
  tcsetattr(real_, TCSANOW, &saved_);
}

void CursesTerminal::Serve() {
  if (suspended_) return;
  Pump();
  // Room again after bytes were dropped: the whole screen is painted anew.
  if (lost_ && held_.empty() && drawnOnce_) {
    lost_ = false;
    set_term(screen_);
    RedrawFromShadow();
  }
}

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
  if (suspended_ || broken_) return;
  Pump();
  // A terminal that takes nothing (XOFF, a frozen session) gets no more: the console keeps
  // the changes, and they are drawn once it takes bytes again.
  if (held_.size() > kSkipAbove) return;
  if (lost_) Serve();
  // The PC's console beeped on byte 7; a curses screen swallows it, so the bell is rung,
  // once for every new bell (a few at most: a flood of bells is not a flood of beeps).
  if (console.bells() != bellsRung_) {
    set_term(screen_);
    const uint64_t ring = std::min<uint64_t>(console.bells() - bellsRung_, kMostBells);
    for (uint64_t i = 0; i < ring; ++i) beep();
    bellsRung_ = console.bells();
    Pump();
  }
  const ScreenBuffer& screen = console.screen();
  if (drawnOnce_ && screen.version == drawnVersion_ && console.cursorVisible() == cursorVisible_ &&
      console.cursorBlock() == cursorBlock_)
    return;
  set_term(screen_);
  SyncSize();
  int rowsDrawn = 0;
  for (int r = 1; r <= kRows; ++r) {
    bool changed = false;
    for (int c = 1; c <= kCols; ++c) {
      const Cell cell = screen.at(r, c);
      Cell& shown = shadow_[r - 1][c - 1];
      if (drawnOnce_ && cell == shown) continue;
      DrawCell(r, c, cell);
      shown = cell;
      changed = true;
    }
    if (changed && ++rowsDrawn % kRowsPerRefresh == 0) Refresh();
  }
  cursorRow_ = screen.row;
  cursorCol_ = screen.col;
  cursorVisible_ = console.cursorVisible();
  cursorBlock_ = console.cursorBlock();
  if (!drawnOnce_) DrawFooter();
  PlaceCursor();
  Refresh();
  drawnOnce_ = true;
  drawnVersion_ = screen.version;
}

// Draws everything again from the copy of what was shown (after the terminal was resized).
// The screen is cleared first and then drawn a few rows at a time.
void CursesTerminal::RedrawFromShadow() {
  SyncSize();
  werase(stdscr);
  clearok(curscr, TRUE);
  Refresh();
  if (drawnOnce_) {
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) DrawCell(r, c, shadow_[r - 1][c - 1]);
      if (r % kRowsPerRefresh == 0) Refresh();
    }
  }
  DrawFooter();
  PlaceCursor();
  Refresh();
}

// Hands out the next decoded key, reading from curses only as far as needed for one key.
std::string CursesTerminal::ReadKey() {
  if (suspended_) return "";
  set_term(screen_);
  SyncSize();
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
  LastWrite();
  suspended_ = true;
}

// Takes the terminal back and paints the whole screen again (another program drew on it).
void CursesTerminal::Resume() {
  if (!suspended_) return;
  set_term(screen_);
  reset_prog_mode();
  MirrorModes();
  suspended_ = false;
  cursorState_ = -1;
  RedrawFromShadow();
}

// Opens the controlling terminal for reading and writing; -1 when there is none.
int OpenTerminalFd() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return fd;
  const char* name = ttyname(STDIN_FILENO);
  return name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
}

}  // namespace

bool WriteWithin(int fd, std::string_view bytes, double seconds) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  // Non-blocking for the moment of this write only: the descriptor may be shared.
  if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
  if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags);
  return bytes.empty();
}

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

std::unique_ptr<LocalTerminal> OpenCursesTerminalOn(int real, const char* termType,
                                                    const std::string& footer) {
  // curses writes to a proxy terminal whose far side the door reads without waiting, so a
  // sysop's terminal that takes nothing never holds the door; the keys come straight from
  // the sysop's terminal.
  termios saved{};
  winsize size{};
  const int proxy = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  const char* proxyName =
      proxy >= 0 && grantpt(proxy) == 0 && unlockpt(proxy) == 0 ? ptsname(proxy) : nullptr;
  const int proxySide = proxyName ? open(proxyName, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  const int inFd = fcntl(real, F_DUPFD_CLOEXEC, 0);
  const int flags = fcntl(real, F_GETFL);
  FILE* out = proxySide >= 0 ? fdopen(proxySide, "w") : nullptr;
  FILE* in = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
  if (tcgetattr(real, &saved) != 0 || !out || !in || flags < 0 ||
      fcntl(real, F_SETFL, flags | O_NONBLOCK) != 0) {
    if (out) {
      std::fclose(out);
    } else if (proxySide >= 0) {
      close(proxySide);
    }
    if (in) {
      std::fclose(in);
    } else if (inFd >= 0) {
      close(inFd);
    }
    if (proxy >= 0) close(proxy);
    close(real);
    return nullptr;
  }
  tcsetattr(proxySide, TCSANOW, &saved);
  if (ioctl(real, TIOCGWINSZ, &size) == 0) ioctl(proxySide, TIOCSWINSZ, &size);
  SCREEN* screen = newterm(termType, out, in);
  if (!screen) {
    std::fclose(out);
    std::fclose(in);
    close(proxy);
    close(real);
    return nullptr;
  }
  set_term(screen);
  return std::make_unique<CursesTerminal>(screen, out, in, proxy, real, saved, footer);
}

}  // namespace platform
