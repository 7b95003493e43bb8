#pragma once
// Replaces a file's contents without ever leaving it half written: the bytes go
// to a fresh temporary file beside it (the path with ".tmp" appended), which is
// flushed to the disk and then renamed over the file.

#include <filesystem>
#include <string_view>

#include "formats/result.h"

namespace zalvern {

// The error text is the system's reason; the caller adds its own prefix.
// On failure the temporary file is removed and the file is left as it was.
Result<bool> replaceFileContents(std::filesystem::path const& path, std::string_view bytes);

}  // namespace zalvern
