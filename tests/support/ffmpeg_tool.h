#pragma once
// The ffmpeg program as a maker of MPEG-1 test streams and as the reference
// decoder they are compared with. Tests skip themselves when it is missing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zalvern::testing {

bool ffmpegAvailable();

// Runs "ffmpeg -v error -nostdin -y ARGS FOLDER/OUTPUT" and reads the output
// back; empty when ffmpeg fails. ARGS is shell text written by the test.
std::vector<uint8_t> ffmpegMake(std::filesystem::path const& folder, std::string const& args,
                                std::string const& output);

// Decodes a file with ffmpeg: the pictures as raw 4:2:0 planes (Y, Cb, Cr of
// each picture in display order, no padding), or the audio as interleaved
// 32-bit floats from its float Layer II decoder.
std::vector<uint8_t> ffmpegDecodeVideo(std::filesystem::path const& file);
std::vector<float> ffmpegDecodeAudio(std::filesystem::path const& file);

// A synthetic clip: ffmpeg's test sources through its MPEG-1 encoders, muxed
// as a program stream ("-f mpeg"), or as an elementary stream with
// muxer "mpeg1video" / "mp2".
struct ClipSpec {
  std::string video = "testsrc=size=64x48:rate=25";  // lavfi source; empty: none
  int frames = 12;
  std::string videoOptions = "-c:v mpeg1video -g 6 -bf 2 -q:v 4";
  std::string audio;  // lavfi source; empty: none
  double audioSeconds = 0.5;
  std::string audioOptions = "-c:a mp2 -b:a 128k";
  std::string muxer = "mpeg";
};
std::string clipArgs(ClipSpec const& spec);

}  // namespace zalvern::testing
