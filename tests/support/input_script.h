#pragma once
// InputScript: the inputs of a played run written out frame by frame, as the
// recording folder that the program's --replay plays: held action bits, the
// menu key, typed characters, captured binding inputs and mouse motion. The
// folder holds no frame checks, so a replay of it compares nothing and only
// drives the game; end-to-end tests use it to play the synthetic game
// through the program with input a player would give.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/step_record.h"

namespace zalvern::testing {

class InputScript {
 public:
  // Adds `mask` to the held actions of frames from, from + 1, ... (frames count
  // from 1).
  InputScript& hold(uint32_t mask, uint32_t from, uint32_t frames);
  // The actions held for one frame: a key pressed and let go.
  InputScript& press(uint32_t mask, uint32_t frame) { return hold(mask, frame, 1); }
  // The menu key (Escape) down in that frame.
  InputScript& menuKey(uint32_t frame);
  // One character a frame from `frame` on.
  InputScript& type(std::string const& text, uint32_t frame);
  // A binding capture (device, code) in that frame.
  InputScript& capture(int32_t device, int32_t code, uint32_t frame);
  InputScript& mouse(int32_t dx, int32_t dy, uint32_t frame);

  // The held actions as the program's --hold options ("--hold MASK FRAMES",
  // one per run of frames with the same mask), from frame 1 to `frames`: the
  // same input for a run that the program records itself. The menu key is
  // bit 31 of a mask; typed characters, captures and mouse motion have no
  // option and are left out.
  std::vector<std::string> holdArguments(uint32_t frames) const;

  // The last frame that has any input.
  uint32_t lastFrame() const { return steps_.empty() ? 0 : steps_.rbegin()->first; }

  // Writes folder/trace.bin for `frames` frames (at least lastFrame()) on the
  // fixed-step clock: a run started from the game's start data (slot -1) or
  // from a save slot, with the given seed. A GAMES file given is copied into
  // the folder, as a recording keeps the save file it started from.
  void write(std::filesystem::path const& folder, uint32_t frames, uint32_t seed = 7, int32_t slot = -1,
             std::filesystem::path const& games = {}) const;

 private:
  formats::StepRecord& step(uint32_t frame);

  std::map<uint32_t, formats::StepRecord> steps_;
};

}  // namespace zalvern::testing
