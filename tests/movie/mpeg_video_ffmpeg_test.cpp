// The video decoder against ffmpeg's on clips that ffmpeg makes: the same
// pictures in the same order, each plane at 40 dB PSNR or better.
#include <gtest/gtest.h>

#include <cmath>

#include "movie/mpeg1_decoder.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

using testing::ClipSpec;

// The visible part of each plane of every picture, in ffmpeg's raw layout.
std::vector<std::vector<uint8_t>> decodePictures(std::vector<uint8_t> const& file, int& width, int& height) {
  auto decoder = Mpeg1Decoder::createFromMemory(file.data(), file.size());
  std::vector<std::vector<uint8_t>> pictures;
  // The frame's planes are copied inside the callback, so the result does not depend on what the
  // decoder does with them later.
  decoder->setVideoCallback([&](Mpeg1Decoder&, MpegFrame const& frame) {
    width = static_cast<int>(frame.width);
    height = static_cast<int>(frame.height);
    std::vector<uint8_t> raw;
    // A plane's width is the distance between its rows and may exceed the visible width, so each
    // row is cut to w bytes on its own.
    auto crop = [&](MpegPlane const& plane, uint32_t w, uint32_t h) {
      for (uint32_t y = 0; y < h; ++y) {
        raw.insert(raw.end(), plane.data + y * plane.width, plane.data + y * plane.width + w);
      }
    };
    crop(frame.y, frame.width, frame.height);
    // Chroma has half the size in both directions, rounded up so that an odd last column or row
    // keeps its sample.
    crop(frame.cb, (frame.width + 1) / 2, (frame.height + 1) / 2);
    crop(frame.cr, (frame.width + 1) / 2, (frame.height + 1) / 2);
    pictures.push_back(std::move(raw));
  });
  decoder->setAudioEnabled(false);
  // One call may hand over many pictures, so the large step loses none. The limit on the calls
  // stops a decoder that never reports its end.
  for (int i = 0; i < 10000 && !decoder->hasEnded(); ++i) decoder->decode(1.0);
  return pictures;
}

// Peak signal-to-noise ratio of two byte arrays in decibels. Equal arrays would divide by zero and
// get 99 instead. The limit of 40 dB used below equals a mean squared error of 65025 / 10000 =
// 6.5, or about 2.5 levels.
double psnr(uint8_t const* a, uint8_t const* b, size_t n) {
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    double const d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
    sum += d * d;
  }
  if (sum == 0.0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(n) / sum);
}

struct VideoCase {
  char const* name;
  ClipSpec clip;
};

// GoogleTest finds this overload by the type's namespace and prints the case's name instead of its
// raw bytes.
void PrintTo(VideoCase const& c, std::ostream* os) { *os << c.name; }

class VideoAgainstFfmpeg : public ::testing::TestWithParam<VideoCase> {};

// Both decoders read the same clip, which ffmpegMake leaves in the temporary folder, so the folder
// has to live until the reference is decoded.
TEST_P(VideoAgainstFfmpeg, SamePicturesAtFortyDecibels) {
  if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
  testing::TempFolder folder;
  VideoCase const& c = GetParam();
  auto const file = testing::ffmpegMake(folder.path(), clipArgs(c.clip), "clip.mpg");
  ASSERT_FALSE(file.empty());
  auto const reference = testing::ffmpegDecodeVideo(folder.path() / "clip.mpg");
  ASSERT_FALSE(reference.empty());

  int width = 0;
  int height = 0;
  auto const pictures = decodePictures(file, width, height);
  ASSERT_FALSE(pictures.empty());
  // The reference is one run of bytes without marks between pictures, so its layout follows from
  // the size our decoder reports. For 70x38 a picture takes 2660 + 2 * 665 = 3990 bytes.
  size_t const lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
  size_t const chromaSize = static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
  size_t const pictureSize = lumaSize + 2 * chromaSize;
  // A remainder would mean that the two decoders disagree on the picture size. Equal counts must
  // be sure before the loop, which uses our index to step through the reference.
  ASSERT_EQ(reference.size() % pictureSize, 0u);
  ASSERT_EQ(pictures.size(), reference.size() / pictureSize);

  for (size_t i = 0; i < pictures.size(); ++i) {
    uint8_t const* ours = pictures[i].data();
    uint8_t const* theirs = reference.data() + i * pictureSize;
    // The planes are compared one by one, in the order Y, Cb, Cr, so that an error in the small
    // chroma planes is not averaged away by luma.
    EXPECT_GE(psnr(ours, theirs, lumaSize), 40.0) << "picture " << i << " Y";
    EXPECT_GE(psnr(ours + lumaSize, theirs + lumaSize, chromaSize), 40.0) << "picture " << i << " Cb";
    EXPECT_GE(psnr(ours + lumaSize + chromaSize, theirs + lumaSize + chromaSize, chromaSize), 40.0)
        << "picture " << i << " Cr";
  }
}

ClipSpec clip(std::string video, int frames, std::string options) {
  ClipSpec spec;
  spec.video = std::move(video);
  spec.frames = frames;
  spec.videoOptions = std::move(options);
  return spec;
}

INSTANTIATE_TEST_SUITE_P(
    Clips, VideoAgainstFfmpeg,
    ::testing::Values(
        VideoCase{"Ipb64x48", clip("testsrc=size=64x48:rate=25", 13, "-c:v mpeg1video -g 6 -bf 2 -q:v 4")},
        VideoCase{"IpbOddSize", clip("testsrc=size=70x38:rate=25", 9, "-c:v mpeg1video -g 6 -bf 2 -q:v 3")},
        VideoCase{"IntraOnly", clip("testsrc=size=64x48:rate=25", 4, "-c:v mpeg1video -g 1 -q:v 2")},
        VideoCase{"IpOnly", clip("testsrc=size=48x32:rate=30", 7, "-c:v mpeg1video -g 4 -bf 0 -q:v 5")},
        VideoCase{"QuantizerMatrices",
                  clip("testsrc=size=64x48:rate=25", 8,
                       "-c:v mpeg1video -g 6 -bf 2 -q:v 4 "
                       "-intra_matrix 8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,"
                       "34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63,"
                       "64,65,66,67,68,69,70,71 "
                       "-inter_matrix 16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,"
                       "41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63,64,65,66,67,68,69,70,"
                       "71,72,73,74,75,76,77,78,79")},
        // A fast pan: vectors beyond the f_code 1 range.
        VideoCase{"FastMotion",
                  clip("testsrc2=size=96x64:rate=25,scroll=h=0.11:v=0.07", 9,
                       "-c:v mpeg1video -g 9 -bf 2 -q:v 3 -me_range 64")}),
    [](::testing::TestParamInfo<VideoCase> const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zalvern
