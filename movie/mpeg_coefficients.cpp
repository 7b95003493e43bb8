#include "movie/mpeg_coefficients.h"

#include <algorithm>
#include <cstring>

#include "movie/mpeg_video_decoder.h"
#include "movie/mpeg_vlc.h"

namespace zalvern {
namespace {

// A run and a level of a block; a run below 0 marks the end of the block.
struct Coefficient {
  int run = -1;
  int level = 0;
};

// The next coefficient through the buffer's reads, which answer 0 for
// missing bits and may fetch more data. `canEnd`: past the first position,
// where the code 1 begins the end of block (10) or run 0 level 1 (11).
[[gnu::noinline]] Coefficient readCoefficient(MpegBitBuffer& b, bool canEnd) {
  Coefficient c;
  int const code = b.readVlc(MpegVideoVlc::coefficient);
  if (code == 0x0001 && canEnd && (!b.has(1) || b.read(1) == 0)) return c;
  if (code == MpegVideoVlc::kCoefficientEscape) {
    c.run = static_cast<int>(b.read(6));
    c.level = static_cast<int>(b.read(8));
    if (c.level == 0) {
      c.level = static_cast<int>(b.read(8));
    } else if (c.level == 128) {
      c.level = static_cast<int>(b.read(8)) - 256;
    } else if (c.level > 128) {
      c.level -= 256;
    }
  } else {
    c.run = code >> 8;
    c.level = code & 0xFF;
    if (b.read(1)) c.level = -c.level;
  }
  return c;
}

// The coefficients of one block, until the end of the block. While 8 bytes
// are held, a coefficient comes from one 64-bit read at a position kept in
// a register; nearer the end of the data, from readCoefficient. The position
// goes back to the buffer when the reader goes.
class CoefficientReader {
 public:
  explicit CoefficientReader(MpegBitBuffer& buffer) : buffer_(buffer) { load(); }
  ~CoefficientReader() { buffer_.setBitIndex(index_); }
  CoefficientReader(CoefficientReader const&) = delete;
  CoefficientReader& operator=(CoefficientReader const&) = delete;

  // The first coefficient of a non-intra block, where the code 1 is run 0
  // level 1 (and the block cannot end); every other code reads as further on.
  Coefficient first() {
    uint64_t word;
    if (!held(word)) return nearEnd(false);
    if ((word >> 63) == 0) return next();
    index_ += 2;
    return {0, (word << 1) >> 63 ? -1 : 1};
  }

  Coefficient next() {
    uint64_t word;
    if (!held(word)) return nearEnd(true);
    uint32_t step = MpegVideoVlc::coefficientSteps[word >> 56];
    if ((step & MpegVideoVlc::kStepKind) == MpegVideoVlc::kStepLink) {
      step = MpegVideoVlc::coefficientSteps[(step >> 16) + ((word << 8) >> (64 - ((step >> 8) & 15u)))];
    }
    uint32_t const length = step & 31u;
    if ((step & MpegVideoVlc::kStepKind) != 0) {
      if ((step & MpegVideoVlc::kStepEnd) == 0) return escape(word);
      index_ += length;
      return {};
    }
    int const negative = -static_cast<int>((word << length) >> 63);
    index_ += length + 1;  // and the sign
    return {static_cast<int>((step >> 8) & 0xFFu), (static_cast<int>(step >> 16) ^ negative) - negative};
  }

 private:
  void load() {
    data_ = buffer_.data();
    length_ = buffer_.length();
    index_ = buffer_.bitIndex();
  }

  // The next bits, at least 57 of them: more than the longest code with its
  // sign (17) or an escape with the longest level (28). False when fewer
  // than 8 bytes are held.
  bool held(uint64_t& word) const {
    uint64_t const byte = index_ >> 3;
    if (byte + 8 > length_) return false;
    std::memcpy(&word, data_ + byte, 8);
    word = __builtin_bswap64(word) << (index_ & 7);
    return true;
  }

  // After the 6-bit escape: a 6-bit run and an 8-bit level, where 0 and 128
  // mean that 8 more bits hold the level (minus 256 after 128) and a level
  // above 128 stands for level - 256.
  Coefficient escape(uint64_t word) {
    Coefficient c{static_cast<int>((word << 6) >> 58), static_cast<int>((word << 12) >> 56)};
    if (c.level == 0 || c.level == 128) {
      c.level = static_cast<int>((word << 20) >> 56) - (c.level == 128 ? 256 : 0);
      index_ += 28;
      return c;
    }
    if (c.level > 128) c.level -= 256;
    index_ += 20;
    return c;
  }

  Coefficient nearEnd(bool canEnd) {
    buffer_.setBitIndex(index_);
    Coefficient const c = readCoefficient(buffer_, canEnd);
    load();  // a fetch may have moved the bytes
    return c;
  }

  MpegBitBuffer& buffer_;
  uint8_t const* data_ = nullptr;
  uint64_t length_ = 0;
  uint64_t index_ = 0;
};

template <bool Intra>
int readCoefficients(MpegBitBuffer& buffer, int32_t* block, uint8_t const* matrix, int quantizer, int n) {
  CoefficientReader reader(buffer);
  for (Coefficient c = Intra ? reader.next() : reader.first(); c.run >= 0; c = reader.next()) {
    n += c.run;
    if (n > 63) return -1;
    int const z = MpegVideoTables::zigzag[n];
    ++n;

    // Twice the level, one more away from zero in non-intra blocks (0 counts
    // as positive), scaled; an even result moves one step toward zero (0
    // becomes 1). No branch on the sign: it is as likely one way as the other.
    int level = c.level * 2 + (Intra ? 0 : (c.level >> 31) | 1);
    level = (level * quantizer * matrix[z]) >> 4;
    int const towardZero = ~((level - 1) >> 31) | 1;  // -1 for a level above 0, else 1
    level += towardZero & -(~level & 1);
    level = std::clamp(level, -2048, 2047);
    block[z] = level * MpegVideoTables::premultiplier[z];
  }
  return n;
}

}  // namespace

int mpegReadCoefficients(MpegBitBuffer& buffer, int32_t* block, uint8_t const* matrix, int quantizer, bool intra,
                         int n) {
  return intra ? readCoefficients<true>(buffer, block, matrix, quantizer, n)
               : readCoefficients<false>(buffer, block, matrix, quantizer, n);
}

}  // namespace zalvern
