// The program-stream layer and the stream driver on streams written around
// ffmpeg's elementary streams: probing, stream selection, time keeping, cut
// files, odd packet headers and the faults mended in the driver.
#include <gtest/gtest.h>

#include "movie/mpeg1_decoder.h"
#include "movie/mpeg_movie.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/program_stream_writer.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

using testing::PsPacket;
using testing::PsSpec;

// Fixture that has ffmpeg encode one short video and one short audio elementary stream, once for
// the whole suite. The tests wrap these shared bytes in program streams of their own, some with a
// deliberate fault, so a test that alters a stream has to work on a copy.
class StreamLayerTest : public ::testing::Test {
 protected:
  // Without ffmpeg both pointers stay null, and SetUp skips each test before anything dereferences
  // them.
  static void SetUpTestSuite() {
    if (!testing::ffmpegAvailable()) return;
    testing::TempFolder folder;
    testing::ClipSpec video;
    video.frames = 6;
    video.videoOptions = "-c:v mpeg1video -g 3 -bf 1 -q:v 6";
    video.muxer = "mpeg1video";
    videoEs_ = new std::vector<uint8_t>(testing::ffmpegMake(folder.path(), clipArgs(video), "v.m1v"));
    testing::ClipSpec audio;
    audio.video.clear();
    audio.audio = "sine=frequency=440:sample_rate=44100";
    audio.audioSeconds = 0.25;
    audio.audioOptions = "-c:a mp2 -b:a 128k";
    audio.muxer = "mp2";
    audioEs_ = new std::vector<uint8_t>(testing::ffmpegMake(folder.path(), clipArgs(audio), "a.mp2"));
  }
  // GoogleTest calls this even when the set-up returned early; deleting null pointers then has no
  // effect.
  static void TearDownTestSuite() {
    delete videoEs_;
    delete audioEs_;
    videoEs_ = audioEs_ = nullptr;
  }
  // A failed ASSERT here keeps the test body from running, so the tests can rely on both streams
  // holding data.
  void SetUp() override {
    if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_FALSE(videoEs_->empty());
    ASSERT_FALSE(audioEs_->empty());
  }

  static std::vector<PsPacket> videoPackets() { return testing::packetize(0xE0, *videoEs_, 2000); }
  // An audio bound of 0 makes the system header announce no audio, which suits a file that carries
  // video packets alone.
  static PsSpec videoOnly() {
    PsSpec spec;
    spec.audioBound = 0;
    return spec;
  }
  // The stream id is a parameter so that a test can name the audio stream it means; 0xC0 is the
  // first MPEG audio stream.
  static std::vector<PsPacket> audioPackets(int id = 0xC0) { return testing::packetize(id, *audioEs_, 1000); }
  // 417-byte frames at 128 kbit/s and 44.1 kHz, a few of them padded.
  static int audioFrames() { return static_cast<int>(audioEs_->size() * 8 / (128000 * 1152 / 44100)); }

  struct Counts {
    int pictures = 0;
    int audioFrames = 0;
  };
  // Plays in steps of 0.04 s and counts what the callbacks receive. The limit of 1000 steps turns
  // a decoder that never ends into a failed check instead of a hang. The callbacks refer to a
  // local of this call, so the decoder must not decode again afterwards unless they are replaced.
  static Counts playToEnd(Mpeg1Decoder& decoder, bool video = true, bool audio = true) {
    Counts counts;
    if (video) decoder.setVideoCallback([&](Mpeg1Decoder&, MpegFrame const&) { ++counts.pictures; });
    if (audio) decoder.setAudioCallback([&](Mpeg1Decoder&, MpegAudioFrame const&) { ++counts.audioFrames; });
    for (int i = 0; i < 1000 && !decoder.hasEnded(); ++i) decoder.decode(0.04);
    return counts;
  }

  static inline std::vector<uint8_t>* videoEs_ = nullptr;
  static inline std::vector<uint8_t>* audioEs_ = nullptr;
};

// The expected audio count comes from the size of the elementary stream, so even one packet
// dropped during the header search shows up as missing frames.
TEST_F(StreamLayerTest, PlaysAllPicturesAndAudioFramesOfAnInterleavedStream) {
  // Audio packets lead: those read while the video decoder looks for its
  // header must not be lost.
  auto const file = testing::programStream({}, testing::interleave(audioPackets(), videoPackets()));
  auto decoder = Mpeg1Decoder::createFromMemory(file.data(), file.size());
  ASSERT_TRUE(decoder->hasHeaders());
  EXPECT_EQ(decoder->width(), 64);
  EXPECT_EQ(decoder->height(), 48);
  EXPECT_EQ(decoder->sampleRate(), 44100);
  Counts const counts = playToEnd(*decoder);
  EXPECT_TRUE(decoder->hasEnded());
  EXPECT_EQ(counts.pictures, 6);
  EXPECT_EQ(counts.audioFrames, audioFrames());
}

// The system header says there is no audio although 0xC0 packets follow. The count is therefore 0
// until probe looks at the packets themselves, and the sample rate is asked for after that.
TEST_F(StreamLayerTest, ProbeFindsAudioThatTheSystemHeaderDenies) {
  PsSpec spec;
  spec.audioBound = 0;
  auto const file = testing::programStream(spec, testing::interleave(videoPackets(), audioPackets()));
  auto decoder = Mpeg1Decoder::createFromMemory(file.data(), file.size());
  EXPECT_EQ(decoder->audioStreamCount(), 0);
  EXPECT_TRUE(decoder->probe(0x100000));
  EXPECT_EQ(decoder->audioStreamCount(), 1);
  decoder->setAudioEnabled(true);
  EXPECT_EQ(decoder->sampleRate(), 44100);
  EXPECT_EQ(playToEnd(*decoder).audioFrames, audioFrames());

  // The movie wrapper probes by itself.
  auto movie = MpegMovie::open(std::vector<uint8_t>(file));
  ASSERT_TRUE(movie.ok()) << movie.error();
  EXPECT_EQ(movie.value()->sampleRate(), 44100);
}

// The file's audio is stream 0xC0. Asking for number 4 must leave the current choice alone, so the
// full number of audio frames still arrives.
TEST_F(StreamLayerTest, AudioStreamFourIsIgnored) {
  auto const file = testing::programStream({}, testing::interleave(videoPackets(), audioPackets(0xC0)));
  auto decoder = Mpeg1Decoder::createFromMemory(file.data(), file.size());
  decoder->setAudioStream(4);
  Counts const counts = playToEnd(*decoder);
  EXPECT_EQ(counts.audioFrames, audioFrames());
  EXPECT_EQ(counts.pictures, 6);
}

// With no callback set, decode returns without moving the clock. Had the first call counted, the
// time after the second would be 0.6 and not 0.1.
TEST_F(StreamLayerTest, DecodeWithoutCallbacksKeepsTime) {
  auto const file = testing::programStream({}, testing::interleave(videoPackets(), audioPackets()));
  auto decoder = Mpeg1Decoder::createFromMemory(file.data(), file.size());
  decoder->decode(0.5);
  EXPECT_EQ(decoder->time(), 0.0);
  decoder->setVideoCallback([](Mpeg1Decoder&, MpegFrame const&) {});
  decoder->decode(0.1);
  EXPECT_DOUBLE_EQ(decoder->time(), 0.1);
}

TEST_F(StreamLayerTest, PictureRateCodeNineIsRefused) {
  auto es = *videoEs_;
  // The stream has to open with the sequence header code 00 00 01 B3, because the next step
  // patches a byte at a fixed distance from it. The low four bits of byte 7 hold the picture rate
  // code, the high four the aspect ratio, which is kept. MPEG-1 defines rate codes 1 to 8, so 9
  // has no rate: the decoder accepts the header and reports 0.0, and the movie wrapper turns that
  // into an error.
  ASSERT_EQ(es[3], 0xB3);
  es[7] = static_cast<uint8_t>((es[7] & 0xF0) | 9);
  auto const file = testing::programStream(videoOnly(), testing::packetize(0xE0, es, 2000));
  auto decoder = Mpeg1Decoder::createFromMemory(file.data(), file.size());
  ASSERT_TRUE(decoder->hasHeaders());
  EXPECT_EQ(decoder->frameRate(), 0.0);
  auto movie = MpegMovie::open(std::vector<uint8_t>(file));
  ASSERT_FALSE(movie.ok());
  EXPECT_EQ(movie.error(), "MPEG: invalid picture rate");
}

TEST_F(StreamLayerTest, AFileCutInsideAPacketEnds) {
  auto const whole = testing::programStream(videoOnly(), testing::packetize(0xE0, *videoEs_, 300));
  // Without the end code and half of the last packet.
  std::vector<uint8_t> const cut(whole.begin(), whole.end() - 4 - 150);
  auto decoder = Mpeg1Decoder::createFromMemory(cut.data(), cut.size());
  // The cut may cost the last picture its data, hence a range for the count. What must hold
  // exactly is that the decoder reports its end instead of waiting for the missing bytes.
  Counts const counts = playToEnd(*decoder);
  EXPECT_TRUE(decoder->hasEnded());
  EXPECT_GT(counts.pictures, 0);
  EXPECT_LE(counts.pictures, 6);
}

TEST_F(StreamLayerTest, PacketHeaderCases) {
  struct Case {
    char const* name;
    PsPacket odd;
    bool delivered;  // the odd packet comes out (on the call after the one that read it)
  };
  // The payload bytes all differ, so a first byte of 1 proves that the demuxer skipped precisely
  // the header, with its stuffing, buffer field and time stamps.
  auto make = [](int flags, int delta, bool std, int stuffing) {
    PsPacket p;
    p.streamId = 0xC0;
    p.payload = {1, 2, 3, 4, 5, 6, 7, 8};
    p.timeStampFlags = flags;
    p.lengthDelta = delta;
    p.stdBuffer = std;
    p.stuffing = stuffing;
    return p;
  };
  // In the last case two time stamps of 5 bytes and 8 bytes of payload make 18; the delta of -14
  // leaves a length of 4, less than the stamps alone take up.
  std::vector<Case> const cases = {
      {"PtsAndDts", make(3, 0, false, 0), true},
      {"PtsWithStdBuffer", make(2, 0, true, 2), true},
      {"NoTimeStamps", make(0, 0, false, 3), true},
      {"HeaderLongerThanItsLength", make(3, -14, false, 0), false},
  };
  for (Case const& c : cases) {
    PsPacket tail;
    tail.streamId = 0xE0;
    tail.payload.assign(20, 9);
    auto const file = testing::programStream({}, {c.odd, tail});
    MpegDemuxer demuxer(MpegBitBuffer::fromMemory(file.data(), file.size()));
    auto first = demuxer.nextPacket();
    ASSERT_TRUE(first.has_value()) << c.name;
    // A delivered odd packet is checked and then replaced by the next one, so the checks after
    // this block see the tail packet in both cases. A dropped odd packet makes the tail the first
    // result.
    if (c.delivered) {
      EXPECT_EQ(first->type, 0xC0) << c.name;
      ASSERT_EQ(first->length, 8u) << c.name;
      EXPECT_EQ(first->data[0], 1) << c.name;
      first = demuxer.nextPacket();
      ASSERT_TRUE(first.has_value()) << c.name;
    }
    EXPECT_EQ(first->type, 0xE0) << c.name;
    EXPECT_EQ(first->length, 20u) << c.name;
    EXPECT_FALSE(demuxer.nextPacket().has_value()) << c.name;
  }
}

// An empty result is not the end of the stream here: the packet comes out one call later. Its
// length of 21 is the 20 payload bytes plus the flag byte, and that byte is flags 1 in the high
// half with four set bits below, 0x1F.
TEST_F(StreamLayerTest, InvalidTimeStampFlagsDeliverThePacketOnTheNextCall) {
  PsPacket odd;
  odd.streamId = 0xC1;
  odd.payload.assign(20, 4);
  odd.timeStampFlags = 1;
  auto const file = testing::programStream({}, {odd});
  MpegDemuxer demuxer(MpegBitBuffer::fromMemory(file.data(), file.size()));
  EXPECT_FALSE(demuxer.nextPacket().has_value());
  auto const packet = demuxer.nextPacket();
  ASSERT_TRUE(packet.has_value());
  EXPECT_EQ(packet->type, 0xC1);
  EXPECT_EQ(packet->length, 21u);  // as the length field gave it
  EXPECT_EQ(packet->data[0], 0x1F);  // from the byte that holds the flags
}

// Leaves out the system header first, then all program stream framing. The decoder answers with no
// headers and a width of 0, while the movie wrapper reports an error text.
TEST_F(StreamLayerTest, NoPackHeaderOrSystemHeaderMeansNoHeaders) {
  PsSpec spec;
  spec.systemHeader = false;
  spec.audioBound = 0;
  auto const noSystem = testing::programStream(spec, videoPackets());
  auto decoder = Mpeg1Decoder::createFromMemory(noSystem.data(), noSystem.size());
  EXPECT_FALSE(decoder->hasHeaders());
  EXPECT_EQ(decoder->width(), 0);
  auto movie = MpegMovie::open(std::vector<uint8_t>(noSystem));
  ASSERT_FALSE(movie.ok());
  EXPECT_EQ(movie.error(), "MPEG: no video sequence header");

  std::vector<uint8_t> const plain(*videoEs_);  // an elementary stream is no program stream
  EXPECT_FALSE(Mpeg1Decoder::createFromMemory(plain.data(), plain.size())->hasHeaders());
}

TEST_F(StreamLayerTest, AMovieWithABadAudioTrackPlaysWithoutSound) {
  // An MPEG audio frame starts with a byte of 0xFF, which a run of 0x55 never contains, so the
  // search for an audio header finds nothing.
  std::vector<uint8_t> noise(3000, 0x55);
  auto const file = testing::programStream({}, testing::interleave(videoPackets(), testing::packetize(0xC0, noise, 1000)));
  auto decoder = Mpeg1Decoder::createFromMemory(file.data(), file.size());
  EXPECT_FALSE(decoder->hasHeaders());  // no acceptable audio header
  EXPECT_TRUE(decoder->hasVideoHeaders());
  // The movie opens on the video header alone and shows the lack of sound as a sample rate of 0;
  // all six pictures must still come out.
  auto movie = MpegMovie::open(std::vector<uint8_t>(file));
  ASSERT_TRUE(movie.ok()) << movie.error();
  EXPECT_EQ(movie.value()->sampleRate(), 0);
  for (int i = 0; i < 100 && !movie.value()->ended(); ++i) movie.value()->decode(0.04);
  EXPECT_TRUE(movie.value()->ended());
  EXPECT_EQ(movie.value()->frameCount(), 6);
  EXPECT_TRUE(movie.value()->samples().empty());
}

}  // namespace
}  // namespace zalvern
