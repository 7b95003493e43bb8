#pragma once
// MpegMovie: one movie being played: the file's bytes, the MPEG-1 decoder
// over them, the latest picture as RGBA and the decoded sound not yet handed
// to the sound output. Opened from the whole file; decode(dt) advances it by
// the caller's clock.

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/result.h"
#include "movie/mpeg1_decoder.h"

namespace zalvern {

class MpegMovie {
 public:
  // Bytes scanned for audio packets when the system header announces none.
  static constexpr uint64_t kProbeBytes = 0x100000;

  // Errors: "MPEG: file too short", "MPEG: unreadable stream", "MPEG: no
  // video sequence header", "MPEG: invalid picture rate". The movie is held
  // where it does not move: the decoder calls back into it.
  static Result<std::unique_ptr<MpegMovie>> open(std::vector<uint8_t>&& bytes);

  MpegMovie(MpegMovie const&) = delete;
  MpegMovie& operator=(MpegMovie const&) = delete;

  // Advances by dt seconds (nothing for dt <= 0); true when a new picture was
  // converted during the call.
  bool decode(double dt);
  bool ended() const { return decoder_->hasEnded(); }
  // Stops decoding the sound (when no sound output plays it), so that the
  // samples do not pile up.
  void disableAudio();

  int width() const { return width_; }
  int height() const { return height_; }
  int sampleRate() const { return sampleRate_; }
  double frameRate() const { return frameRate_; }
  int frameCount() const { return frameCount_; }
  std::vector<uint8_t> const& rgba() const { return rgba_; }
  // Interleaved left/right samples decoded since the last take.
  std::vector<float>& samples() { return samples_; }
  Mpeg1Decoder& decoder() { return *decoder_; }

 private:
  MpegMovie() = default;
  void onVideoFrame(MpegFrame const& frame);
  void onAudioSamples(MpegAudioFrame const& frame);

  std::vector<uint8_t> bytes_;
  std::unique_ptr<Mpeg1Decoder> decoder_;
  int width_ = 0;
  int height_ = 0;
  int sampleRate_ = 0;
  double frameRate_ = 0.0;
  std::vector<uint8_t> rgba_;
  std::vector<float> samples_;
  int frameCount_ = 0;
  bool newFrame_ = false;
};

}  // namespace zalvern
