// The cost of the UI's text and HUD drawing: laying out and drawing a text box
// per glyph at two font scales (and only measuring it), rebuilding the font
// set at 2.25 with and without the rune font, one HUD step of a duel (two
// gauges, their 70 particles and the stats panel) and the radar per segment.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ui/font_set.h"
#include "game/ui/hud.h"
#include "game/ui/hud_drawing.h"
#include "game/ui/radar_map.h"
#include "game/ui/text_layout.h"
#include "game/ui/vector_font.h"
#include "render/ui2d_list.h"
#include "tests/support/font_files.h"
#include "tests/support/ttf_writer.h"

#include "tests/bench/allocation_counter.h"

using zalvern::bench::allocations;

namespace {

using namespace zalvern::game;

// Times text boxes, font set rebuilding, a HUD step and the radar, with the input data prepared
// before each loop. The text and HUD benchmarks start from these sample fonts, loaded anew on each
// call. Where drawing fills a run vector or draw list, it is cleared at the start of each
// iteration; otherwise output would pile up and later iterations would do different work. ListHost
// turns the HUD's callbacks into draw list commands and counts the attempts, from which the HUD
// benchmark works out how many were refused.
FontSet sampleFonts() { return std::move(FontSet::fromFiles(zalvern::testing::writeSampleFonts()).value()); }

std::string sampleText() {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "{C}The quick {I255128000}brown fox{I255255255} jumps over the lazy dog. ";
  return text;
}

void BM_DrawTextBox(benchmark::State& state) {
  // Benchmark arguments are integers, so the scale comes in hundredths: 225 means 2.25.
  double scale = double(state.range(0)) / 100.0;
  bool measure = state.range(1) != 0;
  FontSet fonts = sampleFonts();
  fonts.setScale(scale);
  ScreenImage image{1440, 1080, std::vector<uint32_t>(1440 * 1080)};
  std::vector<TextRun> runs;
  TextContext ctx;
  ctx.fonts = &fonts;
  ctx.width = 1440;
  ctx.height = 1080;
  ctx.image = &image;
  ctx.runs = &runs;
  std::string text = sampleText();
  TextStyle style;
  style.flags = measure ? kTextMeasure : 0;
  TextBox box;
  drawTextBox(box, ctx, 40, 40, 1400, 1040, text, &style);
  runs.clear();
  // Together with the untimed call above, this keeps first-time growth out of the allocation
  // count. clear() keeps the capacity, so up to 4096 runs fit without a new allocation.
  runs.reserve(4096);
  uint64_t const before = allocations.load();
  for (auto _ : state) {
    runs.clear();
    benchmark::DoNotOptimize(drawTextBox(box, ctx, 40, 40, 1400, 1040, text, &style));
  }
  // The divisor is the length of the text in bytes, markup in braces included: 12 sentences of 72
  // bytes make 864, of which 324 are markup. The two flags turn the count into time per byte.
  state.counters["per_glyph"] = benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
  state.counters["allocations_per_call"] =
      benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_DrawTextBox)->ArgNames({"scale_x100", "measure"})->Args({100, 0})->Args({225, 0})->Args({100, 1})->Args({225, 1});

void BM_FontSetRebuild(benchmark::State& state) {
  FontSet fonts = sampleFonts();
  if (state.range(0) != 0) {
    std::vector<zalvern::testing::TtfGlyphFixture> glyphs;
    // Covers the 94 printable ASCII characters after the space. Widths vary from 400 to 800 with
    // the code: 0x21 is 33, 33 % 5 is 3, so its square is 700 wide.
    for (int c = 0x21; c <= 0x7E; ++c) {
      int16_t w = int16_t(400 + (c % 5) * 100);
      glyphs.push_back({uint16_t(c), {zalvern::testing::ttfSquare(0, 0, w, 1000), zalvern::testing::ttfTriangle(100, 100, 300, 500)}});
    }
    auto rune = VectorFont::create(zalvern::testing::writeTtf(glyphs));
    fonts.setVectorFont('I', rune);
    fonts.setVectorFont('S', rune);
    fonts.setVectorRuneFont(true);
  }
  // Set outside the loop, so the timed part is rebuild() alone, at an unchanged scale.
  fonts.setScale(2.25);
  for (auto _ : state) fonts.rebuild();
  state.SetLabel(state.range(0) != 0 ? "with the rune font" : "bitmap fonts");
}
BENCHMARK(BM_FontSetRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Draws the HUD into a list as the session's host does, counting the
// commands it tries to add.
struct ListHost : Hud::Host {
  HudViewport viewport() override { return view; }
  int timeMs() override { return time; }
  int characterStat(int, int stat) override { return 40 + stat * 7; }
  bool hasPlayer() override { return true; }
  void drawGauge(HudGaugeDraw const& g) override {
    view.drawGaugeFrame(g, resources, list);
    // This and the other fixed amounts below must match the number of commands the drawing call
    // tries to add. BM_HudStep subtracts the list's size from the sum, and since both are
    // unsigned, an amount that is too small could wrap to a huge refused count.
    attempts += 6;
  }
  void drawLevelBar(HudLevelBarDraw const& b) override {
    view.drawLevelBar(b, resources, list);
    attempts += 7;
  }
  void drawStatsPanel(HudStatsPanelDraw const& p) override {
    view.drawStatsPanel(p, resources, list, ctx);
    attempts += 15;
  }
  void drawParticle(HudParticle const& p) override {
    p.draw(list);
    attempts += 1;
  }

  HudViewport view;
  HudResources resources;
  TextContext ctx;
  zalvern::render::Ui2dList list;
  int time = 1000;
  uint64_t attempts = 0;
};

void BM_HudStep(benchmark::State& state) {
  FontSet fonts = sampleFonts();
  ListHost host;
  host.resources.width = 64;
  host.resources.height = 64;
  host.resources.leftGaugeLoaded = host.resources.rightGaugeLoaded = host.resources.levelBarLoaded = 1;
  host.resources.statNames = {"FORCE", "RANK", "SPEED", "AIM", "STAMINA", "LUCK"};
  host.resources.rankNames = {"Novice", "Agent", "Expert", "Master", "Legend"};
  host.ctx.fonts = &fonts;
  auto hud = Hud::create(&host);
  uint32_t seed = 1;
  hud->randomOverride = [&](unsigned) {
    // A fixed seed makes the particles repeat from run to run. The result is bits 16 to 30 of the
    // new seed, so 0 to 32767; the first draw gives 1103527590 >> 16 = 16838.
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) & 0x7FFF);
  };
  hud->gaugeTextureWidth = 64;
  hud->initializeGauges();
  uint64_t refused = 0;
  uint64_t steps = 0;
  for (auto _ : state) {
    host.list.clear();
    host.attempts = 0;
    // The clock moves on 33 ms before the HUD is drawn, and panelTime is set to the same value, so
    // the first step sees 1033 in both.
    host.time += 33;
    hud->panelTime = host.time;
    hud->showDuelGauges(1, 2);
    refused += host.attempts - host.list.commands().size();
    ++steps;
  }
  state.counters["refused_per_step"] = benchmark::Counter(double(refused) / double(steps));
}
BENCHMARK(BM_HudStep);

void BM_RadarDraw(benchmark::State& state) {
  std::array<std::string, RadarMap::kScenes> names = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  RadarMap radar(names);
  uint8_t shown = 1;
  // The radar keeps a pointer to this local, so shown has to stay alive while the radar is drawn.
  radar.visible = &shown;
  radar.loaded = true;
  radar.cameraHeight = 472.44f;
  radar.useStandardLayout(1280, 960);
  int const count = 1000;
  for (int i = 0; i < count; ++i) {
    float a = float(i) * 0.05f;
    // The points form a widening spiral of about eight turns: the angle grows by 0.05 radians a
    // point and the radius from 100 to 1099, while the height climbs from 0 to 117 in steps of 3
    // and starts over. Point 0 is (100, 0, -254).
    radar.points.push_back({std::cos(a) * float(100 + i), float(i % 40) * 3.0f, std::sin(a) * float(100 + i) - 354.0f});
  }
  // A segment packs two point indices, the later one in the high 16 bits: points 4 and 5 give
  // 0x00050004. Indices must therefore stay below 65536. Joining neighbours gives 999 segments for
  // 1000 points.
  for (int i = 0; i + 1 < count; ++i) radar.segments.push_back(uint32_t(i + 1) << 16 | uint32_t(i));
  RadarView view{0, 0, 0, 30.0f, 640, 640, 1280, 960};
  std::array<RadarEntry, RadarMap::kEntries> entries{};
  zalvern::render::Ui2dList list;
  for (auto _ : state) {
    list.clear();
    radar.draw(view, entries, list);
  }
  state.counters["per_segment"] = benchmark::Counter(double(radar.segments.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_RadarDraw);

}  // namespace
