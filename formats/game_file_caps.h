#pragma once
// The most bytes a game file may hold, by its kind. A file whose format fixes
// its size (IAM/START) may hold exactly that many; every other kind is capped
// far above any real file of it, so that a damaged file is refused from its
// size on disk before anything of it is read or allocated.

#include <cstdint>
#include <string_view>

namespace zalvern::formats {

inline constexpr uint64_t kMaxMovieFileBytes = uint64_t{1} << 30;  // FLIS/*.mpg
inline constexpr uint64_t kMaxSoundFileBytes = uint64_t{256} << 20;  // *.ADP, *.wav
inline constexpr uint64_t kMaxGameFileBytes = uint64_t{128} << 20;  // any other file

// The cap of the file the game path names; paths are matched without regard
// to case or separator, as the game files are found.
uint64_t gameFileSizeCap(std::string_view gamePath);

}  // namespace zalvern::formats
