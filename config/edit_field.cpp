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

// The place after the last non-blank character, or the last place when the field is full.
int EndPosition(const std::string& field) {
  const size_t last = field.find_last_not_of(' ');
  if (last == std::string::npos) return 0;
  return static_cast<int>(std::min(last + 1, field.size() - 1));
}

}  // namespace

bool DigitsOnlyChar(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

FieldEdit EditField(SetupIo& io, const std::string& text, int row, int col, bool capitals,
                    bool digitsOnly, uint8_t restAttr, uint8_t editAttr) {
  std::string field = capitals ? Capitals(text) : text;
  const std::string original = field;
  const int width = static_cast<int>(field.size());
  int pos = 0;
  bool insert = false;
  std::string key;

  io.PutText(row, col, field, editAttr);
  io.console.ShowCursor(true);
  for (bool editing = width > 0; editing;) {
    io.console.CursorBlock(insert);
    io.console.Locate(row, col + pos);
    key = io.WaitKey();
    if (IsCharacterKey(key)) {
      char c = key[0];
      if (digitsOnly && !DigitsOnlyChar(c)) continue;
      if (capitals && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (insert) {
        field.insert(field.begin() + pos, c);
        field.pop_back();
      } else {
        field[pos] = c;
      }
      if (pos == width - 1) {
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
      field.erase(field.begin() + pos);
      field.push_back(' ');
    } else if (IsExtended(key, platform::scan::kLeft)) {
      if (pos == 0) {
        editing = false;
      } else {
        --pos;
      }
    } else if (IsExtended(key, platform::scan::kRight)) {
      if (pos == width - 1) {
        editing = false;
      } else {
        ++pos;
      }
    } else if (IsExtended(key, platform::scan::kHome)) {
      pos = 0;
    } else if (IsExtended(key, platform::scan::kEnd)) {
      pos = EndPosition(field);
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
    io.PutText(row, col, field, editAttr);
  }
  if (width == 0) key = io.WaitKey();

  io.PutText(row, col, field, restAttr);
  io.console.CursorBlock(false);
  io.console.ShowCursor(false);
  return {field, key};
}

}  // namespace setup
