#pragma once
// ShootHistory: the last eleven shot codes of the shooting mode, which the
// Meca screen shows as a column of icons, oldest first. The game step pushes
// the shooter's pending code while the Meca screen is up; a code 3 first
// runs the hook (the fade noise starts), and every push clears the pending
// code.

#include <array>
#include <cstdint>
#include <string>

namespace zalvern::game {

struct ShootHistory {
  static constexpr int kCodes = 11;

  std::array<uint8_t, kCodes> codes{};  // 0 none; the shooter uses 1 to 4
  int32_t next = 0;                     // the slot the next code goes to

  // Empties the codes; the next slot stays.
  void clear() { codes.fill(0); }

  template <typename Hook>
  void push(uint8_t& pending, Hook&& hook) {
    if (pending == 0) return;
    if (pending == 3) hook();
    codes[static_cast<std::size_t>(next)] = pending;
    pending = 0;
    next = (next + 1) % kCodes;
  }

  // Eleven lines from the oldest code: the text of each code up to 4, then a
  // line break whatever the code.
  template <typename Text>
  void iconText(Text&& text, std::string& out) const {
    out = "{I255255255}";
    for (int i = 0; i < kCodes; ++i) {
      uint8_t const code = codes[static_cast<std::size_t>((next + i) % kCodes)];
      if (code <= 4) out += text(code);
      out += '\n';
    }
  }
};

}  // namespace zalvern::game
