// Reading a whole save-games file and rewriting one slot through the
// temporary file, as every save of the game does.
#include <benchmark/benchmark.h>

#include "formats/games_file.h"
#include "formats/option_block.h"
#include "tests/support/games_writer.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zalvern;

// The image is built and written once before the loop, so each pass measures the read alone, from
// the same file.
void BM_ReadGamesFile(benchmark::State& state) {
  testing::TempFolder folder;
  auto const path = folder.write("GAMES", testing::writeSaveGamesImage(formats::GameSettingsBlock().serialize(), {}));
  for (auto _ : state) {
    auto image = formats::readGamesFile(path);
    if (!image.ok()) state.SkipWithError(image.error().c_str());
    benchmark::DoNotOptimize(image);
  }
  // Throughput counts the fixed size of a games file for each pass, whatever the slots hold.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(formats::kGamesFileSize));
}
BENCHMARK(BM_ReadGamesFile)->Unit(benchmark::kMillisecond);

void BM_ReadAndRewriteOneSlot(benchmark::State& state) {
  testing::TempFolder folder;
  auto const header = formats::GameSettingsBlock().serialize();
  auto const path = folder.write("GAMES", testing::writeSaveGamesImage(header, {}));
  std::vector<uint8_t> scenario(formats::kSaveStateSize, 0x11);
  auto const thumbnail = testing::thumbnailPattern(3);
  int slot = 0;
  for (auto _ : state) {
    auto image = formats::readGamesFile(path);
    if (!image.ok()) { state.SkipWithError(image.error().c_str()); break; }
    formats::SaveSlotData data;
    data.nameField[0] = 'S';
    // The day follows the slot number, so neighbouring slots get different contents while the
    // state and thumbnail stay the same.
    data.day = slot;
    data.state = scenario;
    data.thumbnail = thumbnail;
    // The slot is first changed in the image in memory, then the whole image goes back to the path
    // that the next pass reads, so changes build up from pass to pass.
    auto stored = formats::storeSaveSlot(image.value(), slot, header, data);
    auto written = formats::writeGamesFile(path, image.value());
    if (!stored.ok() || !written.ok()) { state.SkipWithError("rewrite failed"); break; }
    // Wraps from the last slot to 0, so the index stays below kSaveSlotCount and long runs
    // overwrite slots filled earlier.
    slot = (slot + 1) % formats::kSaveSlotCount;
  }
}
BENCHMARK(BM_ReadAndRewriteOneSlot)->Unit(benchmark::kMillisecond);

}  // namespace
