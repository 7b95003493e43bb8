#pragma once
// A temporary folder that is removed with everything in it when the object
// goes; used to build synthetic game folders, settings files and recordings.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zalvern::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(TempFolder const&) = delete;
  TempFolder& operator=(TempFolder const&) = delete;

  std::filesystem::path const& path() const { return path_; }

  // Writes a file at `relative` (its folders are created); returns its path.
  std::filesystem::path write(std::string_view relative, std::span<uint8_t const> bytes) const;
  std::filesystem::path write(std::string_view relative, std::string_view text) const;
  std::filesystem::path makeFolder(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

// A game folder: a TempFolder that holds the files an installation has.
class TempGameFolder : public TempFolder {
 public:
  // The two files by which a folder is recognised as an installation
  // ("IAM/START" and "IAM/GLOBAL"), with the given contents. Without
  // contents, a file already there stays; a missing one is written as the
  // smallest start data a game starts from (area 0, no active character)
  // and an IAM/GLOBAL without tables.
  void writeInstallationMarkers(std::span<uint8_t const> start = {},
                                std::span<uint8_t const> global = {}) const;
};

std::vector<uint8_t> readFile(std::filesystem::path const& path);

// ASCII text as an editor saves it in UTF-16 ("Unicode"): each character
// with a zero byte beside it, little-endian unless said otherwise, after the
// byte-order mark unless left out.
std::string utf16Text(std::string_view text, bool littleEndian = true, bool mark = true);

}  // namespace zalvern::testing
