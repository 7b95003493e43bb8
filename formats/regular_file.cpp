/*
 * Classifies paths by file type, following symbolic links, so that callers can refuse devices,
 * FIFOs and sockets before opening them.
 */
#include "formats/regular_file.h"

#include <system_error>

namespace zalvern::formats {
namespace fs = std::filesystem;

bool isSpecialFile(fs::path const& path) {
  std::error_code ec;
  fs::file_status const status = fs::status(path, ec);
  // A path whose status cannot be read, a missing one included, is not called special; the later
  // open has to report it.
  if (ec) return false;
  switch (status.type()) {
    case fs::file_type::block:
    case fs::file_type::character:
    case fs::file_type::fifo:
    case fs::file_type::socket:
    // A type that exists but cannot be told is refused along with the devices; directories are
    // not.
    case fs::file_type::unknown:
      return true;
    default:
      return false;
  }
}

bool isRegularOrAbsent(fs::path const& path) {
  std::error_code ec;
  fs::file_status const status = fs::status(path, ec);
  // Tested before ec, because a missing path may set ec as well.
  if (status.type() == fs::file_type::not_found) return true;
  return !ec && status.type() == fs::file_type::regular;
}

std::string notRegularFileMessage(fs::path const& path) { return path.string() + ": not a regular file"; }

std::ifstream openRegularFile(fs::path const& path) {
  std::error_code ec;
  // The type is checked first because opening a FIFO could block.
  if (fs::is_regular_file(path, ec)) return std::ifstream(path, std::ios::binary);
  std::ifstream none;
  none.setstate(std::ios::failbit);  // tests false, as a stream that failed to open
  return none;
}

}  // namespace zalvern::formats
