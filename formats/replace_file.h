#pragma once
// Replaces a file's contents without ever leaving it half written: the bytes go
// to a fresh temporary file beside it (the path with ".tmp" appended), which is
// flushed to the disk and then renamed over the file. The new file keeps the
// permissions (and, where the system allows, the owner) of the one it replaces.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "formats/result.h"

namespace zalvern {

// The step at which a replacement failed, for callers that word each one.
enum class ReplaceStage { create, write, replace };

// The error text is the system's reason; the caller adds its own prefix.
// On failure the temporary file is removed, the file is left as it was, and
// `failedStage` (when given) tells which step failed.
Result<bool> replaceFileContents(std::filesystem::path const& path, std::string_view bytes,
                                 ReplaceStage* failedStage = nullptr);
Result<bool> replaceFileContents(std::filesystem::path const& path, std::span<uint8_t const> bytes,
                                 ReplaceStage* failedStage = nullptr);

// The file a path names once its links are followed, link by link (a relative
// target counts from its link's folder); the path itself when it is no link.
// The error is the system's reason, also for a chain that loops.
Result<std::filesystem::path> linkTarget(std::filesystem::path const& path);

// Whether the user may change the file at the path: the system grants it and
// the file is not marked read-only (no write permission for anyone), which
// the administrator's account would otherwise override.
bool userMayWrite(std::filesystem::path const& path);

}  // namespace zalvern
