/*
 * Holds bytes for bit-level reading, either as a fixed source or as a queue that append() refills.
 * hasSlow() is where a reader that runs short triggers the load callback, which may append and
 * thereby move the bytes and bitIndex_. Pointers from data() and saved bit indexes therefore do
 * not survive a has() that fetches, while position() stays comparable.
 */
#include "movie/mpeg_bit_buffer.h"

#include <cstring>

namespace zalvern {

std::unique_ptr<MpegBitBuffer> MpegBitBuffer::fromMemory(uint8_t const* bytes, size_t size) {
  std::unique_ptr<MpegBitBuffer> buffer(new MpegBitBuffer);
  buffer->data_ = bytes;
  buffer->capacity_ = buffer->length_ = buffer->totalSize_ = size;
  buffer->mode_ = Mode::FixedMemory;
  return buffer;
}

std::unique_ptr<MpegBitBuffer> MpegBitBuffer::fromBytes(std::vector<uint8_t> bytes) {
  std::unique_ptr<MpegBitBuffer> buffer(new MpegBitBuffer);
  buffer->storage_ = std::move(bytes);
  buffer->data_ = buffer->storage_.data();
  buffer->capacity_ = buffer->length_ = buffer->totalSize_ = buffer->storage_.size();
  buffer->mode_ = Mode::FixedMemory;
  return buffer;
}

std::unique_ptr<MpegBitBuffer> MpegBitBuffer::growable(size_t capacity) {
  std::unique_ptr<MpegBitBuffer> buffer(new MpegBitBuffer);
  buffer->storage_.resize(capacity);
  buffer->data_ = buffer->storage_.data();
  buffer->capacity_ = capacity;
  buffer->discardReadBytes_ = true;
  buffer->mode_ = Mode::Growable;
  return buffer;
}

bool MpegBitBuffer::hasSlow(uint64_t n) {
  if (loadCallback_) {
    loadCallback_(*this);
    // The length is compared first because the unsigned subtraction would wrap if the position lay
    // past the end.
    if ((length_ << 3) >= bitIndex_ && (length_ << 3) - bitIndex_ >= n) return true;
  }
  // A total of 0 means the size is unknown, so running short then does not count as the end.
  if (totalSize_ != 0 && length_ == totalSize_) hasEnded_ = true;
  return false;
}

size_t MpegBitBuffer::skipBytes(uint8_t v) {
  align();
  size_t skipped = 0;
  while (has(8) && data_[bitIndex_ >> 3] == v) {
    bitIndex_ += 8;
    ++skipped;
  }
  return skipped;
}

int MpegBitBuffer::nextStartCode() {
  align();
  while (has(5 << 3)) {
    // Scan what is held without asking for more data on every byte. A byte
    // above 1 two places ahead rules out the three positions up to it.
    uint64_t i = bitIndex_ >> 3;
    uint64_t const last = length_ - 5;
    while (i <= last) {
      uint8_t const third = data_[i + 2];
      if (third > 1) {
        i += 3;
      } else if (third == 1) {
        if (data_[i] == 0 && data_[i + 1] == 0) {
          bitIndex_ = (i + 4) << 3;
          return data_[i + 3];
        }
        // The 1 cannot be a leading zero of a prefix starting at either of the next two positions,
        // so all three are ruled out.
        i += 3;
      } else {
        i += 1;
      }
    }
    // Up to four unexamined bytes remain, so a start code split between two appends is still
    // found.
    bitIndex_ = i << 3;
  }
  return -1;
}

int MpegBitBuffer::findStartCode(int code) {
  for (;;) {
    int const found = nextStartCode();
    if (found == code || found == -1) return found;
  }
}

bool MpegBitBuffer::atStartCode() {
  align();
  if (!has(32)) return false;
  uint64_t const i = bitIndex_ >> 3;
  return data_[i] == 0 && data_[i + 1] == 0 && data_[i + 2] == 1;
}

void MpegBitBuffer::discardRead() {
  uint64_t const byte = bitIndex_ >> 3;
  if (byte == 0 || mode_ == Mode::FixedMemory) return;
  if (byte >= length_) {
    discarded_ += length_;
    length_ = 0;
    bitIndex_ = 0;
    return;
  }
  std::memmove(storage_.data(), storage_.data() + byte, static_cast<size_t>(length_ - byte));
  length_ -= byte;
  // Only whole bytes go: bit index 27 drops 3 bytes and becomes 3, and position() stays 27.
  bitIndex_ -= byte << 3;
  discarded_ += byte;
}

size_t MpegBitBuffer::append(uint8_t const* bytes, size_t n) {
  if (mode_ == Mode::FixedMemory) return 0;
  if (discardReadBytes_) {
    discardRead();
    totalSize_ = 0;
  }
  if (capacity_ - length_ < n) {
    // Starts from 1 when empty, since doubling 0 would never end.
    uint64_t capacity = capacity_ == 0 ? 1 : capacity_;
    while (capacity - length_ < n) capacity *= 2;
    storage_.resize(static_cast<size_t>(capacity));
    // Resizing may move the storage, so the read pointer must be taken again.
    data_ = storage_.data();
    capacity_ = capacity;
  }
  if (n != 0) std::memcpy(storage_.data() + length_, bytes, n);
  length_ += n;
  hasEnded_ = false;
  return n;
}

}  // namespace zalvern
