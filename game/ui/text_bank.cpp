/*
 * Splits a block of zero-terminated texts into numbered entries, recording each start once so that
 * a lookup only has to find the end, and can tell whether the block looks like text.
 */
#include "game/ui/text_bank.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace zalvern::game::ui {

TextBank::TextBank(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  if (bytes_.empty()) return;
  starts_.push_back(0);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    // A closing zero also adds a start, just past the end: A, 0, B, 0 gives 0, 2, 4, and entry 2
    // is empty.
    if (bytes_[i] == 0) starts_.push_back(static_cast<uint32_t>(i + 1));
  }
}

std::string_view TextBank::entry(int index) const {
  if (index < 0 || bytes_.empty()) return {};
  // Only the low 16 bits count, read as signed: 0x10002 finds entry 2, while 0x8000 turns negative
  // and gives an empty view.
  int const k = static_cast<int16_t>(static_cast<uint16_t>(index & 0xFFFF));
  if (k < 0 || static_cast<std::size_t>(k) >= starts_.size()) return {};
  std::size_t const start = starts_[static_cast<std::size_t>(k)];
  char const* data = reinterpret_cast<char const*>(bytes_.data());
  auto const end = std::find(bytes_.begin() + static_cast<std::ptrdiff_t>(start), bytes_.end(), uint8_t{0});
  return {data + start, static_cast<std::size_t>(end - bytes_.begin()) - start};
}

std::string TextBank::fault() const {
  auto const textByte = [](uint8_t b) {
    return b >= 0x20 || b == 0 || b == '\t' || b == '\n' || b == '\r' || b == 0x1A;
  };
  auto const wrong = std::find_if_not(bytes_.begin(), bytes_.end(), textByte);
  if (wrong != bytes_.end()) {
    return fmt::format("not text: byte 0x{:02X} at offset {}", *wrong, wrong - bytes_.begin());
  }
  bool const anyText = std::any_of(bytes_.begin(), bytes_.end(), [](uint8_t b) { return b != 0; });
  return anyText ? std::string{} : std::string("no texts");
}

}  // namespace zalvern::game::ui
