/*
 * Decodes MPEG-1 video into three frames that share one allocation and trade roles by copying
 * their records. decodeFrame() waits until a whole picture is held, then control goes down from
 * picture to slice, macroblock and block. A macroblock is first predicted from the reference
 * frames and then has its coded blocks added; an intra one is written straight. Vectors, DC
 * predictors and the quantizer carry over from one macroblock to the next within a slice, so the
 * bits must be read strictly in order. Finished frames leave in display order, and toRgba() turns
 * them into pixels.
 */
#include "movie/mpeg_video_decoder.h"

#include <algorithm>
#include <cstring>

#include "movie/mpeg_coefficients.h"
#include "movie/mpeg_idct.h"
#include "movie/mpeg_vlc.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zalvern {

// Maps a coefficient's place in the stream to its raster place: entry 2 is 8, so the third
// coefficient belongs to row 1, column 0.
std::array<uint8_t, 64> const MpegVideoTables::zigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Held in raster order, so it is assigned as it stands, while a matrix read from the stream goes
// through zigzag first.
std::array<uint8_t, 64> const MpegVideoTables::defaultIntraMatrix = {
    8,  16, 19, 22, 26, 27, 29, 34,  //
    16, 16, 22, 24, 27, 29, 34, 37,  //
    19, 22, 26, 27, 29, 34, 34, 38,  //
    22, 22, 26, 27, 29, 34, 37, 40,  //
    22, 26, 27, 29, 32, 35, 40, 48,  //
    26, 27, 29, 32, 35, 40, 48, 58,  //
    26, 27, 29, 34, 38, 46, 56, 69,  //
    27, 29, 35, 38, 46, 56, 69, 83,
};

// round(32 a(u) a(v)) with a(0) = 1, a(k) = sqrt(2) cos(k pi / 16): the scaling
// of the inverse transform, folded into dequantization.
std::array<uint8_t, 64> const MpegVideoTables::premultiplier = {
    32, 44, 42, 38, 32, 25, 17, 9,   //
    44, 62, 58, 52, 44, 35, 24, 12,  //
    42, 58, 55, 49, 42, 33, 23, 12,  //
    38, 52, 49, 44, 38, 30, 20, 10,  //
    32, 44, 42, 38, 32, 25, 17, 9,   //
    25, 35, 33, 30, 25, 20, 14, 7,   //
    17, 24, 23, 20, 17, 14, 9,  5,   //
    9,  12, 12, 10, 9,  7,  5,  2,
};

namespace {

constexpr int kPictureI = 1;
constexpr int kPictureP = 2;
constexpr int kPictureB = 3;

// These bits are combined in one macroblock type: 0x12, for example, is a coded block pattern
// together with a new quantizer.
constexpr int kMbIntra = 0x01;
constexpr int kMbPattern = 0x02;
constexpr int kMbBackward = 0x04;
constexpr int kMbForward = 0x08;
constexpr int kMbQuantizer = 0x10;

inline uint8_t clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

#if defined(__SSE2__)

// One row of a 16- or 8-sample block in the low bytes of a vector.
template <int Size>
inline __m128i loadRow(uint8_t const* p) {
  if constexpr (Size == 16) return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
  return _mm_loadl_epi64(reinterpret_cast<__m128i const*>(p));
}

template <int Size>
inline void storeRow(uint8_t* p, __m128i v) {
  // Exactly Size bytes are written, so the neighbouring block to the right stays untouched.
  if constexpr (Size == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  }
}

// (a + b + c + d + 2) >> 2 for each byte.
inline __m128i averageOfFour(__m128i a, __m128i b, __m128i c, __m128i d) {
  // The sum reaches 4 x 255 + 2 = 1022 and needs 16 bits. Chained byte averages would round twice:
  // for 0, 0, 0, 1 they give 1, while the single rounding here gives 0.
  __m128i const zero = _mm_setzero_si128();
  __m128i const two = _mm_set1_epi16(2);
  auto half = [&](auto unpack) {
    __m128i const sum = _mm_add_epi16(_mm_add_epi16(unpack(a, zero), unpack(b, zero)),
                                      _mm_add_epi16(unpack(c, zero), unpack(d, zero)));
    return _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
  };
  return _mm_packus_epi16(half([](__m128i x, __m128i y) { return _mm_unpacklo_epi8(x, y); }),
                          half([](__m128i x, __m128i y) { return _mm_unpackhi_epi8(x, y); }));
}

#endif

// One block of the prediction, a row at a time (in SSE2, _mm_avg_epu8 is
// exactly (x + y + 1) >> 1).
template <int Size, bool Average, bool OddH, bool OddV>
void predictBlock(uint8_t const* source, uint8_t* dest, int width) {
  // The half-sample cases read one column to the right of the block, one row below it, or both.
  // The choices are template parameters, so the loop itself carries no test for them.
  for (int y = 0; y < Size; ++y, source += width, dest += width) {
    uint8_t const* const below = source + width;
#if defined(__SSE2__)
    __m128i value = loadRow<Size>(source);
    if constexpr (OddH && OddV) {
      value = averageOfFour(value, loadRow<Size>(source + 1), loadRow<Size>(below), loadRow<Size>(below + 1));
    } else if constexpr (OddH) {
      value = _mm_avg_epu8(value, loadRow<Size>(source + 1));
    } else if constexpr (OddV) {
      value = _mm_avg_epu8(value, loadRow<Size>(below));
    }
    // The second prediction of a macroblock is blended with the first, which must already be in
    // dest: 10 and 13 give (10 + 13 + 1) >> 1 = 12.
    if constexpr (Average) value = _mm_avg_epu8(loadRow<Size>(dest), value);
    storeRow<Size>(dest, value);
#else
    for (int x = 0; x < Size; ++x) {
      int value;
      if constexpr (OddH && OddV) {
        value = (source[x] + source[x + 1] + below[x] + below[x + 1] + 2) >> 2;
      } else if constexpr (OddH) {
        value = (source[x] + source[x + 1] + 1) >> 1;
      } else if constexpr (OddV) {
        value = (source[x] + below[x] + 1) >> 1;
      } else {
        value = source[x];
      }
      if constexpr (Average) value = (dest[x] + value + 1) >> 1;
      dest[x] = static_cast<uint8_t>(value);
    }
#endif
  }
}

template <int Size, bool Average>
void predictPlane(uint8_t const* source, uint8_t* dest, int width, int si, int di, bool oddH, bool oddV) {
  // The offsets are applied here, and the two run-time flags pick one of four instances of
  // predictBlock().
  source += si;
  dest += di;
  if (oddH) {
    if (oddV) {
      predictBlock<Size, Average, true, true>(source, dest, width);
    } else {
      predictBlock<Size, Average, true, false>(source, dest, width);
    }
  } else if (oddV) {
    predictBlock<Size, Average, false, true>(source, dest, width);
  } else {
    predictBlock<Size, Average, false, false>(source, dest, width);
  }
}

}  // namespace

double MpegVideoDecoder::pictureRate(uint32_t code) {
  static constexpr double kRates[16] = {0.0, 23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 59.94, 60.0,
                                        0.0, 0.0,    0.0,  0.0,  0.0,   0.0,  0.0};
  // Codes without a rate give 0, so a caller has to check the rate before dividing by it.
  return kRates[code & 15];
}

MpegVideoDecoder::MpegVideoDecoder(std::unique_ptr<MpegBitBuffer> buffer) : buffer_(std::move(buffer)) {}

std::unique_ptr<MpegVideoDecoder> MpegVideoDecoder::create(std::unique_ptr<MpegBitBuffer> buffer) {
  std::unique_ptr<MpegVideoDecoder> decoder(new MpegVideoDecoder(std::move(buffer)));
  decoder->startCode_ = decoder->buffer_->findStartCode(kSequenceHeaderCode);
  // The result is not checked: when the header is not held whole yet, startCode_ keeps its code
  // and hasHeader() tries again later.
  if (decoder->startCode_ != -1) decoder->decodeSequenceHeader();
  return decoder;
}

bool MpegVideoDecoder::hasHeader() {
  if (hasSequenceHeader_) return true;
  // A code left over from an earlier attempt means the position is already just after it;
  // searching again would pass over this header.
  if (startCode_ != kSequenceHeaderCode) {
    startCode_ = buffer_->findStartCode(kSequenceHeaderCode);
    if (startCode_ == -1) return false;
  }
  return decodeSequenceHeader();
}

bool MpegVideoDecoder::decodeSequenceHeader() {
  // The largest header, with both matrices.
  constexpr uint64_t kMaxHeaderBits = 64 + 2 * 64 * 8;
  // The fields and the two matrix flags take 64 bits and the matrices 1024, 1088 together. Asking
  // for them before the first read lets a call that lacks data start over without having consumed
  // anything.
  if (!buffer_->has(kMaxHeaderBits)) return false;
  int const width = static_cast<int>(buffer_->read(12));
  int const height = static_cast<int>(buffer_->read(12));
  if (width <= 0 || height <= 0) {
    // With the code dropped, hasHeader() searches for another sequence header instead of parsing
    // on from the middle of this one.
    startCode_ = -1;
    return false;
  }
  buffer_->skip(4);  // pel aspect ratio
  frameRate_ = pictureRate(buffer_->read(4));
  buffer_->skip(18 + 1 + 10 + 1);  // bit rate, marker, VBV buffer size, constrained parameters

  if (buffer_->read(1)) {
    // Matrix entries arrive in zigzag order and are stored in raster order, as the coefficient
    // reader expects them.
    for (int i = 0; i < 64; ++i) intraQuantMatrix_[MpegVideoTables::zigzag[i]] = static_cast<uint8_t>(buffer_->read(8));
  } else {
    intraQuantMatrix_ = MpegVideoTables::defaultIntraMatrix;
  }
  if (buffer_->read(1)) {
    for (int i = 0; i < 64; ++i) {
      nonIntraQuantMatrix_[MpegVideoTables::zigzag[i]] = static_cast<uint8_t>(buffer_->read(8));
    }
  } else {
    nonIntraQuantMatrix_.fill(16);
  }

  width_ = width;
  height_ = height;
  // Sizes are rounded up to whole macroblocks: a width of 330 gives (330 + 15) >> 4 = 21
  // macroblocks and luma rows of 336 samples. The frame records keep the true 330, and the planes
  // carry the padded width.
  mbWidth_ = (width + 15) >> 4;
  mbHeight_ = (height + 15) >> 4;
  mbSize_ = mbWidth_ * mbHeight_;
  lumaWidth_ = mbWidth_ << 4;
  lumaHeight_ = mbHeight_ << 4;
  chromaWidth_ = mbWidth_ << 3;
  chromaHeight_ = mbHeight_ << 3;

  size_t const lumaSize = static_cast<size_t>(lumaWidth_) * static_cast<size_t>(lumaHeight_);
  size_t const chromaSize = static_cast<size_t>(chromaWidth_) * static_cast<size_t>(chromaHeight_);
  size_t const frameSize = lumaSize + 2 * chromaSize;
  // Zeroed once, so that pictures predicted from nothing come out the same on
  // every run; a half-pel prediction from the last rows reads up to one chroma
  // row and one sample past the last plane.
  frames_.assign(3 * frameSize + static_cast<size_t>(chromaWidth_) + 1, 0);
  // The records hold pointers into frames_, so the vector must not be resized while they are in
  // use. One frame is its luma plane followed by cr and cb; at 352 x 288 that is 101376 + 2 x
  // 25344 = 152064 bytes.
  MpegFrame* const records[3] = {&frameCurrent_, &frameForward_, &frameBackward_};
  for (int i = 0; i < 3; ++i) {
    MpegFrame& frame = *records[i];
    uint8_t* const base = frames_.data() + static_cast<size_t>(i) * frameSize;
    frame.width = static_cast<uint32_t>(width);
    frame.height = static_cast<uint32_t>(height);
    frame.y = {static_cast<uint32_t>(lumaWidth_), static_cast<uint32_t>(lumaHeight_), base};
    frame.cr = {static_cast<uint32_t>(chromaWidth_), static_cast<uint32_t>(chromaHeight_), base + lumaSize};
    frame.cb = {static_cast<uint32_t>(chromaWidth_), static_cast<uint32_t>(chromaHeight_),
                base + lumaSize + chromaSize};
  }
  hasSequenceHeader_ = true;
  return true;
}

bool MpegVideoDecoder::pictureHeld() {
  // Decoding a picture cannot be interrupted and resumed, so its end is looked for first: the next
  // picture's start code, or the end of the data. Discarding is switched off for the search
  // because the position has to be restored afterwards.
  uint64_t const position = buffer_->bitIndex();
  bool const discard = buffer_->discardReadBytes();
  buffer_->setDiscardReadBytes(false);
  int const next = buffer_->findStartCode(kPictureStartCode);
  buffer_->setDiscardReadBytes(discard);
  // Asked before the position is put back, as the answer concerns the place where the search
  // stopped.
  bool const ended = buffer_->hasEnded();
  buffer_->setBitIndex(position);
  return next != -1 || ended;
}

MpegFrame const* MpegVideoDecoder::decodeFrame() {
  // B-pictures go out at once, while a reference picture is held back until the next reference has
  // been decoded, since the B-pictures between them are shown earlier. For the stream order I P B
  // B P, the first P releases I, both B go out directly, the second P releases the first, and the
  // end of the data releases the second.
  if (!hasHeader()) return nullptr;
  MpegFrame* out = nullptr;
  while (out == nullptr) {
    if (startCode_ != kPictureStartCode) {
      startCode_ = buffer_->findStartCode(kPictureStartCode);
      if (startCode_ == -1) {
        // The newest reference picture is still waiting after the last
        // picture, also when B-pictures came after it in stream order.
        if (hasReferenceFrame_ && buffer_->hasEnded()) {
          // Clearing the flag makes sure the last picture is handed out once; the following call
          // then answers null.
          hasReferenceFrame_ = false;
          out = &frameBackward_;
          break;
        }
        return nullptr;
      }
    }
    // startCode_ still holds the picture code here, so the next call comes straight back to this
    // test.
    if (!pictureHeld()) return nullptr;
    // Read bytes may go now: the look-ahead is over and the position will not be moved back before
    // this picture.
    buffer_->discardRead();
    // The picture's start code is used up: a picture passed over (a
    // D-picture, an invalid type) must not be read again from its middle.
    startCode_ = -1;
    decodePicture();
    if (pictureType_ == kPictureB) {
      out = &frameCurrent_;
    } else if (hasReferenceFrame_) {
      out = &frameForward_;
    } else {
      hasReferenceFrame_ = true;
    }
  }
  // The time for the next picture is worked out from the count instead of by adding up 1 / rate,
  // so rounding does not build up: at 25 pictures a second, the one after 50 gets 2.0.
  out->time = time_;
  ++framesDecoded_;
  time_ = static_cast<double>(framesDecoded_) / frameRate_;
  return out;
}

void MpegVideoDecoder::decodePicture() {
  MpegBitBuffer& b = *buffer_;
  b.skip(10);  // temporal reference
  pictureType_ = static_cast<int>(b.read(3));
  b.skip(16);  // VBV delay
  // This return and the two for a zero code below come before the frames change roles, so the
  // reference pictures survive a picture that is passed over.
  if (pictureType_ < kPictureI || pictureType_ > kPictureB) return;

  if (pictureType_ == kPictureP || pictureType_ == kPictureB) {
    forward_.fullPel = b.read(1) != 0;
    int const fCode = static_cast<int>(b.read(3));
    // A code of 0 would make rSize -1, which cannot be used as a shift or as a number of bits to
    // read.
    if (fCode == 0) return;
    forward_.rSize = fCode - 1;
  }
  if (pictureType_ == kPictureB) {
    backward_.fullPel = b.read(1) != 0;
    int const fCode = static_cast<int>(b.read(3));
    if (fCode == 0) return;
    backward_.rSize = fCode - 1;
  }

  // With current C, forward A and backward B, a reference picture is decoded into C while
  // predicting from B; afterwards forward is B, backward is C, and A becomes the next target. A
  // B-picture leaves the roles alone, so its frame is overwritten by the next picture decoded.
  MpegFrame const keptAside = frameForward_;
  if (pictureType_ != kPictureB) frameForward_ = frameBackward_;

  // Extension and user data may stand between the picture header and the first slice, and are
  // passed over.
  do {
    startCode_ = b.nextStartCode();
  } while (startCode_ == 0xB5 || startCode_ == 0xB2);

  while (startCode_ >= 0x01 && startCode_ <= 0xAF) {
    decodeSlice(startCode_);
    // After the last macroblock the loop stops without reading on; startCode_ then holds a slice
    // code, and decodeFrame() searches for the next picture. Otherwise the code that ended the
    // loop may already be that picture's and is used as it stands.
    if (macroblockAddress_ >= mbSize_ - 1) break;
    startCode_ = b.nextStartCode();
  }

  if (pictureType_ != kPictureB) {
    frameBackward_ = frameCurrent_;
    frameCurrent_ = keptAside;
  }
}

void MpegVideoDecoder::decodeSlice(int slice) {
  MpegBitBuffer& b = *buffer_;
  // Predictors start afresh here, so damage in one slice does not reach the next through them.
  sliceBegin_ = true;
  // One before the row's first macroblock, so that an increment of 1 lands on it: with 22
  // macroblocks in a row, slice 2 starts at 21 and goes to 22, which is row 1, column 0.
  macroblockAddress_ = (slice - 1) * mbWidth_ - 1;
  forward_.h = forward_.v = 0;
  backward_.h = backward_.v = 0;
  dcPredictor_ = {128, 128, 128};
  quantizerScale_ = static_cast<int>(b.read(5));
  while (b.read(1)) b.skip(8);  // extra information
  // A start code begins with 23 zero bits, so seeing them ahead ends the slice without consuming
  // them.
  do {
    decodeMacroblock();
  } while (macroblockAddress_ < mbSize_ - 1 && b.peek(23) != 0);
}

void MpegVideoDecoder::decodeMacroblock() {
  MpegBitBuffer& b = *buffer_;
  int increment = 0;
  int code = b.readVlc(MpegVideoVlc::addressIncrement);
  while (code == MpegVideoVlc::kStuffing) code = b.readVlc(MpegVideoVlc::addressIncrement);
  // An escape adds 33 and another code follows: one escape and then 5 make an increment of 38.
  while (code == MpegVideoVlc::kEscape) {
    increment += 33;
    code = b.readVlc(MpegVideoVlc::addressIncrement);
  }
  increment += code;

  // In the first macroblock of a slice the increment places the start within the row, so nothing
  // is filled in as skipped.
  if (sliceBegin_) {
    sliceBegin_ = false;
    macroblockAddress_ += increment;
  } else {
    // An increment past the picture's end is dropped before the loop below could predict outside
    // the frame; the address stays where it was.
    if (macroblockAddress_ + increment >= mbSize_) return;
    if (increment > 1) {
      // Skipped macroblocks: predicted with the current vectors and types.
      dcPredictor_ = {128, 128, 128};
      // A skipped macroblock in a P-picture is a plain copy of the same place; in a B-picture the
      // vectors and directions of the previous macroblock stay in force.
      if (pictureType_ == kPictureP) forward_.h = forward_.v = 0;
      for (int address = macroblockAddress_ + 1; address < macroblockAddress_ + increment; ++address) {
        mbRow_ = address / mbWidth_;
        mbCol_ = address % mbWidth_;
        predictMacroblock();
      }
    }
    macroblockAddress_ += increment;
  }

  // An address below 0 (a corrupt increment at the start of the first slice)
  // or past the last row lies outside the picture.
  if (macroblockAddress_ < 0) return;
  mbRow_ = macroblockAddress_ / mbWidth_;
  mbCol_ = macroblockAddress_ % mbWidth_;
  if (mbRow_ >= mbHeight_ || mbCol_ >= mbWidth_) return;

  MpegVlcTree const& typeTree = pictureType_ == kPictureI   ? MpegVideoVlc::macroblockTypeI
                                : pictureType_ == kPictureP ? MpegVideoVlc::macroblockTypeP
                                                            : MpegVideoVlc::macroblockTypeB;
  macroblockType_ = b.readVlc(typeTree);
  macroblockIntra_ = (macroblockType_ & kMbIntra) != 0;
  forward_.isSet = (macroblockType_ & kMbForward) != 0;
  backward_.isSet = (macroblockType_ & kMbBackward) != 0;
  // The new scale holds for the following macroblocks too, until another one or the next slice
  // replaces it.
  if (macroblockType_ & kMbQuantizer) quantizerScale_ = static_cast<int>(b.read(5));

  // Intra macroblocks break the chain of vectors and the others break the chain of DC values, so
  // the predictor not in use is reset. The prediction has to be written before the blocks are
  // decoded, as those are added to what is in the frame.
  if (macroblockIntra_) {
    forward_.h = forward_.v = 0;
    backward_.h = backward_.v = 0;
  } else {
    dcPredictor_ = {128, 128, 128};
    decodeMotionVectors();
    predictMacroblock();
  }

  int const pattern = (macroblockType_ & kMbPattern) ? b.readVlc(MpegVideoVlc::codedBlockPattern)
                      : macroblockIntra_                 ? 0x3F
                                                         : 0;
  // The highest of the six bits stands for block 0: a pattern of 0x21 decodes blocks 0 and 5.
  // Blocks left out keep the prediction.
  for (int block = 0, mask = 0x20; block < 6; ++block, mask >>= 1) {
    if (pattern & mask) decodeBlock(block);
  }
}

void MpegVideoDecoder::decodeMotionVectors() {
  if (forward_.isSet) {
    forward_.h = decodeMotionVector(forward_.rSize, forward_.h);
    forward_.v = decodeMotionVector(forward_.rSize, forward_.v);
  } else if (pictureType_ == kPictureP) {
    forward_.h = forward_.v = 0;
  }
  if (backward_.isSet) {
    backward_.h = decodeMotionVector(backward_.rSize, backward_.h);
    backward_.v = decodeMotionVector(backward_.rSize, backward_.v);
  }
}

int MpegVideoDecoder::decodeMotionVector(int rSize, int motion) {
  int const scale = 1 << rSize;
  int const code = buffer_->readVlc(MpegVideoVlc::motionCode);
  int delta;
  if (code != 0 && scale != 1) {
    int const residual = static_cast<int>(buffer_->read(rSize));
    // With rSize 2, code -3 and residual 1, the size is (2 << 2) + 1 + 1 = 10 and the change -10.
    // A code of 0, or a scale of 1, has no residual bits to read.
    delta = (((code < 0 ? -code : code) - 1) << rSize) + residual + 1;
    if (code < 0) delta = -delta;
  } else {
    delta = code;
  }
  motion += delta;
  // Vectors wrap around within -16 x scale to 16 x scale - 1: at scale 4, 60 + 10 = 70 lies above
  // 63 and becomes 70 - 128 = -58.
  if (motion > (scale << 4) - 1) {
    motion -= scale << 5;
  } else if (motion < -(scale << 4)) {
    motion += scale << 5;
  }
  return motion;
}

void MpegVideoDecoder::predictMacroblock() {
  int fh = forward_.h, fv = forward_.v;
  // Full-sample vectors are doubled into half samples on copies, because the stored values serve
  // as predictors for the next vectors in their own unit.
  if (forward_.fullPel) {
    fh *= 2;
    fv *= 2;
  }
  if (pictureType_ == kPictureB) {
    int bh = backward_.h, bv = backward_.v;
    if (backward_.fullPel) {
      bh *= 2;
      bv *= 2;
    }
    if (forward_.isSet) {
      copyMacroblock(frameForward_, fh, fv, false);
      // The order matters: the forward copy fills the target, and the backward one is averaged
      // into it.
      if (backward_.isSet) copyMacroblock(frameBackward_, bh, bv, true);
    } else {
      copyMacroblock(frameBackward_, bh, bv, false);
    }
  } else {
    copyMacroblock(frameForward_, fh, fv, false);
  }
}

void MpegVideoDecoder::copyMacroblock(MpegFrame const& source, int h, int v, bool average) {
  MpegFrame& dest = frameCurrent_;
  auto plane = [&](uint8_t const* s, uint8_t* d, int mh, int mv, int size) {
    int const width = mbWidth_ * size;
    // The shift rounds down and the low bit is the half sample to the right or below: -3 becomes
    // -2 plus a half, which is -1.5 samples.
    int const si = (mbRow_ * size + (mv >> 1)) * width + mbCol_ * size + (mh >> 1);
    int const di = (mbRow_ * width + mbCol_) * size;
    // The offset of the last whole block in the plane, at row height - size and column width -
    // size. As an unsigned number a negative offset becomes very large, so one comparison covers
    // both ends; a block out of range is left as it is.
    uint32_t const limit = static_cast<uint32_t>(width * (mbHeight_ * size - size + 1) - size);
    if (static_cast<uint32_t>(si) > limit || static_cast<uint32_t>(di) > limit) return;
    bool const oddH = (mh & 1) != 0;
    bool const oddV = (mv & 1) != 0;
    if (size == 16) {
      if (average) {
        predictPlane<16, true>(s, d, width, si, di, oddH, oddV);
      } else {
        predictPlane<16, false>(s, d, width, si, di, oddH, oddV);
      }
    } else if (average) {
      predictPlane<8, true>(s, d, width, si, di, oddH, oddV);
    } else {
      predictPlane<8, false>(s, d, width, si, di, oddH, oddV);
    }
  };
  plane(source.y.data, dest.y.data, h, v, 16);
  // Chroma planes have half the size, so the vector is halved and again counted in half samples.
  // The division rounds towards zero, -3 to -1, where a shift would give -2 and another
  // prediction.
  plane(source.cr.data, dest.cr.data, h / 2, v / 2, 8);
  plane(source.cb.data, dest.cb.data, h / 2, v / 2, 8);
}

void MpegVideoDecoder::decodeBlock(int block) {
  MpegBitBuffer& b = *buffer_;
  int n = 0;
  uint8_t const* matrix;
  // The four luma blocks share DC predictor 0; blocks 4 and 5 have 1 and 2.
  int const plane = block < 4 ? 0 : block - 3;
  bool const intra = macroblockIntra_;
  int32_t* const s = blockData_.data();

  if (intra) {
    int const size = b.readVlc(plane == 0 ? MpegVideoVlc::dcSizeLuminance : MpegVideoVlc::dcSizeChrominance);
    int64_t differential = 0;
    if (size > 0) {
      differential = b.read(size);
      // A leading 0 bit marks a negative difference: with size 3, the bits 101 are 5, while 010
      // are 2 - 7 = -5.
      if ((differential & (int64_t{1} << (size - 1))) == 0) differential -= (int64_t{1} << size) - 1;
    }
    // Corrupt data could make the predictor grow without bound: it stays in
    // the range of a coefficient.
    int64_t const dc = std::clamp<int64_t>(dcPredictor_[plane] + differential, -2048, 2047);
    dcPredictor_[plane] = static_cast<int>(dc);
    // The factor already contains the transform's scaling, so a block with this value alone comes
    // out as the value itself: (100 x 256 + 128) >> 8 = 100.
    s[0] = static_cast<int32_t>(dc * 256);
    matrix = intraQuantMatrix_.data();
    n = 1;
  } else {
    matrix = nonIntraQuantMatrix_.data();
  }

  // The reader stores coefficients without clearing the others, so blockData_ has to be zero on
  // entry; each way out of this method leaves it so.
  n = mpegReadCoefficients(b, s, matrix, quantizerScale_, intra, n);
  if (n < 0) {
    // The levels stored before the failure are wiped, or they would show up in the next block. The
    // picture keeps what it already had at this place.
    blockData_.fill(0);
    return;
  }

  uint8_t* dest;
  int width;
  int di;
  if (block < 4) {
    dest = frameCurrent_.y.data;
    width = lumaWidth_;
    di = (mbRow_ * lumaWidth_ + mbCol_) << 4;
    // Bit 0 of the block number moves 8 samples to the right and bit 1 moves 8 rows down, so block
    // 3 is the lower right quarter.
    if (block & 1) di += 8;
    if (block & 2) di += lumaWidth_ << 3;
  } else {
    dest = block == 4 ? frameCurrent_.cb.data : frameCurrent_.cr.data;
    width = chromaWidth_;
    // Luma rows are twice as long as chroma rows, so row x lumaWidth x 4 equals 8 chroma rows for
    // each macroblock row.
    di = ((mbRow_ * lumaWidth_) << 2) + (mbCol_ << 3);
  }

  // Position 0 alone was coded, so the flat block is written without a transform.
  // mpegWriteDcBlock() gets the value and not the block, hence s[0] is cleared here.
  if (n == 1) {
    int32_t const dc = s[0];
    s[0] = 0;
    mpegWriteDcBlock(dc, dest + di, width, intra);
  } else {
    mpegWriteBlock(s, dest + di, width, intra);
  }
}

void MpegVideoDecoder::toRgba(MpegFrame const& frame, uint8_t* rgba, size_t stride) {
  uint32_t const lumaWidth = frame.y.width;
  uint32_t const chromaWidth = frame.cr.width;
  // One pair of chroma samples serves a square of 2 x 2 luma samples. With an odd width or height
  // the last column or row is not written.
  uint32_t const rows = frame.height / 2;
  uint32_t const cols = frame.width / 2;
  for (uint32_t row = 0; row < rows; ++row) {
    uint8_t const* y0 = frame.y.data + static_cast<size_t>(row) * 2 * lumaWidth;
    uint8_t const* y1 = y0 + lumaWidth;
    uint8_t const* cr = frame.cr.data + static_cast<size_t>(row) * chromaWidth;
    uint8_t const* cb = frame.cb.data + static_cast<size_t>(row) * chromaWidth;
    uint8_t* d0 = rgba + static_cast<size_t>(row) * 2 * stride;
    uint8_t* d1 = d0 + stride;
    for (uint32_t col = 0; col < cols; ++col) {
      int const vr = cr[col];
      int const vb = cb[col];
      // Factors are scaled by 65536, and the constants subtracted are 128 times the chroma
      // factors, so chroma values of 128 add no colour.
      int const r = (vr * 104597 - 13388416) >> 16;
      int const g = (vr * 53278 + vb * 25674 - 10105856) >> 16;
      int const bl = (vb * 132201 - 16921728) >> 16;
      auto put = [&](uint8_t* d, int luma) {
        // The constant is 16 x 76309: luma 16 becomes 0, and luma 126 becomes 128. The fourth byte
        // of the pixel is left to the caller.
        int const yy = (luma * 76309 - 1220944) >> 16;
        d[0] = clamp255(yy + r);
        d[1] = clamp255(yy - g);
        d[2] = clamp255(yy + bl);
      };
      put(d0 + col * 8, y0[col * 2]);
      put(d0 + col * 8 + 4, y0[col * 2 + 1]);
      put(d1 + col * 8, y1[col * 2]);
      put(d1 + col * 8 + 4, y1[col * 2 + 1]);
    }
  }
}

}  // namespace zalvern
