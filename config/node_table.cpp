/*
 * Encodes and decodes the fixed-width node records, each laid out as Port, Irq and DropDir back to
 * back, and builds a new table from DefaultNodeRecord's entries. PutField and GetField do the
 * padding for every field, so Encode always gives 46 bytes, whatever the string lengths.
 */
#include "config/node_table.h"

namespace config {

namespace {

// Appends `field` to `out` cut or padded with blanks to `width`.
void PutField(platform::Bytes& out, const std::string& field, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    // A longer field is cut: a Port of "03F8X" is stored as "03F8".
    out.push_back(i < field.size() ? static_cast<uint8_t>(field[i]) : uint8_t{' '});
  }
}

// The `width` bytes at `offset` as text, zero bytes (and bytes past the span) as blanks.
std::string GetField(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  std::string field(width, ' ');
  // Bytes past the span stay blank, so a short or empty span decodes as an all-blank field.
  for (size_t i = 0; i < width && offset + i < bytes.size(); ++i) {
    const uint8_t b = bytes[offset + i];
    if (b != 0) field[i] = static_cast<char>(b);
  }
  return field;
}

}  // namespace

NodeRecord NodeRecord::Decode(std::span<const uint8_t> bytes) {
  NodeRecord r;
  r.Port = GetField(bytes, 0, kPortWidth);
  r.Irq = GetField(bytes, kPortWidth, kIrqWidth);
  r.DropDir = GetField(bytes, kPortWidth + kIrqWidth, kDropDirWidth);
  return r;
}

platform::Bytes NodeRecord::Encode() const {
  platform::Bytes out;
  out.reserve(kNodeRecordSize);
  PutField(out, Port, kPortWidth);
  PutField(out, Irq, kIrqWidth);
  PutField(out, DropDir, kDropDirWidth);
  return out;
}

NodeRecord DefaultNodeRecord(int node) {
  static constexpr const char* kPorts[4] = {"03F8", "02F8", "03E8", "02E8"};
  static constexpr const char* kIrqs[4] = {"4 ", "3 ", "4 ", "3 "};
  NodeRecord r;
  // Nodes outside 1 to 4 keep the record's defaults, "0000" and "0 ".
  if (node >= 1 && node <= 4) {
    r.Port = kPorts[node - 1];
    r.Irq = kIrqs[node - 1];
  }
  return r;
}

platform::Bytes NewNodeTable() {
  platform::Bytes table;
  table.reserve(kNodeRecordSize * kNodeTableRecords);
  for (int n = 1; n <= kNodeTableRecords; ++n) {
    const platform::Bytes record = DefaultNodeRecord(n).Encode();
    table.insert(table.end(), record.begin(), record.end());
  }
  return table;
}

std::string CloseDirectory(const std::string& dir) {
  if (dir.empty() || dir.back() == '\\' || dir.back() == '/') return dir;
  const size_t lastSlash = dir.rfind('/');
  const size_t lastBackslash = dir.rfind('\\');
  // The later of the two separators decides: C:\DOOR gains a backslash, /home/bbs gains a slash,
  // and a name with no separator gains a backslash.
  const bool linuxStyle = lastSlash != std::string::npos &&
                          (lastBackslash == std::string::npos || lastSlash > lastBackslash);
  return dir + (linuxStyle ? '/' : '\\');
}

}  // namespace config
