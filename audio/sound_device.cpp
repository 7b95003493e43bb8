#include "audio/sound_device.h"

#include <algorithm>

namespace zalvern::audio {

void SoundDevice::mix(int16_t* out, size_t frames) {
  std::lock_guard lock(mutex_);
  std::fill(out, out + frames * 2, int16_t{0});
}

}  // namespace zalvern::audio
