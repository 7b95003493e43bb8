#pragma once
// MpegAudioDecoder: the MPEG-1 Layer II audio elementary stream into frames
// of 1152 stereo samples as floats (mono is decoded as two equal channels).
// It reads its own growable bit buffer, which the stream driver fills with
// audio packets on demand. Only MPEG-1 Layer II headers are accepted, and the
// first one fixes the bit rate, sample rate and channel count for the whole
// stream (stereo and joint stereo may alternate). One
// record holds all state, including the output frame: decoding allocates
// nothing.

#include <array>
#include <cstdint>
#include <memory>

#include "movie/mpeg_bit_buffer.h"

namespace zalvern {

struct MpegAudioFrame {
  static constexpr uint32_t kSamples = 1152;
  double time = 0.0;  // time of the first sample
  uint32_t count = kSamples;  // samples per channel
  std::array<float, kSamples * 2> interleaved{};  // left, right, ...; nominal range -1..1
};

class MpegAudioDecoder {
 public:
  // Takes the buffer and reads a first header at once.
  static std::unique_ptr<MpegAudioDecoder> create(std::unique_ptr<MpegBitBuffer> buffer);

  // The next frame, or null when no acceptable header or not the whole frame
  // is held yet (the header then stays pending).
  MpegAudioFrame const* decode();
  // True once a header was accepted; looks for the first one when not yet.
  bool hasHeader();

  double time() const { return time_; }
  int sampleRateIndex() const { return sampleRateIndex_; }
  // Hz of the accepted header; 0 before the first one.
  int sampleRate() const;
  MpegBitBuffer& buffer() { return *buffer_; }

  // The header fields of the accepted header.
  int bitrateIndex() const { return bitrateIndex_; }
  int mode() const { return mode_; }
  int bound() const { return bound_; }
  // Bytes after the header of the frame whose header was read; 0 when none.
  int pendingFrameBytes() const { return nextFrameDataSize_; }

  // Reads one header; answers the byte count of the frame after it, 0 when
  // none was accepted.
  int decodeHeader();

  // The synthesis window, 512 coefficients times 32768 stored twice in a row.
  static std::array<float, 1024> const& window();

  // A quantization class: levels, whether three samples share one codeword,
  // bits per codeword.
  struct QuantClass {
    uint16_t levels;
    bool grouped;
    uint8_t bits;
  };

 private:

  explicit MpegAudioDecoder(std::unique_ptr<MpegBitBuffer> buffer);
  void decodeFrame();
  QuantClass const* readAllocation(int subband, int table);
  void readSamples(int channel, int subband, int part);
  void requantize(int channel, int subband, int part);
  void synthesize(int channel, int slot, float* out);

  std::unique_ptr<MpegBitBuffer> buffer_;
  double time_ = 0.0;
  int samplesDecoded_ = 0;
  int sampleRateIndex_ = 3;
  int bitrateIndex_ = 0;
  int version_ = 0;
  int layer_ = 0;
  int mode_ = 0;
  int bound_ = 0;
  int vPos_ = 0;
  int nextFrameDataSize_ = 0;
  bool hasHeader_ = false;
  std::array<std::array<QuantClass const*, 32>, 2> allocation_{};
  std::array<std::array<uint8_t, 32>, 2> scaleFactorInfo_{};
  std::array<std::array<std::array<int, 3>, 32>, 2> scaleFactor_{};
  std::array<std::array<std::array<int, 3>, 32>, 2> sample_{};
  // The codes last read for each subband (-1: none), so that a jointly coded
  // subband can be scaled for the second channel.
  std::array<std::array<int, 3>, 32> codes_{};
  MpegAudioFrame frame_;
  alignas(32) std::array<std::array<float, 1024>, 2> v_{};
  alignas(32) std::array<float, 32> u_{};
};

}  // namespace zalvern
