// The order in which a file is replaced, seen through the table of system
// calls: the temporary file written and flushed to the disk, then renamed
// over the file, then the folder flushed; a call that fails leaves the old
// file whole and no temporary file behind. Both writers of the player's
// files (the save-games file and engine.ini) go this way.

#include "formats/replace_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/engine_settings.h"
#include "formats/games_file.h"
#include "formats/option_block.h"
#include "formats/replace_file_calls.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

namespace fs = std::filesystem;

// The system's calls, each noted by what it did and to which file; `fails`
// names a call that fails instead (EIO), every time. One records at a time.
struct RecordedCalls {
  explicit RecordedCalls(std::string failing = {}) : fails(std::move(failing)) {
    recording = this;
    ReplaceFileCalls calls;
    calls.openFresh = [](fs::path const& path) {
      int const fd = system().openFresh(path);
      recording->names[fd] = path.filename().string();
      recording->log.push_back("open " + recording->names[fd]);
      return fd;
    };
    calls.writeSome = [](int fd, char const* data, std::size_t size) -> long {
      // Consecutive writes of one file are one step of the order.
      std::string const step = "write " + recording->names[fd];
      if (recording->log.back() != step) recording->log.push_back(step);
      return system().writeSome(fd, data, size);
    };
    calls.flushFile = [](int fd) { return recording->step("flush", fd, system().flushFile); };
    calls.closeFile = [](int fd) { return recording->step("close", fd, system().closeFile); };
    calls.rename = [](fs::path const& from, fs::path const& to, std::error_code& error) {
      recording->log.push_back("rename " + from.filename().string() + " to " + to.filename().string());
      system().rename(from, to, error);
    };
    calls.flushFolder = [](fs::path const& folder) {
      recording->log.push_back("flush folder " + folder.filename().string());
      system().flushFolder(folder);
    };
    installed = std::make_unique<ReplaceFileCallsForTest>(calls);
  }
  ~RecordedCalls() { recording = nullptr; }
  RecordedCalls(RecordedCalls const&) = delete;
  RecordedCalls& operator=(RecordedCalls const&) = delete;

  static ReplaceFileCalls const& system() { return systemReplaceFileCalls(); }

  int step(std::string const& what, int fd, int (*call)(int)) {
    log.push_back(what + " " + names[fd]);
    int const result = call(fd);  // a failing flush or close still lets the descriptor go
    if (what != fails) return result;
    errno = EIO;
    return -1;
  }

  static inline RecordedCalls* recording = nullptr;
  std::string fails;
  std::map<int, std::string> names;
  std::vector<std::string> log;
  std::unique_ptr<ReplaceFileCallsForTest> installed;
};

struct PlayerFileWriter {
  char const* what;
  std::string fileName;
  // Writes new contents at the path (a link to the file); true on success,
  // else the error in `error`.
  std::function<bool(fs::path const&, std::string& error)> write;
  std::function<std::string(fs::path const& link, fs::path const& file)> failure;
};

std::vector<PlayerFileWriter> playerFileWriters() {
  return {
      {"the save-games file", "GAMES",
       [](fs::path const& path, std::string& error) {
         auto const image = formats::newGamesImage(formats::GameSettingsBlock().serialize());
         auto const written = formats::writeGamesFile(path, image.value());
         if (!written.ok()) error = written.error();
         return written.ok();
       },
       [](fs::path const&, fs::path const& file) {
         return "IAM\\GAMES: incomplete write of " + temporaryFileFor(file).string();
       }},
      {"engine.ini", "engine.ini",
       [](fs::path const& path, std::string& error) {
         EngineSettings settings;
         settings.msaa = 8;
         return EngineSettings::save(settings, path, &error);
       },
       [](fs::path const& link, fs::path const&) { return "Engine settings: cannot write " + link.string(); }},
  };
}

// Each writer reaches its file through a link from another folder: the file
// the link leads to is replaced in its own folder, which is flushed.
TEST(ReplaceFileTest, WrittenAndFlushedThenRenamedThenTheFolderFlushed) {
  for (PlayerFileWriter const& writer : playerFileWriters()) {
    SCOPED_TRACE(writer.what);
    testing::TempFolder folder;
    fs::path const file = folder.write("store/" + writer.fileName, std::string_view("old"));
    fs::path const link = folder.path() / "links" / writer.fileName;
    fs::create_directories(link.parent_path());
    fs::create_symlink(file, link);
    RecordedCalls calls;
    std::string error;
    ASSERT_TRUE(writer.write(link, error)) << error;
    std::string const temporary = writer.fileName + ".tmp";
    EXPECT_EQ(calls.log, (std::vector<std::string>{"open " + temporary, "write " + temporary, "flush " + temporary,
                                                   "close " + temporary, "rename " + temporary + " to " + writer.fileName,
                                                   "flush folder store"}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(testing::readFile(file).size(), 3u);
  }
}

// A flush or a close that fails ends the write before the rename: the file
// keeps its old contents and the temporary file is removed.
TEST(ReplaceFileTest, AFailedFlushOrCloseKeepsTheOldFile) {
  for (PlayerFileWriter const& writer : playerFileWriters()) {
    for (std::string const failing : {"flush", "close"}) {
      SCOPED_TRACE(std::string(writer.what) + ", " + failing);
      testing::TempFolder folder;
      fs::path const file = folder.write(writer.fileName, std::string_view("old"));
      RecordedCalls calls(failing);
      std::string error;
      EXPECT_FALSE(writer.write(file, error));
      EXPECT_EQ(error, writer.failure(file, file));
      std::string const temporary = writer.fileName + ".tmp";
      EXPECT_EQ(calls.log.back(), "close " + temporary) << "nothing renamed";
      auto const kept = testing::readFile(file);
      EXPECT_EQ(std::string(kept.begin(), kept.end()), "old");
      EXPECT_FALSE(fs::exists(fs::symlink_status(temporaryFileFor(file))));
    }
  }
}

}  // namespace
}  // namespace zalvern
