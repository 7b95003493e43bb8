#pragma once
// Mpeg1Decoder: an MPEG-1 program stream held whole in memory, decoded into
// pictures and audio frames that it hands out through two callbacks, paced by
// the caller's clock: decode(dt) produces every picture and audio frame whose
// time falls before the new time. It owns the demultiplexer, the two
// elementary-stream buffers and decoders, and feeds the buffers with packets
// on demand. It writes no log and raises no error: missing or invalid data
// gives a null result, false or 0.

#include <cstdint>
#include <functional>
#include <memory>

#include "movie/mpeg_audio_decoder.h"
#include "movie/mpeg_demuxer.h"
#include "movie/mpeg_video_decoder.h"

namespace zalvern {

class Mpeg1Decoder {
 public:
  using VideoCallback = std::function<void(Mpeg1Decoder&, MpegFrame const&)>;
  using AudioCallback = std::function<void(Mpeg1Decoder&, MpegAudioFrame const&)>;

  // The first capacity of each elementary-stream buffer; a buffer doubles
  // when a picture needs more.
  static constexpr size_t kElementaryBufferSize = 0x20000;

  // The bytes stay the caller's and must outlive the decoder.
  static std::unique_ptr<Mpeg1Decoder> createFromMemory(uint8_t const* bytes, size_t size);

  // Pack and system headers, decoders set up, the video sequence header
  // (with a video stream) and a valid audio frame header (with an audio stream).
  bool hasHeaders();
  // Pack and system headers, decoders set up and the video sequence header.
  bool hasVideoHeaders();
  int width();
  int height();
  double frameRate();
  int audioStreamCount();
  int sampleRate();
  bool probe(uint64_t maxBytes);
  void setAudioEnabled(bool enabled);
  void setAudioStream(int index);
  void setVideoCallback(VideoCallback callback) { videoCallback_ = std::move(callback); }
  void setAudioCallback(AudioCallback callback) { audioCallback_ = std::move(callback); }
  // Advances the playback by dt seconds.
  void decode(double dt);
  bool hasEnded() const { return hasEnded_; }
  double time() const { return time_; }

  MpegVideoDecoder* videoDecoder() { return videoDecoder_.get(); }
  MpegAudioDecoder* audioDecoder() { return audioDecoder_.get(); }

 private:
  Mpeg1Decoder() = default;
  bool initDecoders();
  void readPackets(int requestedType);
  void updatePacketTypes();

  std::unique_ptr<MpegDemuxer> demuxer_;
  double time_ = 0.0;
  bool hasEnded_ = false;
  bool decodersReady_ = false;
  bool videoEnabled_ = true;
  int videoPacketType_ = 0;
  MpegBitBuffer* videoBuffer_ = nullptr;  // owned by the video decoder
  std::unique_ptr<MpegVideoDecoder> videoDecoder_;
  bool audioEnabled_ = true;
  int audioStreamIndex_ = 0;
  int audioPacketType_ = 0;
  MpegBitBuffer* audioBuffer_ = nullptr;  // owned by the audio decoder
  std::unique_ptr<MpegAudioDecoder> audioDecoder_;
  VideoCallback videoCallback_;
  AudioCallback audioCallback_;
};

}  // namespace zalvern
