/*
 * Reads and writes a screen library: a run of 28-byte index records, each holding a little-endian
 * position, a length and a blank-padded name, followed by the entry texts. ReadEntry fetches one
 * text leniently, turning any bad record into an empty text. ParseLibrary walks the whole index
 * strictly and throws SlbFormatError. BuildLibrary is the inverse of ParseLibrary: it lays out the
 * index first and then the texts in the same order, with positions counted from 1.
 */
#include "config/screen_library.h"

#include <algorithm>
#include <limits>

namespace config {

namespace {

// Reads a little-endian 32-bit signed integer.
int32_t ReadLe32(std::span<const uint8_t> b) {
  // The byte at the lowest offset is the least significant; the caller must hand over at least
  // four bytes.
  uint32_t v = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return static_cast<int32_t>(v);
}

// Appends a little-endian 32-bit signed integer.
void AppendLe32(std::vector<uint8_t>& out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The name without its padding blanks.
std::string TrimPadding(std::string name) {
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

}  // namespace

SlbIndexRecord DecodeIndexRecord(std::span<const uint8_t> record) {
  SlbIndexRecord r;
  r.position = ReadLe32(record.subspan(0, 4));
  r.length = ReadLe32(record.subspan(4, 4));
  // The record must hold 28 bytes; the name is copied with its padding, which ParseLibrary strips
  // later.
  r.name.assign(reinterpret_cast<const char*>(record.data()) + 8, kSlbNameWidth);
  return r;
}

std::vector<uint8_t> EncodeIndexRecord(int32_t position, int32_t length, const std::string& name) {
  if (name.size() > kSlbNameWidth) {
    throw std::invalid_argument("entry name longer than 20 characters: " + name);
  }
  std::vector<uint8_t> out;
  out.reserve(kSlbRecordSize);
  AppendLe32(out, position);
  AppendLe32(out, length);
  std::string padded = name;
  padded.resize(kSlbNameWidth, ' ');
  out.insert(out.end(), padded.begin(), padded.end());
  return out;
}

std::string ReadEntry(std::span<const uint8_t> library, int n) {
  if (n < 1) return "";
  const size_t offset = static_cast<size_t>(n - 1) * kSlbRecordSize;
  // Records are counted from 1, so entry 3 sits at offset 56.
  if (offset + kSlbRecordSize > library.size()) return "";  // zero bytes beyond the end
  SlbIndexRecord r = DecodeIndexRecord(library.subspan(offset, kSlbRecordSize));
  if (r.length <= 0 || r.position < 1) return "";
  const size_t start = static_cast<size_t>(r.position) - 1;
  if (start >= library.size()) return "";
  const size_t len = std::min(static_cast<size_t>(r.length), library.size() - start);
  return std::string(reinterpret_cast<const char*>(library.data()) + start, len);
}

std::vector<SlbEntry> ParseLibrary(std::span<const uint8_t> library) {
  std::vector<SlbEntry> entries;
  size_t indexEnd = library.size();
  // The index has no count, so indexEnd shrinks to the lowest text start seen, and that ends the
  // loop. With texts starting at offset 56, record 2 ends exactly at 56 and is read, while record
  // 3 would end at 84 and is not. Records of length 0 never shrink indexEnd.
  for (size_t n = 1; n * kSlbRecordSize <= indexEnd; ++n) {
    const size_t offset = (n - 1) * kSlbRecordSize;
    SlbIndexRecord r = DecodeIndexRecord(library.subspan(offset, kSlbRecordSize));
    const std::string where = "entry " + std::to_string(n) + ": ";
    if (r.length < 0) throw SlbFormatError(where + "negative text length");
    SlbEntry e;
    e.name = TrimPadding(r.name);
    if (r.length > 0) {
      if (r.position < 1) throw SlbFormatError(where + "text position before the file");
      const size_t start = static_cast<size_t>(r.position) - 1;
      if (start + static_cast<size_t>(r.length) > library.size()) {
        throw SlbFormatError(where + "text reaches past the end of the file");
      }
      // A text may not begin inside the records read so far, because the index would then overlap
      // it.
      if (start < n * kSlbRecordSize) throw SlbFormatError(where + "text overlaps the index");
      indexEnd = std::min(indexEnd, start);
      e.text.assign(reinterpret_cast<const char*>(library.data()) + start,
                    static_cast<size_t>(r.length));
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<uint8_t> BuildLibrary(const std::vector<SlbEntry>& entries) {
  size_t total = entries.size() * kSlbRecordSize;
  for (const SlbEntry& e : entries) total += e.text.size();
  // This check keeps every position and length within int32_t before the casts below.
  if (total > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw std::invalid_argument("screen library larger than 2 GB");
  }
  std::vector<uint8_t> out;
  out.reserve(total);
  // Texts start after the whole index, and positions are 1-based: with two entries the first text
  // sits at 2 x 28 + 1 = 57, and the next at 57 plus the first text's length.
  size_t position = entries.size() * kSlbRecordSize + 1;
  for (const SlbEntry& e : entries) {
    std::vector<uint8_t> rec = EncodeIndexRecord(static_cast<int32_t>(position),
                                                 static_cast<int32_t>(e.text.size()), e.name);
    out.insert(out.end(), rec.begin(), rec.end());
    position += e.text.size();
  }
  for (const SlbEntry& e : entries) out.insert(out.end(), e.text.begin(), e.text.end());
  return out;
}

}  // namespace config
