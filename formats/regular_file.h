#pragma once
// What may be opened for reading: a regular file, or a link to one. A FIFO
// blocks the opening until something writes into it, and a device or socket
// may never end; the readers of the user's own files (the save-games file,
// engine.ini, the recordings and traces) refuse them before opening.

#include <filesystem>
#include <fstream>
#include <string>

namespace zalvern::formats {

// True when something other than a regular file or a folder is at the path,
// links followed: a FIFO, a socket or a device.
bool isSpecialFile(std::filesystem::path const& path);

// The refusal of such a file: its path and "not a regular file".
std::string notRegularFileMessage(std::filesystem::path const& path);

// True when a file may be written at the path: nothing is there yet, or a
// regular file (links followed). The outputs named on the command line (the
// screenshots, the benchmark's table) refuse anything else before opening: a
// FIFO would block the opening until something reads it, and a device or a
// folder takes no file.
bool isRegularOrAbsent(std::filesystem::path const& path);

// A binary input stream on the regular file at the path; a failed stream, not
// open, when anything else (or nothing) is there.
std::ifstream openRegularFile(std::filesystem::path const& path);

}  // namespace zalvern::formats
