#include "config/edit_field.h"

#include <algorithm>

namespace setup {

namespace {

// The text with a-z folded to capitals.
std::string Capitals(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// True for a key that puts a character into the field (not a control or extended key).
bool IsCharacterKey(const std::string& key) {
  if (key.size() != 1) return false;
  const auto b = static_cast<unsigned char>(key[0]);
  return b >= 32 && b != 127;
}

// The place after the last non-blank character, or `lastPlace` when the field is full.
int EndPosition(const std::string& field, int lastPlace) {
  const size_t last = field.find_last_not_of(' ');
  if (last == std::string::npos) return 0;
  return std::min(static_cast<int>(last) + 1, lastPlace);
}

}  // namespace

bool DigitsOnlyChar(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

FieldEdit EditField(SetupIo& io, const std::string& text, int row, int col, bool capitals,
                    bool digitsOnly, uint8_t restAttr, uint8_t editAttr, FieldShape shape) {
  std::string field = capitals ? Capitals(text) : text;
  const std::string original = field;
  const int width = static_cast<int>(field.size());
  const int shown = shape.shown > 0 && shape.shown < width ? shape.shown : width;
  // With stopAtEnd the cursor may stand on the place after the last character.
  const int lastPlace = shape.stopAtEnd ? width : width - 1;
  int pos = 0;
  int first = 0;  // the first character in view
  bool insert = false;
  std::string key;

  // Draws the part of the field in view, the cursor's place kept inside it.
  const auto draw = [&](uint8_t attr) {
    if (pos < first) first = pos;
    if (pos >= first + shown) first = pos - shown + 1;
    std::string view =
        field.substr(static_cast<size_t>(std::min(first, width)), static_cast<size_t>(shown));
    view.resize(static_cast<size_t>(shown), ' ');
    io.PutText(row, col, view, attr);
  };

  draw(editAttr);
  io.console.ShowCursor(true);
  for (bool editing = width > 0; editing;) {
    io.console.CursorBlock(insert);
    io.console.Locate(row, col + pos - first);
    key = io.WaitKey();
    if (IsCharacterKey(key)) {
      char c = key[0];
      if (digitsOnly && !DigitsOnlyChar(c)) continue;
      if (pos == width) continue;  // the field is full: it stops at its limit
      if (capitals && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (insert) {
        field.insert(field.begin() + pos, c);
        field.pop_back();
      } else {
        field[pos] = c;
      }
      if (pos == width - 1 && !shape.stopAtEnd) {
        editing = false;
      } else {
        ++pos;
      }
    } else if (key == kBackspace) {
      if (pos == 0) {
        editing = false;
      } else {
        field.erase(field.begin() + pos - 1);
        field.push_back(' ');
        --pos;
      }
    } else if (IsExtended(key, platform::scan::kDel)) {
      if (pos < width) {
        field.erase(field.begin() + pos);
        field.push_back(' ');
      }
    } else if (IsExtended(key, platform::scan::kLeft)) {
      if (pos == 0) {
        editing = false;
      } else {
        --pos;
      }
    } else if (IsExtended(key, platform::scan::kRight)) {
      if (pos >= width - 1) {
        editing = false;
      } else {
        ++pos;
      }
    } else if (IsExtended(key, platform::scan::kHome)) {
      pos = 0;
    } else if (IsExtended(key, platform::scan::kEnd)) {
      pos = EndPosition(field, lastPlace);
    } else if (IsExtended(key, platform::scan::kIns)) {
      insert = !insert;
    } else if (IsExtended(key, platform::scan::kAltC)) {
      field.assign(width, ' ');
      pos = 0;
    } else if (IsExtended(key, platform::scan::kAltR)) {
      field = original;
      pos = 0;
    } else {
      editing = false;  // Enter, Esc, Tab, other controls and other extended keys
    }
    draw(editAttr);
  }
  if (width == 0) key = io.WaitKey();

  pos = 0;
  draw(restAttr);
  io.console.CursorBlock(false);
  io.console.ShowCursor(false);
  return {field, key};
}

}  // namespace setup
