#pragma once
// The audio player tool (`--play name [--loop]`): plays one WAV sound or ADP
// stream of the game through the engine's own mixer and audio output, then
// returns the process exit code.

#include <filesystem>
#include <string>

namespace zalvern {

// 0 once the sound has played or a quit event (Ctrl+C, SIGTERM) stopped it;
// 1 when the file cannot be read or decoded (a stream that fails while it
// plays included), is larger than 256 MiB, no audio output opens, or the
// mixer does not take the sound.
int playFile(std::filesystem::path const& gameFolder, std::string const& name, bool loop);

}  // namespace zalvern
