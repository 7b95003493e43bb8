#pragma once
// The working copy on which a recording is replayed: a fresh folder in the
// system's temporary folder that receives copies of the recording's save-games
// file and settings, so that the replayed game may save without touching the
// recording. It is created exclusively, never reusing a folder that exists.

#include <cstdint>
#include <filesystem>

#include "formats/result.h"

namespace zalvern::debug {

// The temporary folder (the current folder when there is none) joined with
// "new-zalvern-rejeu-" and the count.
std::filesystem::path replayFolderPath(int64_t count);

// Creates `replayFolder` with its missing parents (failing when the folder
// itself is there already) and copies "GAMES" and "engine.ini" of the
// recording folder into it whole, the ones present; the copied "GAMES" is
// made writable. On failure the new folder is removed again (parents made for
// it stay) and the error names the file and the reason.
Result<bool> makeReplayCopy(std::filesystem::path const& recordingFolder, std::filesystem::path const& replayFolder);

// Removes the folder, with its contents when it has any; errors are ignored.
void removeReplayFolder(std::filesystem::path const& replayFolder);

// Copies the whole regular file `source` (a link to one is followed) into the
// new file `target`, which must not exist. A FIFO, device or socket is refused
// unopened ("not a regular file"); the error names the file and the reason,
// and a failed copy leaves no target behind.
Result<bool> copyWholeFile(std::filesystem::path const& source, std::filesystem::path const& target);

}  // namespace zalvern::debug
