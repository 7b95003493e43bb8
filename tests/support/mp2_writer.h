#pragma once
// Writes MPEG-1 Layer II audio frames (48 kHz) whose coded subbands all use
// one quantization class, with deterministic pseudo-random sample codes, so
// that a decoder's output can be compared with a reference decoder's for one
// class at a time. Subbands are coded from 0 upwards while the frame has room.

#include <cstdint>
#include <vector>

namespace zalvern::testing {

struct Mp2Spec {
  int mode = 0;            // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  int modeExtension = 0;   // joint stereo: bound = extension x 4 + 4
  bool crc = false;
  int levels = 3;          // 3, 5, 7, 9, 15, 31, ..., 65535
  int bitrateIndex = 10;   // header index; 10 = 192 kbit/s
  int scaleFactors[2] = {12, 18};  // per channel, all parts
  int frames = 8;
  uint32_t seed = 1;
};

// A 48 kHz header of 4 bytes (and the CRC word when asked) followed by the
// frame body, `frames` times; frames need no padding at 48 kHz.
std::vector<uint8_t> mp2Frames(Mp2Spec const& spec);

// The frame size in bytes at 48 kHz.
int mp2FrameBytes(int bitrateIndex);

}  // namespace zalvern::testing
