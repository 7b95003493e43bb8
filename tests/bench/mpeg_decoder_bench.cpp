// MPEG-1 decoding speed on streams that ffmpeg encodes from its test sources:
// pictures per second of MpegVideoDecoder::decodeFrame alone and of toRgba
// alone at three sizes, I-only and IPB, and the real-time factor of the
// Layer II decoder ("realtime": seconds of sound per second of decoding).
// With ZALVERN_MPEG_BENCH_CLIP set to a program stream, BM_DecodeClip decodes
// that file's pictures (tests/bench/mpeg_compare.sh compares it with ffmpeg).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

#include "movie/mpeg1_decoder.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

// The size and picture kind of one test stream; together they form its key in the cache of
// stream() and choose the encoder options.
struct Clip {
  int width;
  int height;
  bool intraOnly;
};

// Encodes a clip on its first request and keeps the bytes for the life of the process, since the
// benchmark library may call a benchmark function several times while it settles the iteration
// count. The returned reference stays valid when other clips are added, because a std::map does
// not move its elements.
std::vector<uint8_t> const& stream(Clip const& clip) {
  static std::map<std::string, std::vector<uint8_t>> streams;
  // The suffix keeps both kinds of one size apart: 320 x 240 gives "320x240i" for intra-only and
  // "320x240p" otherwise.
  std::string const key = std::to_string(clip.width) + "x" + std::to_string(clip.height) + (clip.intraOnly ? "i" : "p");
  auto found = streams.find(key);
  if (found != streams.end()) return found->second;
  testing::TempFolder folder;
  testing::ClipSpec spec;
  spec.video = "testsrc2=size=" + std::to_string(clip.width) + "x" + std::to_string(clip.height) + ":rate=30";
  spec.frames = 60;
  spec.videoOptions = clip.intraOnly ? "-c:v mpeg1video -g 1 -q:v 3" : "-c:v mpeg1video -g 12 -bf 2 -q:v 3";
  spec.muxer = "mpeg1video";
  return streams[key] = testing::ffmpegMake(folder.path(), clipArgs(spec), "clip.m1v");
}

// One iteration decodes the whole stream, so the time per iteration is that of a clip and the
// counter gives the speed per picture.
void BM_DecodeFrame(benchmark::State& state, Clip clip) {
  if (!testing::ffmpegAvailable()) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  auto const& bytes = stream(clip);
  int64_t pictures = 0;
  for (auto _ : state) {
    // A decoder that has reached the end yields no more pictures, so each pass needs a new one;
    // its creation is kept out of the measured time.
    state.PauseTiming();
    auto decoder = MpegVideoDecoder::create(MpegBitBuffer::fromMemory(bytes.data(), bytes.size()));
    state.ResumeTiming();
    while (MpegFrame const* frame = decoder->decodeFrame()) {
      benchmark::DoNotOptimize(frame->y.data[0]);
      ++pictures;
    }
  }
  // The count covers all iterations and kIsRate divides it by the measured time: 600 pictures in 2
  // seconds give 300.
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}

void BM_ToRgba(benchmark::State& state, Clip clip) {
  if (!testing::ffmpegAvailable()) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  auto const& bytes = stream(clip);
  auto decoder = MpegVideoDecoder::create(MpegBitBuffer::fromMemory(bytes.data(), bytes.size()));
  // One picture is decoded ahead of the loop and converted again and again, so no decoding enters
  // the time.
  MpegFrame const* frame = decoder->decodeFrame();
  // Four bytes a pixel with rows packed without gaps: 320 x 240 needs 307,200 bytes and a row
  // stride of 1,280.
  std::vector<uint8_t> rgba(static_cast<size_t>(clip.width) * clip.height * 4);
  for (auto _ : state) {
    MpegVideoDecoder::toRgba(*frame, rgba.data(), static_cast<size_t>(clip.width) * 4);
    benchmark::ClobberMemory();
  }
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LayerTwo(benchmark::State& state) {
  if (!testing::ffmpegAvailable()) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  // Encoded on the first call that gets past the ffmpeg check, then shared by later calls.
  static std::vector<uint8_t> const bytes = [] {
    testing::TempFolder folder;
    testing::ClipSpec spec;
    // Without a video source the clip is sound alone, as the mp2 muxer needs.
    spec.video.clear();
    spec.audio = "sine=frequency=440:sample_rate=44100,aformat=channel_layouts=stereo";
    spec.audioSeconds = 5.0;
    spec.audioOptions = "-c:a mp2 -b:a 192k";
    spec.muxer = "mp2";
    return testing::ffmpegMake(folder.path(), clipArgs(spec), "clip.mp2");
  }();
  double seconds = 0.0;
  for (auto _ : state) {
    // Unlike in BM_DecodeFrame, creating the decoder is part of the measured time here.
    auto decoder = MpegAudioDecoder::create(MpegBitBuffer::fromMemory(bytes.data(), bytes.size()));
    while (MpegAudioFrame const* frame = decoder->decode()) benchmark::DoNotOptimize(frame->interleaved[0]);
    // Read after the last frame, so it adds the length of sound this pass decoded. As a rate, 500
    // seconds of sound decoded in 2 seconds give 250.
    seconds += decoder->time();
  }
  state.counters["realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_DecodeClip(benchmark::State& state) {
  char const* path = std::getenv("ZALVERN_MPEG_BENCH_CLIP");
  if (path == nullptr) {
    state.SkipWithError("ZALVERN_MPEG_BENCH_CLIP is not set");
    return;
  }
  auto const bytes = testing::readFile(path);
  int64_t pictures = 0;
  for (auto _ : state) {
    auto decoder = Mpeg1Decoder::createFromMemory(bytes.data(), bytes.size());
    // With sound off, the pictures per second are not lowered by audio decoding.
    decoder->setAudioEnabled(false);
    // The callback captures the counter by reference, so pictures add up over all passes although
    // each pass makes its own decoder.
    decoder->setVideoCallback([&](Mpeg1Decoder&, MpegFrame const& frame) {
      benchmark::DoNotOptimize(frame.y.data[0]);
      ++pictures;
    });
    while (!decoder->hasEnded()) decoder->decode(1000.0);
  }
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_DecodeFrame, 320x240_ipb, Clip{320, 240, false});
BENCHMARK_CAPTURE(BM_DecodeFrame, 320x240_intra, Clip{320, 240, true});
BENCHMARK_CAPTURE(BM_DecodeFrame, 352x240_ipb, Clip{352, 240, false});
BENCHMARK_CAPTURE(BM_DecodeFrame, 352x240_intra, Clip{352, 240, true});
BENCHMARK_CAPTURE(BM_DecodeFrame, 640x480_ipb, Clip{640, 480, false});
BENCHMARK_CAPTURE(BM_DecodeFrame, 640x480_intra, Clip{640, 480, true});
// Conversion starts from a decoded picture, so only the size varies here and one picture kind is
// enough.
BENCHMARK_CAPTURE(BM_ToRgba, 320x240, Clip{320, 240, false});
BENCHMARK_CAPTURE(BM_ToRgba, 352x240, Clip{352, 240, false});
BENCHMARK_CAPTURE(BM_ToRgba, 640x480, Clip{640, 480, false});
BENCHMARK(BM_LayerTwo);
BENCHMARK(BM_DecodeClip);

}  // namespace
}  // namespace zalvern
