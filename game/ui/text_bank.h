#pragma once
// TextBank: the texts of one 2D screen, read from its bank file, a run of
// NUL-terminated strings addressed by their position (entry 0 starts at byte
// 0). The start of every entry is indexed once when the bank is made, so
// that drawing a frame looks entries up without walking the bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zalvern::game::ui {

class TextBank {
 public:
  TextBank() = default;
  explicit TextBank(std::vector<uint8_t> bytes);

  // Entry `index` up to its NUL or the end of the bank. Only the low 16 bits
  // of the index count, as a signed number; a negative index, one that is
  // negative as 16 bits or one past the last entry gives an empty text.
  std::string_view entry(int index) const;
  bool empty() const { return bytes_.empty(); }
  std::vector<uint8_t> const& bytes() const { return bytes_; }
  // Entries that start inside the bank (a NUL at the very end starts none).
  int entryCount() const { return static_cast<int>(starts_.size()); }
  // Why the bank gives its screen no texts to show, or empty when it reads
  // as texts: "no texts" when no entry holds a character (an empty or
  // zero-filled file), or the first byte that no text holds (a control byte
  // other than a tab, a line break or the end-of-file mark).
  std::string fault() const;

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> starts_;
};

}  // namespace zalvern::game::ui
