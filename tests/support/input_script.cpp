/*
 * Collects input in a sparse map from frame number to step record, then turns it into command-line
 * options or a recording folder. The building methods change the map through step() and return the
 * script for chaining, and calls that touch the same frame add up. holdArguments and write only
 * read the map, so one script can be output several times.
 */
#include "tests/support/input_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "formats/trace_writer.h"

namespace zalvern::testing {

// Creates a neutral record on first use. Even a zero mask or zero motion therefore makes an entry,
// which counts for lastFrame().
formats::StepRecord& InputScript::step(uint32_t frame) { return steps_[frame]; }

InputScript& InputScript::hold(uint32_t mask, uint32_t from, uint32_t frames) {
  for (uint32_t f = from; f < from + frames; ++f) step(f).inputMask |= mask;
  return *this;
}

InputScript& InputScript::menuKey(uint32_t frame) {
  step(frame).pauseKey = true;
  return *this;
}

InputScript& InputScript::type(std::string const& text, uint32_t frame) {
  // The cast keeps characters above 127 as single byte values where char is signed. "ab" at frame
  // 10 puts a in frame 10 and b in frame 11.
  for (char c : text) step(frame++).typedChars.push_back(static_cast<uint8_t>(c));
  return *this;
}

InputScript& InputScript::capture(int32_t device, int32_t code, uint32_t frame) {
  step(frame).bindingCaptures.emplace_back(device, code);
  return *this;
}

InputScript& InputScript::mouse(int32_t dx, int32_t dy, uint32_t frame) {
  step(frame).mouseDx += dx;
  step(frame).mouseDy += dy;
  return *this;
}

std::vector<std::string> InputScript::holdArguments(uint32_t frames) const {
  std::vector<std::string> args;
  // Looks up with find, so that asking about a frame without input adds no entry.
  auto maskOf = [this](uint32_t frame) {
    auto const found = steps_.find(frame);
    if (found == steps_.end()) return uint32_t{0};
    return found->second.inputMask | (found->second.pauseKey ? 0x80000000u : 0u);
  };
  uint32_t frame = 1;
  while (frame <= frames) {
    uint32_t const mask = maskOf(frame);
    // Extends the run while the mask stays the same. A mask of 1 held in frames 3 and 4 of 5 gives
    // 0x0 for 2 frames, 0x1 for 2 and 0x0 for 1.
    uint32_t count = 1;
    while (frame + count <= frames && maskOf(frame + count) == mask) ++count;
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", mask);
    args.insert(args.end(), {"--hold", text, std::to_string(count)});
    frame += count;
  }
  return args;
}

void InputScript::write(std::filesystem::path const& folder, uint32_t frames, uint32_t seed, int32_t slot,
                        std::filesystem::path const& games) const {
  formats::RecordingInfo info;
  info.engine = "0.1.1";
  info.finishOnExactEnd = true;
  info.seed = seed;
  info.seedForced = true;
  info.slot = slot;
  auto writer = formats::startRecordingFile(folder, info);
  // A failed assertion only leaves this function, so the calling test goes on unless it checks for
  // the failure itself.
  ASSERT_TRUE(writer.ok()) << writer.error();
  uint32_t const last = std::max(frames, lastFrame());
  formats::StepRecord const neutral;
  for (uint32_t frame = 1; frame <= last; ++frame) {
    auto const found = steps_.find(frame);
    formats::StepRecord step = found != steps_.end() ? found->second : neutral;
    step.dt = 1.0f;
    // Time is computed from the frame number, not summed, so rounding does not build up: frames 1,
    // 2 and 3 give 33, 66 and 100 ms. The 64-bit product keeps large frame numbers from
    // overflowing.
    step.gameTime = static_cast<uint32_t>(uint64_t{frame} * 1000 / 30);
    step.firstQueuedMask = step.inputMask;
    ASSERT_TRUE(formats::writeFrameInputs(writer.value(), frame, step));
  }
  writer.value().close();
  // copy_file throws when the folder already has a GAMES file, so each write with a save file
  // needs a fresh folder.
  if (!games.empty()) std::filesystem::copy_file(games, folder / "GAMES");
}

}  // namespace zalvern::testing
