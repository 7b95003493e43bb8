/*
 * Gives a test its own folder on disk, removed when the TempFolder object is destroyed, with
 * helpers to fill it and to read files back. Relative paths are resolved against that folder and
 * their parent folders are created on the way. TempGameFolder uses the same write() to put the
 * START and GLOBAL files in place.
 */
#include "tests/support/temp_folder.h"

#include "tests/support/global_writer.h"
#include "tests/support/start_writer.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace zalvern::testing {
namespace fs = std::filesystem;

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() /
                         ("zalvern-test-" + std::to_string(::getpid()) + "-" +
                          std::to_string(counter++) + "-" + std::to_string(entropy() % 1000000));
    std::error_code ec;
    // True only if this call created the folder; a name that already exists gives false and the
    // loop tries the next counter and random number.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

fs::path TempFolder::write(std::string_view relative, std::span<uint8_t const> bytes) const {
  fs::path const target = path_ / fs::path(relative);
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open ends up here too, because the stream stays in its failed state through write().
  if (!out) throw std::runtime_error("cannot write " + target.string());
  return target;
}

fs::path TempFolder::write(std::string_view relative, std::string_view text) const {
  return write(relative, std::span<uint8_t const>(reinterpret_cast<uint8_t const*>(text.data()), text.size()));
}

fs::path TempFolder::makeFolder(std::string_view relative) const {
  fs::path const target = path_ / fs::path(relative);
  fs::create_directories(target);
  return target;
}

void TempGameFolder::writeInstallationMarkers(std::span<uint8_t const> start,
                                              std::span<uint8_t const> global) const {
  // An empty span means a default file, written only where none exists yet; a non-empty one
  // replaces what is there.
  if (!start.empty() || !std::filesystem::exists(path() / "IAM" / "START")) {
    if (start.empty()) {
      ScenarioImageLayout layout;
      layout.linkedScenes = {-1};
      write("IAM/START", writeStartFile(layout));
    } else {
      write("IAM/START", start);
    }
  }
  if (!global.empty() || !std::filesystem::exists(path() / "IAM" / "GLOBAL")) {
    if (global.empty()) {
      write("IAM/GLOBAL", writeGlobal(GlobalLayout{}));
    } else {
      write("IAM/GLOBAL", global);
    }
  }
}

std::string utf16Text(std::string_view text, bool littleEndian, bool mark) {
  std::string out = !mark ? "" : littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  // Each byte is widened with a zero, so the text should be ASCII: "A", little-endian with a mark,
  // becomes FF FE 41 00. The braces matter, as std::string(c, '\0') would mean c copies of a zero.
  for (char c : text) out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
  return out;
}

std::vector<uint8_t> readFile(fs::path const& path) {
  // Read in blocks: byte by byte, the save-games files of 8 MB take seconds
  // in the sanitized debug build.
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  // A file that cannot be opened leaves the stream failed, so the loop is skipped and the result
  // is empty, without an exception.
  while (in) {
    std::size_t const had = bytes.size();
    bytes.resize(had + kBlock);
    in.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(kBlock));
    // Cuts the block back to what was read: 2.5 MiB arrives as 1, 1 and 0.5. The short read also
    // ends the loop; a file of exactly 1 MiB takes a second pass that adds nothing.
    bytes.resize(had + static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

}  // namespace zalvern::testing
