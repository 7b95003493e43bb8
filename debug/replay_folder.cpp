/*
 * Names, fills and removes the folder a replay works in, and copies single files for it and for
 * the start of a recording. A path from replayFolderPath goes to makeReplayCopy, and the same path
 * later to removeReplayFolder. Failures come back as text with the path and the system's message,
 * and a half-made copy or folder is removed before the error is returned.
 */
#include "debug/replay_folder.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "formats/recording.h"
#include "formats/regular_file.h"

namespace zalvern::debug {
namespace fs = std::filesystem;

namespace {

std::string reason(fs::path const& path, std::error_code const& ec) { return formats::pathText(path) + ": " + ec.message(); }

std::string reason(fs::path const& path, int error) { return reason(path, std::error_code(error, std::generic_category())); }

}  // namespace

fs::path replayFolderPath(int64_t count) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = fs::current_path(ec);
  return base / ("new-zalvern-rejeu-" + std::to_string(count));
}

Result<bool> copyWholeFile(fs::path const& source, fs::path const& target) {
  std::error_code ec;
  fs::file_status const status = fs::status(source, ec);
  if (ec) return Failure{reason(source, ec)};
  if (!fs::is_regular_file(status)) return Failure{formats::notRegularFileMessage(source)};
  // Streams need not set errno, so an old value could name the wrong reason; still 0 after a
  // failure, it is reported as EACCES.
  errno = 0;
  std::ifstream in = formats::openRegularFile(source);
  if (!in) return Failure{reason(source, errno != 0 ? errno : EACCES)};
  // "x": created here, never an existing file written over.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(target.string().c_str(), "wbx"), &std::fclose);
  if (!out) return Failure{reason(target, errno)};

  auto abandon = [&](std::string message) -> Result<bool> {
    // Closed first, since some platforms refuse to delete an open file.
    out.reset();
    std::error_code ignored;
    fs::remove(target, ignored);
    return Failure{std::move(message)};
  };
  std::vector<char> buffer(std::size_t{1} << 20);
  // A file of 2.5 MiB gives two full blocks, then a short read that ends the stream but whose half
  // block is still written.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    auto const got = static_cast<size_t>(in.gcount());
    if (got == 0) break;
    if (std::fwrite(buffer.data(), 1, got, out.get()) != got) return abandon(reason(target, errno));
  }
  if (in.bad()) return abandon(reason(source, EIO));
  // Closing flushes the last buffered bytes, so a full disk may show only here. The release keeps
  // the pointer from closing twice.
  if (std::fclose(out.release()) != 0) return abandon(reason(target, errno));
  return true;
}

Result<bool> makeReplayCopy(fs::path const& recordingFolder, fs::path const& replayFolder) {
  std::error_code ec;
  // The parents are made as needed; the folder itself exclusively: one that
  // already exists could hold anything, and the replay's folder is removed
  // with all it holds at the end.
  if (fs::path const parent = replayFolder.parent_path(); !parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) return Failure{reason(parent, ec)};
  }
  if (!fs::create_directory(replayFolder, ec)) {
    // create_directory returns false without an error when the folder exists, so that reason is
    // supplied here.
    return Failure{reason(replayFolder, ec ? ec : std::make_error_code(std::errc::file_exists))};
  }
  for (char const* name : {"GAMES", "engine.ini"}) {
    fs::path const source = recordingFolder / name;
    fs::file_status const status = fs::status(source, ec);
    // Tested before ec, which an absent file may set as well.
    if (status.type() == fs::file_type::not_found) continue;
    auto copied = ec ? Result<bool>(Failure{reason(source, ec)}) : copyWholeFile(source, replayFolder / name);
    if (!copied.ok()) {
      removeReplayFolder(replayFolder);
      return copied;
    }
  }
  fs::permissions(replayFolder / "GAMES", fs::perms::owner_write, fs::perm_options::add, ec);
  return true;
}

void removeReplayFolder(fs::path const& replayFolder) {
  if (replayFolder.empty()) return;
  std::error_code ec;
  if (fs::remove(replayFolder, ec) || ec != std::errc::directory_not_empty) return;
  fs::remove_all(replayFolder, ec);
}

}  // namespace zalvern::debug
