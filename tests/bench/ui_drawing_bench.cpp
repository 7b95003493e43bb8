// The cost of drawing one frame of an open screen into the 2D draw list at
// 1280 x 960: the options screen's video page and the start menu's slot
// page, with the sample fonts and a text bank whose every entry has a text.
// Reports the heap allocations per frame and the commands the list refused.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/ui/font_set.h"
#include "game/ui/text_bank.h"
#include "game/ui/text_layout.h"
#include "game/ui/ui_system.h"
#include "render/ui2d_list.h"
#include "tests/support/font_files.h"
#include "tests/support/text_bank_writer.h"

#include "tests/bench/allocation_counter.h"

using zalvern::bench::allocations;

namespace {

using namespace zalvern::game;
namespace render = zalvern::render;

struct Frame {
  explicit Frame(uint32_t pageId, int screenId)
      : fonts(std::move(FontSet::fromFiles(zalvern::testing::writeSampleFonts()).value())) {
    std::vector<std::string> entries;
    for (int n = 0; n < 120; ++n) entries.push_back("Entry number " + std::to_string(n));
    bank = ui::TextBank(zalvern::testing::writeTextBank(entries));
    screen.width = 1280;
    screen.height = 960;
    screen.pixels.assign(1280u * 960u, 0);
    context.text.fonts = &fonts;
    context.text.width = 1280;
    context.text.height = 960;
    context.text.image = &screen;
    context.text.runs = &runs;
    context.textBank = &bank;
    context.list = &list;
    context.backgroundBitmap = static_cast<uint32_t>(screenId + 1);
    context.cloudOverlayHook = [this] { list.addCloudSurface(1280, 960, 1, 1280); };
    instance.screenId = screenId;
    instance.page = system.pageIndex(pageId);
  }

  void draw() {
    list.clear();
    runs.clear();
    system.drawInstance(instance, context);
  }

  FontSet fonts;
  ui::TextBank bank;
  ScreenImage screen;
  std::vector<TextRun> runs;
  render::Ui2dList list;
  ui::System system;
  ui::Instance instance;
  ui::UiDrawContext context;
};

void measure(benchmark::State& state, uint32_t pageId, int screenId) {
  Frame frame(pageId, screenId);
  frame.draw();
  uint64_t const before = allocations.load();
  for (auto _ : state) {
    frame.draw();
    benchmark::DoNotOptimize(frame.list.commands().data());
  }
  state.counters["allocations_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
  // Runs whose screen-image command the list refused, and the kinds that
  // reached their limit (where later commands were dropped).
  int refused = 0;
  for (TextRun const& run : frame.runs) refused += run.visible && !run.blitted;
  auto const& c = frame.list.counters();
  int const full = (c.quads >= render::Ui2dList::kMaxQuads) + (c.triangles >= render::Ui2dList::kMaxTriangles) +
                   (c.bitmaps >= render::Ui2dList::kMaxBitmaps) +
                   (c.screenImages >= render::Ui2dList::kMaxScreenImages);
  state.counters["refused_text_runs"] = refused;
  state.counters["kinds_at_limit"] = full;
  state.counters["commands"] = static_cast<double>(frame.list.commands().size());
}

void BM_OptionsVideoPage(benchmark::State& state) { measure(state, 0x4DD4A0, 35); }
BENCHMARK(BM_OptionsVideoPage)->Unit(benchmark::kMicrosecond);

void BM_StartMenuSlotPage(benchmark::State& state) { measure(state, 0x4CF2E8, 29); }
BENCHMARK(BM_StartMenuSlotPage)->Unit(benchmark::kMicrosecond);

}  // namespace
