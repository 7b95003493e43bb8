#pragma once
// TraceInputs: an input trace written by the game's first engine, in the
// trace.bin container: per frame its input state, queued inputs, mouse
// motions, an Escape press (which pauses the frame after) and its random
// draws with the caller key of each. Replaying one drives the engine with
// those inputs and answers its draws by caller key.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/trace_file.h"

namespace zalvern::formats {

class TraceInputs {
 public:
  struct MouseEvent {
    int32_t dy = 0;  // value 1
    int32_t dx = 0;  // value 0
    uint32_t order = 0;
  };

  struct Frame {
    bool hasMask = false;
    uint32_t mask = 0;
    std::vector<std::pair<uint32_t, uint32_t>> keyEvents;  // (order, mask)
    std::vector<MouseEvent> mouseEvents;
    bool pauseKey = false;
    std::vector<std::pair<int32_t, int32_t>> draws;  // (caller key, value)
  };

  // The values a draw can take.
  static constexpr int32_t kMaxDraw = 32767;

  // Reads and prepares the trace at `path`; on failure `error` (when given)
  // receives the message.
  bool load(std::string const& path, std::string* error);
  // The same for a trace held in memory; `name` stands for its path in messages.
  bool loadBytes(Bytes file, std::string const& name, std::string* error);

  Frame const* frame(uint32_t n) const;
  std::map<uint32_t, Frame> const& frames() const { return frames_; }
  uint32_t lastFrame() const { return lastFrame_; }
  std::optional<uint32_t> seed() const { return seed_; }
  // Where reading ended; bytes left over mean the file is damaged.
  TraceTail const& tail() const { return tail_; }

 private:
  void clear();
  void apply(TraceRecord const& record);
  bool prepare(bool readable, std::string const& name, std::string* error);

  std::map<uint32_t, Frame> frames_;
  uint32_t lastFrame_ = 0;
  std::optional<uint32_t> seed_;
  // The first applied draw outside 0 .. kMaxDraw: (frame, value).
  std::optional<std::pair<uint32_t, int32_t>> badDraw_;
  TraceTail tail_;
};

}  // namespace zalvern::formats
