/*
 * Plays a movie by driving a decoder whose callbacks fill this object. open() takes over the
 * bytes, checks the video headers, sizes the picture and settles whether sound is decoded before
 * it installs the callbacks. During decode(), onVideoFrame() converts pictures into rgba_ and sets
 * newFrame_, while onAudioSamples() appends to samples_, which grows until it is emptied.
 */
#include "movie/mpeg_movie.h"

namespace zalvern {

Result<std::unique_ptr<MpegMovie>> MpegMovie::open(std::vector<uint8_t>&& bytes) {
  if (bytes.size() < 16) return Failure{"MPEG: file too short"};
  std::unique_ptr<MpegMovie> movie(new MpegMovie);
  movie->bytes_ = std::move(bytes);
  // bytes_ is filled first because the decoder is given its address.
  movie->decoder_ = Mpeg1Decoder::createFromMemory(movie->bytes_.data(), movie->bytes_.size());
  if (!movie->decoder_) return Failure{"MPEG: unreadable stream"};
  Mpeg1Decoder& decoder = *movie->decoder_;

  // Only the video headers decide: a bad audio track plays without sound.
  if (!decoder.hasVideoHeaders() || decoder.width() <= 0 || decoder.height() <= 0) {
    return Failure{"MPEG: no video sequence header"};
  }
  // A picture rate of 0 would stop the video clock after the first picture,
  // and the movie would never end.
  if (decoder.frameRate() <= 0.0) return Failure{"MPEG: invalid picture rate"};

  movie->width_ = decoder.width();
  movie->height_ = decoder.height();
  movie->frameRate_ = decoder.frameRate();
  movie->rgba_.assign(static_cast<size_t>(movie->width_) * static_cast<size_t>(movie->height_) * 4, 0);
  // toRgba() writes three bytes of a pixel, so the alpha set here is the one that stays.
  for (size_t i = 3; i < movie->rgba_.size(); i += 4) movie->rgba_[i] = 255;

  if (decoder.audioStreamCount() == 0) decoder.probe(kProbeBytes);
  if (decoder.audioStreamCount() == 0) {
    decoder.setAudioEnabled(false);
  } else {
    decoder.setAudioEnabled(true);
    decoder.setAudioStream(0);
    movie->sampleRate_ = decoder.sampleRate();
    if (movie->sampleRate_ == 0) decoder.setAudioEnabled(false);
  }

  MpegMovie* const self = movie.get();
  decoder.setVideoCallback([self](Mpeg1Decoder&, MpegFrame const& frame) { self->onVideoFrame(frame); });
  decoder.setAudioCallback([self](Mpeg1Decoder&, MpegAudioFrame const& frame) { self->onAudioSamples(frame); });
  return movie;
}

void MpegMovie::onVideoFrame(MpegFrame const& frame) {
  // rgba_ was sized from the headers; a picture of another size is dropped rather than written
  // past its end.
  if (static_cast<int>(frame.width) != width_ || static_cast<int>(frame.height) != height_) return;
  MpegVideoDecoder::toRgba(frame, rgba_.data(), static_cast<size_t>(width_) * 4);
  ++frameCount_;
  newFrame_ = true;
}

void MpegMovie::onAudioSamples(MpegAudioFrame const& frame) {
  samples_.insert(samples_.end(), frame.interleaved.begin(), frame.interleaved.begin() + frame.count * 2);
}

bool MpegMovie::decode(double dt) {
  // Cleared before decoding, so the answer speaks of this call alone; when several pictures are
  // converted, the last one stays in rgba_.
  newFrame_ = false;
  if (dt > 0.0) decoder_->decode(dt);
  return newFrame_;
}

void MpegMovie::disableAudio() {
  decoder_->setAudioEnabled(false);
  samples_.clear();
}

}  // namespace zalvern
