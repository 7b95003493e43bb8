#pragma once
// Selector words of the UI flag operations: bit 29 addresses a record's first
// flag word, else bit 30 its second, else bit 31 its third; the bit that
// picked the word is removed and the other bits are the mask. The static
// tables store flag words in this same form.

#include <cstdint>

namespace zalvern::game::ui {

inline constexpr uint32_t kFlags1 = 0x20000000;
inline constexpr uint32_t kFlags2 = 0x40000000;
inline constexpr uint32_t kFlags3 = 0x80000000;

constexpr uint32_t bit(int n) { return uint32_t{1} << n; }

// UI input bits.
inline constexpr uint32_t kInputLeft = bit(0);
inline constexpr uint32_t kInputRight = bit(1);
inline constexpr uint32_t kInputUp = bit(2);
inline constexpr uint32_t kInputDown = bit(3);
inline constexpr uint32_t kInputValidate = bit(4);
inline constexpr uint32_t kInputBack = bit(5);
inline constexpr uint32_t kInputClose = bit(13);
// The bits that count only on the step they go down while a page is shown.
inline constexpr uint32_t kMenuEdgeKeys = 0x203F;

struct FlagSelection {
  int word = -1;  // 0, 1, 2; -1 when the selector addresses no word
  uint32_t mask = 0;
};

constexpr FlagSelection selectFlagWord(uint32_t selector) {
  if ((selector & kFlags1) != 0) return {0, selector & ~kFlags1};
  if ((selector & kFlags2) != 0) return {1, selector & ~kFlags2};
  if ((selector & kFlags3) != 0) return {2, selector & ~kFlags3};
  return {};
}

constexpr void applyFlagMask(uint32_t& word, uint32_t mask, bool on) {
  if (on) word |= mask;
  else word &= ~mask;
}

// Sets or clears the selector's bits in whichever of the words it addresses;
// a null word (a record without that word) is left alone.
constexpr void applySelector(uint32_t selector, bool on, uint32_t* first, uint32_t* second, uint32_t* third) {
  FlagSelection s = selectFlagWord(selector);
  uint32_t* words[3] = {first, second, third};
  if (s.word >= 0 && words[s.word] != nullptr) applyFlagMask(*words[s.word], s.mask, on);
}

// The addressed word masked by the selector; 0 when it addresses none.
constexpr uint32_t testSelector(uint32_t selector, uint32_t first, uint32_t second, uint32_t third, int words) {
  FlagSelection s = selectFlagWord(selector);
  if (s.word < 0 || s.word >= words) return 0;
  uint32_t const values[3] = {first, second, third};
  return values[s.word] & s.mask;
}

}  // namespace zalvern::game::ui
