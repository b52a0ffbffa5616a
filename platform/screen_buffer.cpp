#include "platform/screen_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

constexpr uint8_t kEsc = 27;
constexpr size_t kMaxParamBytes = 32;  // longer parameter strings are cut (nobody sends them)
constexpr int kMaxParam = 9999;

// Limits `v` to lo..hi.
int Clamp(int v, int lo, int hi) {
  return std::min(std::max(v, lo), hi);
}

// Splits "5;10" into numbers; an empty field is -1 (the sequence's default applies).
std::vector<int> ParseParams(const std::string& text) {
  std::vector<int> out;
  int value = -1;
  for (char c : text) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), kMaxParam);
    }
  }
  out.push_back(value);
  return out;
}

// Parameter `i`, or `def` when missing or empty.
int Param(const std::vector<int>& p, size_t i, int def) {
  return i < p.size() && p[i] >= 0 ? p[i] : def;
}

// Parameter `i` as a count: missing, empty or 0 all mean 1.
int Count(const std::vector<int>& p, size_t i) {
  return std::max(Param(p, i, 1), 1);
}

// SGR colour numbers are in ANSI order (red = 1); the PC puts red at 4.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// Collects the character bytes of one row.
std::string ScreenBuffer::RowText(int row) const {
  std::string s(kCols, ' ');
  for (int c = 1; c <= kCols; ++c) s[c - 1] = static_cast<char>(at(row, c).ch);
  return s;
}

// Blanks whole rows, clipped to the screen.
void ScreenBuffer::Clear(int first, int last, uint8_t fill) {
  first = std::max(first, 1);
  last = std::min(last, kRows);
  for (int r = first; r <= last; ++r) cells_[r - 1].fill(Cell{' ', fill});
  ++version;
}

// Moves the rows of a rectangle (clipped to the screen) as the video BIOS scroll does.
void ScreenBuffer::Scroll(int top, int left, int bottom, int right, int n, uint8_t fill) {
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, kRows);
  right = std::min(right, kCols);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const Cell blank{' ', fill};
  if (n == 0 || n >= height || -n >= height) {
    for (int r = top; r <= bottom; ++r) std::fill(&at(r, left), &at(r, right) + 1, blank);
  } else if (n > 0) {
    for (int r = top; r <= bottom; ++r) {
      if (r + n <= bottom) {
        std::copy(&at(r + n, left), &at(r + n, right) + 1, &at(r, left));
      } else {
        std::fill(&at(r, left), &at(r, right) + 1, blank);
      }
    }
  } else {
    const int m = -n;
    for (int r = bottom; r >= top; --r) {
      if (r - m >= top) {
        std::copy(&at(r - m, left), &at(r - m, right) + 1, &at(r, left));
      } else {
        std::fill(&at(r, left), &at(r, right) + 1, blank);
      }
    }
  }
  ++version;
}

// Runs each byte through the text / ESC / CSI states.
void AnsiInterpreter::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  screen_.row = Clamp(screen_.row, 1, kRows);
  screen_.col = Clamp(screen_.col, 1, kCols);
  for (char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (state_ == State::kEsc) {
      if (b == '[') {
        state_ = State::kCsi;
        params_.clear();
        continue;
      }
      state_ = State::kText;
      if (b != kEsc) continue;  // ESC and an unknown byte: both dropped
      state_ = State::kEsc;     // a second ESC starts a sequence of its own
      continue;
    }
    if (state_ == State::kCsi) {
      if ((b >= '0' && b <= '9') || b == ';' || b == '?' || b == '=' || b == '<' || b == '>') {
        if (params_.size() < kMaxParamBytes) params_.push_back(static_cast<char>(b));
        continue;
      }
      state_ = State::kText;
      if (b >= 0x20 && b <= 0x7E) {
        Dispatch(static_cast<char>(b));
        continue;
      }
      // A control or high byte cuts the sequence short; the byte itself is handled as text.
    }
    switch (b) {
      case 7:
        ++bells_;
        break;
      case 8:
        if (screen_.col > 1) --screen_.col;
        break;
      case 10:
        LineFeed();
        break;
      case 13:
        screen_.col = 1;
        break;
      case kEsc:
        state_ = State::kEsc;
        break;
      default:
        Put(b);
        break;
    }
  }
  screen_.attr = CurrentAttr();
  ++screen_.version;
}

// Builds the attribute byte: reverse swaps the colours, bold brightens the foreground.
uint8_t AnsiInterpreter::CurrentAttr() const {
  int f = fg_, b = bg_;
  if (reverse_) std::swap(f, b);
  return static_cast<uint8_t>((blink_ ? 0x80 : 0) | ((b & 7) << 4) | (f & 7) | (bold_ ? 8 : 0));
}

// Draws a glyph at the cursor; writing column 80 moves to the next line at once.
void AnsiInterpreter::Put(uint8_t ch) {
  screen_.at(screen_.row, screen_.col) = Cell{ch, CurrentAttr()};
  if (screen_.col < kCols) {
    ++screen_.col;
  } else {
    screen_.col = 1;
    LineFeed();
  }
}

// Moves down a row; on the last row the whole screen scrolls up.
void AnsiInterpreter::LineFeed() {
  if (screen_.row < kRows) {
    ++screen_.row;
  } else {
    screen_.Scroll(1, 1, kRows, kCols, 1, CurrentAttr());
  }
}

// Carries out a finished CSI sequence; private and unknown ones are dropped.
void AnsiInterpreter::Dispatch(char final) {
  if (!params_.empty() &&
      (params_[0] == '?' || params_[0] == '=' || params_[0] == '<' || params_[0] == '>')) {
    return;  // private modes (cursor show/hide and the like) mean nothing here
  }
  const std::vector<int> p = ParseParams(params_);
  ScreenBuffer& s = screen_;
  const uint8_t attr = CurrentAttr();
  switch (final) {
    case 'A':
      s.row = std::max(s.row - Count(p, 0), 1);
      break;
    case 'B':
      s.row = std::min(s.row + Count(p, 0), kRows);
      break;
    case 'C':
      s.col = std::min(s.col + Count(p, 0), kCols);
      break;
    case 'D':
      s.col = std::max(s.col - Count(p, 0), 1);
      break;
    case 'H':
    case 'f':
      s.row = Clamp(Param(p, 0, 1), 1, kRows);
      s.col = Clamp(Param(p, 1, 1), 1, kCols);
      break;
    case 'J':
      switch (Param(p, 0, 0)) {
        case 0:
          s.Scroll(s.row, s.col, s.row, kCols, 0, attr);
          if (s.row < kRows) s.Clear(s.row + 1, kRows, attr);
          break;
        case 1:
          if (s.row > 1) s.Clear(1, s.row - 1, attr);
          s.Scroll(s.row, 1, s.row, s.col, 0, attr);
          break;
        case 2:
          s.Clear(1, kRows, attr);
          s.row = s.col = 1;
          break;
        default:
          break;
      }
      break;
    case 'K':
      switch (Param(p, 0, 0)) {
        case 0:
          s.Scroll(s.row, s.col, s.row, kCols, 0, attr);
          break;
        case 1:
          s.Scroll(s.row, 1, s.row, s.col, 0, attr);
          break;
        case 2:
          s.Scroll(s.row, 1, s.row, kCols, 0, attr);
          break;
        default:
          break;
      }
      break;
    case 'm':
      for (size_t i = 0; i < p.size(); ++i) {
        const int v = Param(p, i, 0);
        if (v == 0) {
          bold_ = blink_ = reverse_ = false;
          fg_ = 7;
          bg_ = 0;
        } else if (v == 1) {
          bold_ = true;
        } else if (v == 5) {
          blink_ = true;
        } else if (v == 7) {
          reverse_ = true;
        } else if (v >= 30 && v <= 37) {
          fg_ = kAnsiToPc[v - 30];
        } else if (v >= 40 && v <= 47) {
          bg_ = kAnsiToPc[v - 40];
        }
      }
      break;
    case 's':
      savedRow_ = s.row;
      savedCol_ = s.col;
      break;
    case 'u':
      s.row = savedRow_;
      s.col = savedCol_;
      break;
    default:
      break;  // unknown: dropped
  }
}

}  // namespace platform
