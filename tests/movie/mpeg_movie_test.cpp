// MpegMovie: opening files, converting pictures and collecting samples.
#include <gtest/gtest.h>

#include "movie/mpeg_movie.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

// 15 bytes is one short of the minimum; 16 passes the size check and fails on the missing header
// instead.
TEST(MpegMovieTest, RefusesFilesWithoutAPicture) {
  struct Case {
    std::vector<uint8_t> bytes;
    char const* error;
  };
  for (Case const& c : std::vector<Case>{
           {std::vector<uint8_t>(15, 0), "MPEG: file too short"},
           {std::vector<uint8_t>(16, 0), "MPEG: no video sequence header"},
           {std::vector<uint8_t>(4000, 0xAB), "MPEG: no video sequence header"},
       }) {
    // The case is const, so open gets a copy it can take over.
    auto movie = MpegMovie::open(std::vector<uint8_t>(c.bytes));
    ASSERT_FALSE(movie.ok());
    EXPECT_EQ(movie.error(), c.error);
  }
}

TEST(MpegMovieTest, PlaysAClipWithSound) {
  if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
  testing::TempFolder folder;
  testing::ClipSpec spec;
  spec.video = "testsrc=size=40x30:rate=25";
  spec.frames = 10;
  spec.audio = "sine=frequency=440:sample_rate=32000";
  spec.audioSeconds = 0.4;
  auto bytes = testing::ffmpegMake(folder.path(), clipArgs(spec), "clip.mpg");
  ASSERT_FALSE(bytes.empty());
  size_t const referenceSamples = testing::ffmpegDecodeAudio(folder.path() / "clip.mpg").size();  // mono
  ASSERT_GT(referenceSamples, 0u);
  auto opened = MpegMovie::open(std::move(bytes));
  ASSERT_TRUE(opened.ok()) << opened.error();
  // Held where it does not move: the decoder calls back into it.
  std::unique_ptr<MpegMovie> movie = std::move(opened).value();
  EXPECT_EQ(movie->width(), 40);
  EXPECT_EQ(movie->height(), 30);
  EXPECT_EQ(movie->frameRate(), 25.0);
  EXPECT_EQ(movie->sampleRate(), 32000);
  ASSERT_EQ(movie->rgba().size(), 40u * 30u * 4u);

  // No time has passed, so no new picture is reported, although open has already sized the pixel
  // buffer.
  EXPECT_FALSE(movie->decode(0.0));
  size_t samples = 0;
  int newPictures = 0;
  for (int i = 0; i < 200 && !movie->ended(); ++i) {
    // A step of 0.02 s is half the 0.04 s picture period, so no step should cover two pictures and
    // the true results can be counted as pictures.
    newPictures += movie->decode(0.02) ? 1 : 0;
    samples += movie->samples().size();
    // Samples gather until the caller clears them; left in place, they would be counted again on
    // the next step.
    movie->samples().clear();
  }
  EXPECT_TRUE(movie->ended());
  EXPECT_EQ(movie->frameCount(), 10);
  EXPECT_EQ(newPictures, 10);
  // The reference is mono while the movie delivers two interleaved channels, hence twice the
  // values.
  EXPECT_EQ(samples, referenceSamples * 2);
  // Every fourth byte is alpha, which the movie must make opaque itself because toRgba leaves it
  // alone.
  for (size_t i = 3; i < movie->rgba().size(); i += 4) ASSERT_EQ(movie->rgba()[i], 255);
  // The test card is not one colour.
  EXPECT_NE(movie->rgba()[0], movie->rgba()[movie->rgba().size() / 2]);
}

// The loop never clears samples(), so the final check holds only if nothing was collected after
// disableAudio.
TEST(MpegMovieTest, WithoutASoundOutputTheSamplesDoNotPileUp) {
  if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
  testing::TempFolder folder;
  testing::ClipSpec spec;
  spec.frames = 6;
  spec.audio = "sine=frequency=440:sample_rate=44100";
  spec.audioSeconds = 0.24;
  auto opened = MpegMovie::open(testing::ffmpegMake(folder.path(), clipArgs(spec), "clip.mpg"));
  ASSERT_TRUE(opened.ok()) << opened.error();
  // `opened` still owns the movie, so it must outlive this reference.
  MpegMovie& movie = *opened.value();
  movie.disableAudio();
  // 100 steps of 0.04 s allow 4 s for a clip of about a quarter second; the limit keeps a movie
  // that never ends from hanging the test.
  for (int i = 0; i < 100 && !movie.ended(); ++i) movie.decode(0.04);
  EXPECT_TRUE(movie.ended());
  EXPECT_EQ(movie.frameCount(), 6);
  EXPECT_TRUE(movie.samples().empty());
}

}  // namespace
}  // namespace zalvern
