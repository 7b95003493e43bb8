// The Layer II decoder against ffmpeg's float decoder. The decoder's own
// requantization scales a class of L levels by L / (L + 1) and its output
// divisor by 1 / 1.015625, so frames of one class are compared after fitting
// one gain, which must be that factor; clips that mix classes are compared by
// their frame count and times.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "movie/mpeg1_decoder.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/mp2_writer.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

using testing::Mp2Spec;

std::vector<float> decodeElementary(std::vector<uint8_t> const& bytes, std::vector<double>* times = nullptr) {
  auto decoder = MpegAudioDecoder::create(MpegBitBuffer::fromBytes(bytes));
  std::vector<float> out;
  while (MpegAudioFrame const* frame = decoder->decode()) {
    if (times != nullptr) times->push_back(frame->time);
    out.insert(out.end(), frame->interleaved.begin(), frame->interleaved.end());
  }
  return out;
}

struct Fit {
  double gain = 0.0;
  double snr = 0.0;
};

// ours ~ gain x theirs, searching a lag of up to one frame; channel c of
// `oursChannels` and `theirsChannels` interleaved streams.
Fit fitGain(std::vector<float> const& ours, int oursChannels, std::vector<float> const& theirs,
            int theirsChannels, int channel) {
  size_t const n = std::min(ours.size() / oursChannels, theirs.size() / theirsChannels);
  Fit best;
  double bestCorrelation = -1.0;
  for (int lag = -1152; lag <= 1152; ++lag) {
    double ot = 0.0, tt = 0.0, oo = 0.0;
    for (size_t i = 1152; i + 1152 < n; ++i) {
      size_t const j = static_cast<size_t>(static_cast<long>(i) + lag);
      double const o = ours[i * oursChannels + channel];
      double const t = theirs[j * theirsChannels + channel];
      ot += o * t;
      tt += t * t;
      oo += o * o;
    }
    if (tt == 0.0 || oo == 0.0) continue;
    double const correlation = ot / std::sqrt(tt * oo);
    if (correlation > bestCorrelation) {
      bestCorrelation = correlation;
      double const gain = ot / tt;
      double const residual = oo - 2 * gain * ot + gain * gain * tt;
      best = {gain, 10.0 * std::log10(oo / std::max(residual, 1e-30))};
    }
    if (lag == 0 && correlation > 0.9999) break;  // no need to look further
  }
  return best;
}

// The channel modes a class is tried in: plain stereo, mono, and joint
// stereo with the CRC word.
struct ModeCase {
  char const* name;
  int mode;
  bool crc;
};
constexpr ModeCase kStereo{"Stereo", 0, false};
constexpr ModeCase kMono{"Mono", 3, false};
constexpr ModeCase kJointCrc{"JointCrc", 1, true};
void PrintTo(ModeCase const& m, std::ostream* os) { *os << m.name; }

// Every class of the table in every mode: the grouped classes of 3, 5 and 9
// levels and the plain ones of 31 and 65535.
using ClassCase = std::tuple<int, ModeCase>;

class LayerTwoClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(LayerTwoClass, MatchesFfmpegUpToTheClassGain) {
  if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
  auto const [levels, mode] = GetParam();
  Mp2Spec spec;
  spec.levels = levels;
  spec.mode = mode.mode;
  spec.modeExtension = 1;  // bound 8
  spec.crc = mode.crc;
  spec.bitrateIndex = mode.mode == 3 ? 6 : 10;
  spec.frames = 6;
  auto const bytes = testing::mp2Frames(spec);
  testing::TempFolder folder;
  auto const path = folder.write("class.mp2", bytes);
  auto const theirs = testing::ffmpegDecodeAudio(path);
  ASSERT_FALSE(theirs.empty());
  auto const ours = decodeElementary(bytes);
  int const theirChannels = mode.mode == 3 ? 1 : 2;
  ASSERT_EQ(ours.size() / 2, theirs.size() / theirChannels);

  double const expected = (static_cast<double>(levels) / (levels + 1)) / 1.015625;
  for (int channel = 0; channel < theirChannels; ++channel) {
    Fit const fit = fitGain(ours, 2, theirs, theirChannels, channel);
    EXPECT_GE(fit.snr, 60.0) << "channel " << channel;
    EXPECT_NEAR(fit.gain, expected, expected * 0.005) << "channel " << channel;
  }
  if (mode.mode == 3) {
    for (size_t i = 0; i < ours.size(); i += 2) ASSERT_EQ(ours[i], ours[i + 1]);
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, LayerTwoClass,
                         ::testing::Combine(::testing::Values(3, 5, 9, 31, 65535),
                                            ::testing::Values(kStereo, kMono, kJointCrc)),
                         [](::testing::TestParamInfo<ClassCase> const& info) {
                           return "Levels" + std::to_string(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

struct ClipCase {
  char const* name;
  char const* audio;
  char const* options;
  int channels;
};
void PrintTo(ClipCase const& c, std::ostream* os) { *os << c.name; }

class LayerTwoClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(LayerTwoClip, SameFramesAndTimesAsFfmpeg) {
  if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
  ClipCase const& c = GetParam();
  testing::TempFolder folder;
  testing::ClipSpec spec;
  spec.video.clear();
  spec.audio = c.audio;
  spec.audioSeconds = 0.3;
  spec.audioOptions = c.options;
  auto const bytes = testing::ffmpegMake(folder.path(), clipArgs(spec), "clip.mpg");
  if (bytes.empty()) GTEST_SKIP() << "this ffmpeg cannot encode " << c.options;
  auto const theirs = testing::ffmpegDecodeAudio(folder.path() / "clip.mpg");
  ASSERT_FALSE(theirs.empty());

  // Through the whole stream layer: the program stream holds only audio.
  std::vector<double> times;
  std::vector<float> ours;
  auto decoder = Mpeg1Decoder::createFromMemory(bytes.data(), bytes.size());
  decoder->setAudioCallback([&](Mpeg1Decoder&, MpegAudioFrame const& frame) {
    times.push_back(frame.time);
    ours.insert(ours.end(), frame.interleaved.begin(), frame.interleaved.end());
  });
  for (int i = 0; i < 1000 && !decoder->hasEnded(); ++i) decoder->decode(0.05);
  ASSERT_TRUE(decoder->hasEnded());
  size_t const frames = theirs.size() / static_cast<size_t>(c.channels) / 1152;
  ASSERT_EQ(times.size(), frames);
  for (size_t i = 0; i < times.size(); ++i) {
    EXPECT_DOUBLE_EQ(times[i], static_cast<double>(i) * 1152.0 / decoder->sampleRate());
  }
  if (c.channels == 1) {
    for (size_t i = 0; i < ours.size(); i += 2) ASSERT_EQ(ours[i], ours[i + 1]);
  }
  // Mixed classes: not one gain, but the waveform follows ffmpeg's.
  Fit const fit = fitGain(ours, 2, theirs, c.channels, 0);
  EXPECT_GE(fit.snr, 15.0);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, LayerTwoClip,
    ::testing::Values(
        ClipCase{"Stereo44k", "sine=frequency=440:sample_rate=44100,aformat=channel_layouts=stereo",
                 "-c:a mp2 -b:a 192k", 2},
        ClipCase{"Mono32k", "sine=frequency=300:sample_rate=32000", "-c:a mp2 -b:a 64k -ac 1", 1},
        ClipCase{"Stereo48k", "sine=frequency=1000:sample_rate=48000,aformat=channel_layouts=stereo",
                 "-c:a mp2 -b:a 128k", 2},
        ClipCase{"TwoLameJointCrc", "sine=frequency=700:sample_rate=44100,aformat=channel_layouts=stereo",
                 "-c:a libtwolame -b:a 128k -mode joint_stereo -error_protection 1", 2}),
    [](::testing::TestParamInfo<ClipCase> const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zalvern
