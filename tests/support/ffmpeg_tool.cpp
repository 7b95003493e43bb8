/*
 * Builds shell command lines for ffmpeg, runs them and reads the resulting file back. The make and
 * decode functions share one runner and return an empty vector when the command fails. clipArgs
 * turns a clip description into the argument text that ffmpegMake takes.
 */
#include "tests/support/ffmpeg_tool.h"

#include <cstdlib>
#include <cstring>

#include "tests/support/temp_folder.h"

namespace zalvern::testing {
namespace {

// Inside single quotes the shell leaves everything but the quote itself alone, so a quote closes
// the string, adds an escaped one and reopens it: it's becomes 'it'\''s'.
std::string quoted(std::string const& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

bool run(std::string const& command) {
  // Sanitizer settings of the test program are not meant for ffmpeg.
  std::string const line = "env -u LD_PRELOAD -u ASAN_OPTIONS -u UBSAN_OPTIONS " + command + " </dev/null";
  return std::system(line.c_str()) == 0;
}

}  // namespace

bool ffmpegAvailable() {
  // The probe runs once per process; later calls reuse its result.
  static int const available = run("ffmpeg -version >/dev/null 2>&1") ? 1 : 0;
  return available != 0;
}

std::vector<uint8_t> ffmpegMake(std::filesystem::path const& folder, std::string const& args,
                                std::string const& output) {
  std::filesystem::path const target = folder / output;
  // Only the output path is quoted, since `args` must be split into words by the shell.
  if (!run("ffmpeg -v error -nostdin -y " + args + " " + quoted(target.string()))) return {};
  return readFile(target);
}

std::vector<uint8_t> ffmpegDecodeVideo(std::filesystem::path const& file) {
  std::filesystem::path const target = file.string() + ".yuv";
  if (!run("ffmpeg -v error -nostdin -y -i " + quoted(file.string()) +
           " -an -fps_mode passthrough -f rawvideo -pix_fmt yuv420p " + quoted(target.string()))) {
    return {};
  }
  return readFile(target);
}

std::vector<float> ffmpegDecodeAudio(std::filesystem::path const& file) {
  std::filesystem::path const target = file.string() + ".f32";
  // The codec option stands before -i, where it selects the decoder instead of an encoder.
  if (!run("ffmpeg -v error -nostdin -y -c:a mp2float -i " + quoted(file.string()) + " -vn -f f32le " +
           quoted(target.string()))) {
    return {};
  }
  std::vector<uint8_t> const bytes = readFile(target);
  // Bytes beyond the last whole float are dropped. The raw copy relies on the host being
  // little-endian, like f32le.
  std::vector<float> samples(bytes.size() / 4);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  return samples;
}

std::string clipArgs(ClipSpec const& spec) {
  std::string args;
  if (!spec.video.empty()) args += "-f lavfi -i " + quoted(spec.video) + " ";
  if (!spec.audio.empty()) args += "-f lavfi -i " + quoted(spec.audio) + " ";
  // ffmpeg applies options to the next file named, so both inputs must be listed before the output
  // options begin.
  if (!spec.video.empty()) args += "-frames:v " + std::to_string(spec.frames) + " " + spec.videoOptions + " ";
  if (!spec.audio.empty()) {
    args += "-t " + std::to_string(spec.audioSeconds) + " " + spec.audioOptions + " ";
  }
  if (spec.video.empty()) args += "-vn ";
  if (spec.audio.empty()) args += "-an ";
  args += "-f " + spec.muxer;
  return args;
}

}  // namespace zalvern::testing
