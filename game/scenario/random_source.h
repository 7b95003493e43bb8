#pragma once
// A part's handle on the session's random numbers: the shared random stream
// and an override hook that answers first when filled. Parts that draw for
// tie-breaks hold one of these, so that a test or a replay can answer the
// draws of one part without touching the stream.

#include <cstdint>
#include <functional>

#include "game/scenario/random_stream.h"

namespace zalvern::game {

struct RandomSource {
  RandomStream* stream = nullptr;
  std::function<int(uint32_t key)> override;

  // The override's answer when it is filled, else the stream's next value for
  // the call-site key, else 0.
  int next(uint32_t key) const {
    if (override) return override(key);
    if (stream != nullptr) return stream->next(key);
    return 0;
  }
};

}  // namespace zalvern::game
