// The screen-library file (.SLB): an index of 28-byte records followed by the entry texts.
// Pure byte codec, shared by the game, the configuration program and the screen compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace config {

inline constexpr size_t kSlbRecordSize = 28;  // one index record
inline constexpr size_t kSlbNameWidth = 20;   // the entry name field, padded with blanks

// One index record as stored: 1-based position of the text, its length, the padded name.
struct SlbIndexRecord {
  int32_t position = 0;
  int32_t length = 0;
  std::string name;  // the 20 stored bytes, padding included
};

// One entry of a library: its name (trailing blanks dropped) and its text bytes.
struct SlbEntry {
  std::string name;
  std::string text;
  bool operator==(const SlbEntry&) const = default;
};

// A library file that does not hold a well-formed index.
class SlbFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes one 28-byte index record (little-endian numbers).
SlbIndexRecord DecodeIndexRecord(std::span<const uint8_t> record);
// Encodes one index record; the name is padded with blanks (at most 20 bytes).
std::vector<uint8_t> EncodeIndexRecord(int32_t position, int32_t length, const std::string& name);

// The text of entry n (1-based) as the door reads it: the index record at (n - 1) x 28,
// then `length` bytes from the stored position. A record beyond the file reads as zero
// bytes (an empty text); a text reaching past the end of the file is cut there.
std::string ReadEntry(std::span<const uint8_t> library, int n);

// Every entry of a library. The index holds no count: it ends where the first text
// begins. Throws SlbFormatError when a record points outside the file.
std::vector<SlbEntry> ParseLibrary(std::span<const uint8_t> library);

// Builds the file bytes for entries 1..n: the index, then the texts in entry order.
// Throws std::invalid_argument for a name longer than 20 bytes.
std::vector<uint8_t> BuildLibrary(const std::vector<SlbEntry>& entries);

}  // namespace config
