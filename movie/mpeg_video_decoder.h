#pragma once
// MpegVideoDecoder: the MPEG-1 video elementary stream into pictures in
// display order, each as three 8-bit 4:2:0 planes, and the conversion of a
// picture to RGBA. It reads its own growable bit buffer, which the stream
// driver fills with video packets on demand. Corrupt data never stops it: a
// bad picture is passed over, a bad macroblock or block stops only itself.
// Nothing is allocated after the sequence header: three pictures share one
// block, and the two reference pictures are exchanged by swapping records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "movie/mpeg_bit_buffer.h"

namespace zalvern {

struct MpegPlane {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t* data = nullptr;  // rows top to bottom, stride = width
};

struct MpegFrame {
  double time = 0.0;
  uint32_t width = 0;  // picture size from the sequence header
  uint32_t height = 0;
  MpegPlane y;
  MpegPlane cr;
  MpegPlane cb;
};

class MpegVideoDecoder {
 public:
  static constexpr int kPictureStartCode = 0x00;
  static constexpr int kSequenceHeaderCode = 0xB3;

  // Takes the buffer and looks for the sequence header at once.
  static std::unique_ptr<MpegVideoDecoder> create(std::unique_ptr<MpegBitBuffer> buffer);

  // True once the sequence header was parsed; looks for it when not yet.
  bool hasHeader();
  // The next picture in display order, or null. The picture stays valid
  // until the next call.
  MpegFrame const* decodeFrame();

  double time() const { return time_; }
  double frameRate() const { return frameRate_; }
  int width() const { return width_; }
  int height() const { return height_; }
  MpegBitBuffer& buffer() { return *buffer_; }

  // Four bytes per pixel (R, G, B written, the fourth left as it is), rows
  // `stride` bytes apart; one 2 x 2 block per chroma sample, so an odd last
  // row or column is not written.
  static void toRgba(MpegFrame const& frame, uint8_t* rgba, size_t stride);

  // Pictures per second of a 4-bit picture rate code; 0 for codes outside 1..8.
  static double pictureRate(uint32_t code);

 private:
  struct Motion {
    bool fullPel = false;
    bool isSet = false;
    int rSize = 0;
    int h = 0;
    int v = 0;
  };

  explicit MpegVideoDecoder(std::unique_ptr<MpegBitBuffer> buffer);

  bool decodeSequenceHeader();
  bool pictureHeld();
  void decodePicture();
  void decodeSlice(int slice);
  void decodeMacroblock();
  void decodeMotionVectors();
  int decodeMotionVector(int rSize, int motion);
  void predictMacroblock();
  void copyMacroblock(MpegFrame const& source, int h, int v, bool average);
  void decodeBlock(int block);

  std::unique_ptr<MpegBitBuffer> buffer_;
  double frameRate_ = 0.0;
  double time_ = 0.0;
  int framesDecoded_ = 0;
  int width_ = 0;
  int height_ = 0;
  int mbWidth_ = 0;
  int mbHeight_ = 0;
  int mbSize_ = 0;
  int lumaWidth_ = 0;
  int lumaHeight_ = 0;
  int chromaWidth_ = 0;
  int chromaHeight_ = 0;
  int startCode_ = -1;
  int pictureType_ = 0;
  Motion forward_;
  Motion backward_;
  bool hasSequenceHeader_ = false;
  int quantizerScale_ = 0;
  bool sliceBegin_ = false;
  int macroblockAddress_ = 0;
  int mbRow_ = 0;
  int mbCol_ = 0;
  int macroblockType_ = 0;
  bool macroblockIntra_ = false;
  std::array<int, 3> dcPredictor_{};
  MpegFrame frameCurrent_;
  MpegFrame frameForward_;
  MpegFrame frameBackward_;
  std::vector<uint8_t> frames_;
  alignas(16) std::array<int32_t, 64> blockData_{};
  std::array<uint8_t, 64> intraQuantMatrix_{};
  std::array<uint8_t, 64> nonIntraQuantMatrix_{};
  bool hasReferenceFrame_ = false;
};

// Tables of the video decoder, exposed for checks of their transcription.
struct MpegVideoTables {
  static std::array<uint8_t, 64> const zigzag;          // scan position -> raster index
  static std::array<uint8_t, 64> const defaultIntraMatrix;  // raster order
  static std::array<uint8_t, 64> const premultiplier;   // raster order
};

}  // namespace zalvern
