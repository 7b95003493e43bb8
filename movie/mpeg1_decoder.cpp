/*
 * Splits MPEG data held in memory into video and audio packets and hands decoded pictures and
 * sound to callbacks. Data is pulled: a decoder's buffer asks for more through its load callback,
 * and readPackets then takes packets from the shared demuxer and sorts them into both buffers.
 * initDecoders builds this chain, and the queries that need a decoder call it first. decode moves
 * the playback time forward and runs both decoders up to it.
 */
#include "movie/mpeg1_decoder.h"

namespace zalvern {

std::unique_ptr<Mpeg1Decoder> Mpeg1Decoder::createFromMemory(uint8_t const* bytes, size_t size) {
  std::unique_ptr<Mpeg1Decoder> decoder(new Mpeg1Decoder);
  decoder->demuxer_ = std::make_unique<MpegDemuxer>(MpegBitBuffer::fromMemory(bytes, size));
  decoder->videoEnabled_ = true;
  decoder->audioEnabled_ = true;
  // The result may be ignored: without headers decodersReady_ stays false, and later calls try
  // again.
  decoder->initDecoders();
  return decoder;
}

bool Mpeg1Decoder::initDecoders() {
  if (decodersReady_) return true;
  if (!demuxer_->hasHeaders()) return false;

  // Both packet types and both buffers exist before either decoder reads its
  // first packets, so that packets of the other stream read meanwhile are kept.
  if (demuxer_->videoStreamCount() > 0 && videoEnabled_) videoPacketType_ = MpegDemuxer::kVideoStream;
  if (demuxer_->audioStreamCount() > 0 && audioEnabled_) {
    audioPacketType_ = MpegDemuxer::kAudioStream + audioStreamIndex_;
  }
  std::unique_ptr<MpegBitBuffer> videoBuffer;
  std::unique_ptr<MpegBitBuffer> audioBuffer;
  if (demuxer_->videoStreamCount() > 0 && !videoDecoder_) {
    videoBuffer = MpegBitBuffer::growable(kElementaryBufferSize);
    // The callback captures this and reads the packet type when it runs, so a later change of type
    // takes effect, and this object must stay at its address while the buffer can call it.
    videoBuffer->setLoadCallback([this](MpegBitBuffer&) { readPackets(videoPacketType_); });
    // Kept as a raw pointer because ownership moves into the decoder below, while readPackets
    // still has to append to the buffer.
    videoBuffer_ = videoBuffer.get();
  }
  if (demuxer_->audioStreamCount() > 0 && !audioDecoder_) {
    audioBuffer = MpegBitBuffer::growable(kElementaryBufferSize);
    audioBuffer->setLoadCallback([this](MpegBitBuffer&) { readPackets(audioPacketType_); });
    audioBuffer_ = audioBuffer.get();
  }
  if (videoBuffer) videoDecoder_ = MpegVideoDecoder::create(std::move(videoBuffer));
  if (audioBuffer) audioDecoder_ = MpegAudioDecoder::create(std::move(audioBuffer));
  decodersReady_ = true;
  return true;
}

// Reads until one packet of the requested type has been stored. If video asks and two audio
// packets come first, both go to the audio buffer before the video packet ends the loop. Packets
// matching neither selected type are dropped.
void Mpeg1Decoder::readPackets(int requestedType) {
  while (auto packet = demuxer_->nextPacket()) {
    // The buffers exist before their decoders, which read while they are made.
    if (videoBuffer_ != nullptr && packet->type == videoPacketType_) {
      videoBuffer_->append(packet->data, static_cast<size_t>(packet->length));
    } else if (audioBuffer_ != nullptr && packet->type == audioPacketType_) {
      audioBuffer_->append(packet->data, static_cast<size_t>(packet->length));
    }
    if (packet->type == requestedType) return;
  }
  // Running out of packets is not enough: only when the demuxer reports its end are the present
  // buffer lengths set as the total sizes.
  if (demuxer_->hasEnded()) {
    if (videoBuffer_ != nullptr) videoBuffer_->setTotalSize(videoBuffer_->length());
    if (audioBuffer_ != nullptr) audioBuffer_->setTotalSize(audioBuffer_->length());
  }
}

bool Mpeg1Decoder::hasHeaders() {
  if (!hasVideoHeaders()) return false;
  if (audioDecoder_ && !audioDecoder_->hasHeader()) return false;
  return true;
}

bool Mpeg1Decoder::hasVideoHeaders() {
  if (!demuxer_->hasHeaders() || !initDecoders()) return false;
  if (videoDecoder_ && !videoDecoder_->hasHeader()) return false;
  return true;
}

int Mpeg1Decoder::width() {
  if (!initDecoders() || !videoDecoder_ || !videoDecoder_->hasHeader()) return 0;
  return videoDecoder_->width();
}

int Mpeg1Decoder::height() {
  if (!initDecoders() || !videoDecoder_ || !videoDecoder_->hasHeader()) return 0;
  return videoDecoder_->height();
}

double Mpeg1Decoder::frameRate() {
  if (!initDecoders() || !videoDecoder_ || !videoDecoder_->hasHeader()) return 0.0;
  return videoDecoder_->frameRate();
}

int Mpeg1Decoder::audioStreamCount() {
  if (!demuxer_->hasHeaders()) return 0;
  return demuxer_->audioStreamCount();
}

int Mpeg1Decoder::sampleRate() {
  if (!initDecoders() || !audioDecoder_ || !audioDecoder_->hasHeader()) return 0;
  return audioDecoder_->sampleRate();
}

bool Mpeg1Decoder::probe(uint64_t maxBytes) {
  if (!demuxer_->probe(maxBytes)) return false;
  // Makes initDecoders run again with the streams now known. It creates only decoders that are
  // still missing, and clearing the types leaves a stream that is not found unselected.
  decodersReady_ = false;
  videoPacketType_ = 0;
  audioPacketType_ = 0;
  initDecoders();
  return true;
}

void Mpeg1Decoder::updatePacketTypes() {
  // Type 0 turns audio off in two places: readPackets no longer stores its packets and decode
  // skips the audio decoder. Before the decoders exist the type stays 0, and initDecoders sets it
  // from the same two fields.
  audioPacketType_ =
      audioEnabled_ && decodersReady_ && audioDecoder_ ? MpegDemuxer::kAudioStream + audioStreamIndex_ : 0;
}

void Mpeg1Decoder::setAudioEnabled(bool enabled) {
  audioEnabled_ = enabled;
  updatePacketTypes();
}

void Mpeg1Decoder::setAudioStream(int index) {
  if (index < 0 || index > 3) return;
  audioStreamIndex_ = index;
  updatePacketTypes();
}

void Mpeg1Decoder::decode(double dt) {
  if (!initDecoders()) return;
  bool const decodeVideo = videoCallback_ && videoPacketType_ != 0 && videoDecoder_;
  bool const decodeAudio = audioCallback_ && audioPacketType_ != 0 && audioDecoder_;
  // With nothing to decode the call returns before time_ is advanced.
  if (!decodeVideo && !decodeAudio) return;

  double const target = time_ + dt;
  bool videoFailed = false;
  bool audioFailed = false;
  bool handedOut;
  do {
    handedOut = false;
    // Each round takes at most one picture and one audio frame, so neither stream runs far ahead
    // of the other. With a target of 0.1 and pictures that advance the video time by 0.04 from 0,
    // three are handed out and the time stops at 0.12.
    if (decodeVideo && videoDecoder_->time() < target) {
      if (MpegFrame const* frame = videoDecoder_->decodeFrame()) {
        videoCallback_(*this, *frame);
        handedOut = true;
      } else {
        videoFailed = true;
      }
    }
    if (decodeAudio && audioDecoder_->time() < target) {
      if (MpegAudioFrame const* frame = audioDecoder_->decode()) {
        audioCallback_(*this, *frame);
        handedOut = true;
        // In a do-while loop, continue jumps to the condition, which is true here; it skips the
        // failure mark below.
        continue;
      }
      audioFailed = true;
    }
  } while (handedOut);

  // The end needs each active decoder to have come up empty and the demuxer to be finished. A
  // decoder that merely reached the target has not failed, so playback goes on; a decoder short of
  // data before the end still lets time advance.
  if ((!decodeVideo || videoFailed) && (!decodeAudio || audioFailed) && demuxer_->hasEnded()) {
    hasEnded_ = true;
  } else {
    time_ += dt;
  }
}

}  // namespace zalvern
