#pragma once
// Float-to-integer conversion for values computed from game data: a value
// that is not a number or does not fit becomes 0 instead of undefined
// behaviour in the cast.

#include <cstdint>

namespace zalvern::render {

// Truncation toward zero; NaN, the infinities and values outside
// [-2^63, 2^63) give 0.
inline int64_t toIntOrZero(double value) {
  // 2^63 is exact as a double; NaN fails both comparisons.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(value >= -kLimit && value < kLimit)) return 0;
  return static_cast<int64_t>(value);
}

}  // namespace zalvern::render
