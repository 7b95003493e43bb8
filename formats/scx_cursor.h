#pragma once
// Read position over the payload of a scene script, and the helpers the scene
// script reader shares between its tables.

#include <cstdint>
#include <string>

#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

class ScxCursor {
 public:
  explicit ScxCursor(Bytes payload) : data_(payload) {}

  // The next `length` bytes and advances, or null (not advancing) when they
  // would pass the end.
  uint8_t const* take(uint64_t length) {
    if (!extentFits(data_.size(), position_, length)) return nullptr;
    uint8_t const* p = data_.data() + position_;
    position_ += static_cast<size_t>(length);
    return p;
  }
  bool readU32(uint32_t& value) {
    uint8_t const* p = take(4);
    if (p == nullptr) return false;
    value = loadU32(p);
    return true;
  }

  size_t position() const { return position_; }
  size_t remaining() const { return data_.size() - position_; }

 private:
  Bytes data_;
  size_t position_ = 0;
};

// `count` u32 at `position` of the whole file; false when they would pass its end.
bool readFileWords(Bytes file, uint64_t position, uint32_t* words, size_t count);

// "SCX: <table> overruns the payload".
Failure scxOverrunError(std::string const& table);

}  // namespace zalvern::formats
