#include "formats/regular_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace zalvern::formats {
namespace {

namespace fs = std::filesystem;

// Where an output may be written: nothing yet, or a regular file, links
// followed; a FIFO, a device or a folder is refused.
TEST(RegularFileTest, OutputsGoOnlyToRegularFilesOrNothing) {
  testing::TempFolder folder;
  fs::path const file = folder.write("file.bmp", std::string_view("x"));
  fs::path const fifo = folder.path() / "fifo.bmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(file, folder.path() / "link.bmp");
  fs::create_symlink(fifo, folder.path() / "fifo-link.bmp");

  struct Case {
    fs::path path;
    bool allowed;
  };
  Case const cases[] = {
      {folder.path() / "new.bmp", true},
      {file, true},
      {folder.path() / "link.bmp", true},
      {fifo, false},
      {folder.path() / "fifo-link.bmp", false},
      {folder.path(), false},
      {"/dev/null", false},
  };
  for (Case const& c : cases) EXPECT_EQ(isRegularOrAbsent(c.path), c.allowed) << c.path;
  EXPECT_EQ(notRegularFileMessage(fifo), fifo.string() + ": not a regular file");
}

}  // namespace
}  // namespace zalvern::formats
