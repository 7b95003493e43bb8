#pragma once
// MpegBitBuffer: the byte store that every layer of the MPEG-1 decoder reads
// bits from. The same type holds a whole file in memory (fixed: never appended
// to) and the elementary video and audio streams (growable: the demultiplexer
// appends packet payloads on demand through the load callback). Reads past the
// data held answer 0 and leave the position where it was, so that the same
// read can succeed once more data has arrived.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace zalvern {

// A variable-length code decoding tree: 32-bit entries taken in pairs (the
// entry for the next bit 0, then for 1). An entry's low 16 bits, read as a
// signed number, are the index of the next pair when positive; otherwise the
// entry is a leaf whose high 16 bits (signed) are the decoded value, and a low
// part of -1 marks an invalid code, which decodes as 0.
//
// `lookup` replaces the walk when 32 bits are held: its first 256 entries
// are indexed by the next 8 bits. A leaf step (kLeaf set) holds the decoded
// value (high 16 bits, signed; 0 for an invalid code) and the bits the code
// takes (low 5 bits); any other step sends the code's remaining bits, d of
// them (bits 8..11), to the 2^d leaf steps from the index in its high 16 bits.
struct MpegVlcTree {
  static constexpr uint32_t kLeaf = 0x20;

  int32_t const* entries = nullptr;
  size_t size = 0;
  uint32_t const* lookup = nullptr;

  // The leaf step of the code that the 16 bits `next` begin with.
  uint32_t step(uint32_t next) const {
    uint32_t const first = lookup[next >> 8];
    if (first & kLeaf) return first;
    return lookup[(first >> 16) + ((next & 0xFFu) >> (8 - ((first >> 8) & 15u)))];
  }
};

class MpegBitBuffer {
 public:
  enum class Mode : uint8_t { FixedMemory, Growable };
  using LoadCallback = std::function<void(MpegBitBuffer&)>;

  // The bytes of a whole source; the buffer keeps only a pointer to them.
  static std::unique_ptr<MpegBitBuffer> fromMemory(uint8_t const* bytes, size_t size);
  // Owns the given bytes.
  static std::unique_ptr<MpegBitBuffer> fromBytes(std::vector<uint8_t> bytes);
  static std::unique_ptr<MpegBitBuffer> growable(size_t capacity);

  MpegBitBuffer(MpegBitBuffer const&) = delete;
  MpegBitBuffer& operator=(MpegBitBuffer const&) = delete;

  void setLoadCallback(LoadCallback callback) { loadCallback_ = std::move(callback); }

  // True when at least n unread bits are held; asks the load callback once
  // when not. Still short at the known end of the source: hasEnded is set.
  bool has(uint64_t n) {
    if ((length_ << 3) - bitIndex_ >= n && (length_ << 3) >= bitIndex_) return true;
    return hasSlow(n);
  }
  // Up to 32 bits, most significant first; 0 when they are not held.
  uint32_t read(int n) {
    if (!has(static_cast<uint64_t>(n))) return 0;
    return readHeld(n);
  }
  uint32_t peek(int n) {
    if (!has(static_cast<uint64_t>(n))) return 0;
    return peekHeld(n);
  }
  uint32_t readBit() {
    if (!has(1)) return 0;
    uint32_t const bit = (data_[bitIndex_ >> 3] >> (7 - (bitIndex_ & 7))) & 1u;
    ++bitIndex_;
    return bit;
  }
  void skip(uint64_t n) {
    if (has(n)) bitIndex_ += n;
  }
  void align() { bitIndex_ = (bitIndex_ + 7) & ~uint64_t{7}; }
  // Aligns, then skips bytes equal to v; answers how many it skipped.
  size_t skipBytes(uint8_t v);
  // Aligns and scans for the next 00 00 01 xx; answers xx or -1.
  int nextStartCode();
  int findStartCode(int code);
  // True when the bits from the (aligned) position on begin a start code.
  bool atStartCode();
  int32_t readVlc(MpegVlcTree const& tree) {
    // A code takes at most 16 bits. The lookup asks for 32, as the walk
    // always has, so that more data is fetched at the same points.
    if (tree.lookup != nullptr && has(32)) {
      uint32_t const step = tree.step(peekHeld(16));
      bitIndex_ += step & 31u;
      return static_cast<int16_t>(step >> 16);
    }
    uint32_t index = 0;
    for (;;) {
      int32_t const entry = tree.entries[index + readBit()];
      int16_t const low = static_cast<int16_t>(entry & 0xFFFF);
      if (low > 0) {
        index = static_cast<uint32_t>(low);
        continue;
      }
      return low == -1 ? 0 : (entry >> 16);
    }
  }

  // Appends n bytes (growable buffers only; answers 0 for a fixed one).
  size_t append(uint8_t const* bytes, size_t n);
  // Drops the bytes before the one that holds the read position.
  void discardRead();

  uint64_t bitIndex() const { return bitIndex_; }
  // Bits read since the buffer was made, counting those already dropped.
  uint64_t position() const { return (discarded_ << 3) + bitIndex_; }
  void setBitIndex(uint64_t index) { bitIndex_ = index; }
  uint64_t length() const { return length_; }
  uint64_t capacity() const { return capacity_; }
  uint64_t totalSize() const { return totalSize_; }
  void setTotalSize(uint64_t size) { totalSize_ = size; }
  bool hasEnded() const { return hasEnded_; }
  void setHasEnded(bool ended) { hasEnded_ = ended; }
  bool discardReadBytes() const { return discardReadBytes_; }
  void setDiscardReadBytes(bool discard) { discardReadBytes_ = discard; }
  Mode mode() const { return mode_; }
  uint8_t const* data() const { return data_; }
  // Bits held after the read position.
  uint64_t bitsLeft() const { return (length_ << 3) > bitIndex_ ? (length_ << 3) - bitIndex_ : 0; }

  uint32_t readHeld(int n) {
    uint32_t const value = peekHeld(n);
    bitIndex_ += static_cast<uint64_t>(n);
    return value;
  }
  // n bits that are known to be held.
  uint32_t peekHeld(int n) const {
    if (n == 0) return 0;
    uint64_t const byte = bitIndex_ >> 3;
    unsigned const shift = static_cast<unsigned>(bitIndex_ & 7);
    uint64_t word = 0;
    if (byte + 8 <= length_) {
      std::memcpy(&word, data_ + byte, 8);
      word = __builtin_bswap64(word);
    } else {
      uint64_t const bytesNeeded = (shift + static_cast<unsigned>(n) + 7) >> 3;
      for (uint64_t i = 0; i < 8; ++i) word = (word << 8) | (i < bytesNeeded ? data_[byte + i] : 0u);
    }
    return static_cast<uint32_t>((word << shift) >> (64 - n));
  }

 private:
  MpegBitBuffer() = default;
  bool hasSlow(uint64_t n);

  uint64_t bitIndex_ = 0;
  uint64_t capacity_ = 0;
  uint64_t length_ = 0;
  uint64_t totalSize_ = 0;
  uint64_t discarded_ = 0;
  bool discardReadBytes_ = false;
  bool hasEnded_ = false;
  Mode mode_ = Mode::FixedMemory;
  LoadCallback loadCallback_;
  uint8_t const* data_ = nullptr;
  std::vector<uint8_t> storage_;
};

}  // namespace zalvern
