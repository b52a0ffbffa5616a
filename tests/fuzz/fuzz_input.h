// Helpers shared by the fuzz targets: carving one fuzzer input into the pieces a target
// needs, and a check that stops the fuzzer with a message when a property fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace cwfuzz {

// Reads a fuzzer input front to back; running out gives zeros and empty pieces.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The next byte (0 once the input is used up).
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A piece whose length is given by the next two bytes (little-endian), cut at the end.
  std::string Piece() {
    const size_t want = Byte() | (static_cast<size_t>(Byte()) << 8);
    const size_t n = std::min(want, size_ - at_);
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }
  // Everything not yet read.
  std::string Rest() {
    std::string out(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
    at_ = size_;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The bytes of a text, as the byte-reading functions take them.
inline std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Stops the run as a found fault when a property does not hold.
inline void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", property);
  std::abort();
}

}  // namespace cwfuzz
