// Picture files through the console's raw ANSI device. Properties: the cursor never leaves
// the 80 x 25 screen, and a picture written in two pieces, split anywhere (in the middle of
// a sequence too), draws exactly what it draws in one.
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// True when two consoles show the same cells and cursor.
bool SameScreen(const platform::Console& a, const platform::Console& b) {
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int col = 1; col <= platform::kCols; ++col) {
      if (!(a.CellAt(row, col) == b.CellAt(row, col))) return false;
    }
  }
  return a.row() == b.row() && a.col() == b.col();
}

}  // namespace

// The first two bytes give the split point; the rest is the picture.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cwfuzz::FuzzInput in(data, size);
  const size_t split = in.Byte() | (static_cast<size_t>(in.Byte()) << 8);
  const std::string picture = in.Rest();

  platform::Console whole, pieces;
  whole.AnsiWrite(picture);
  const size_t at = picture.empty() ? 0 : split % (picture.size() + 1);
  pieces.AnsiWrite(std::string_view(picture).substr(0, at));
  pieces.AnsiWrite(std::string_view(picture).substr(at));

  cwfuzz::Check(whole.row() >= 1 && whole.row() <= platform::kRows, "cursor row on the screen");
  cwfuzz::Check(whole.col() >= 1 && whole.col() <= platform::kCols, "cursor column on screen");
  cwfuzz::Check(SameScreen(whole, pieces), "a picture split anywhere draws the same");
  return 0;
}
