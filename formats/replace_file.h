#pragma once
// Replaces a file's contents without ever leaving it half written: the bytes go
// to a fresh temporary file beside it (the path with ".tmp" appended), which is
// written and flushed to the disk, then renamed over the file, and then the
// folder is flushed so that the rename lasts. The new file keeps the
// permissions (and, where the system allows, the owner) of the one it
// replaces. The player's own files (the save-games file, engine.ini) are
// replaced through their links and never when they are marked read-only.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "formats/result.h"

namespace zalvern {

// The step at which a replacement failed, for callers that word each one.
enum class ReplaceStage { link, readOnly, create, write, replace };

// The temporary file that replaces the file at the path: the path + ".tmp".
std::filesystem::path temporaryFileFor(std::filesystem::path const& path);

// Replaces what is at the path itself: a link there is replaced by the file.
// The error text is the system's reason; the caller adds its own prefix.
// On failure the temporary file is removed, the file is left as it was, and
// `failedStage` (when given) tells which step failed.
Result<bool> replaceFileContents(std::filesystem::path const& path, std::string_view bytes,
                                 ReplaceStage* failedStage = nullptr);
Result<bool> replaceFileContents(std::filesystem::path const& path, std::span<uint8_t const> bytes,
                                 ReplaceStage* failedStage = nullptr);

// Replaces the file a path leads to: its links are followed (linkTarget) and
// stay links, the file they name is replaced in its own folder, and a file
// the user may not write (refusedAsReadOnly) is left as it is, with the
// reason "read-only" and the stage readOnly. `file` (when given) receives the
// file the links lead to once they could be followed.
Result<bool> replaceLinkedFile(std::filesystem::path const& path, std::string_view bytes,
                               ReplaceStage* failedStage = nullptr, std::filesystem::path* file = nullptr);

// The file a path names once its links are followed, link by link (a relative
// target counts from its link's folder); the path itself when it is no link.
// The error is the system's reason, also for a chain that loops.
Result<std::filesystem::path> linkTarget(std::filesystem::path const& path);

// Whether the user may change the file at the path: the system grants it and
// the file is not marked read-only (no write permission for anyone), which
// the administrator's account would otherwise override.
bool userMayWrite(std::filesystem::path const& path);

// Whether replaceLinkedFile refuses the path: it leads to a regular file that
// the user may not write.
bool refusedAsReadOnly(std::filesystem::path const& path);

}  // namespace zalvern
