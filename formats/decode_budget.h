#pragma once
// A budget of decoded bytes per input. Every offset and count of game data is
// checked against the bytes present, but records may point at the same bytes
// (a text, a table of keys, a chain of records), so a small input could
// otherwise decode into gigabytes. A reader that follows offsets charges what
// it copies out to one budget for the whole input and fails past it. The
// allowance is a multiple of the input's size: well-formed files, whose
// records cover their own bytes and share only a few, stay far below it.

#include <cstdint>

#include "formats/byte_reader.h"

namespace zalvern::formats {

class DecodeBudget {
 public:
  // Bytes allowed per byte of input, and a floor for small inputs.
  static constexpr uint64_t kFactor = 64;
  static constexpr uint64_t kFloor = uint64_t{64} * 1024;

  explicit DecodeBudget(uint64_t inputSize) : limit_(extentOf(kFloor, inputSize, kFactor)), left_(limit_) {}

  // The whole allowance, for messages.
  uint64_t limit() const { return limit_; }

  // Charges `bytes`; false when they pass what is left (the budget is then
  // spent: every later charge fails too).
  bool take(uint64_t bytes) {
    if (bytes > left_) {
      left_ = 0;
      return false;
    }
    left_ -= bytes;
    return true;
  }

 private:
  uint64_t limit_;
  uint64_t left_;
};

}  // namespace zalvern::formats
