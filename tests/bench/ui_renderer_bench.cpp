// UiRenderer::prepare on a full 2D draw list (every kind at its limit, the
// rest lines, a noise rectangle and a shift effect), textures handed out by
// a stand-in uploader: the microseconds of one frame's vertex and batch build.
#include <benchmark/benchmark.h>

#include <memory>

#include "render/noise_effect.h"
#include "render/shift_effect.h"
#include "render/ui_renderer.h"

namespace {

using namespace zalvern::render;

// Times UiRenderer::prepare on a list that is built once and passed unchanged to each iteration.
// fillList adds the shapes, bitmaps, noise and lines, the benchmark attaches a shift effect, and
// the bitmap source returns one shared image for any number. No GPU is needed, because the
// uploader returns made-up handles 16, 32, 48 and so on: distinct and not null, but they must not
// be dereferenced.
class FakeUploader : public UiRenderer::Uploader {
 public:
  SDL_GPUTexture* uploadTexture(zalvern::formats::Bitmap const&) override {
    return reinterpret_cast<SDL_GPUTexture*>(++next * 16);
  }
  uintptr_t next = 0;
};

Ui2dPoint point(int32_t x, int32_t y, uint32_t colour) { return Ui2dPoint{x, y, colour}; }

void fillList(Ui2dList& list, std::shared_ptr<NoiseEffect const> const& noise) {
  for (int i = 0; i < 100; ++i) {
    // The remainders scatter the quads but keep them inside 640 x 480: the right edge is at most
    // 599 + 30 and the bottom edge at most 439 + 20.
    int32_t const x = (i * 37) % 600;
    int32_t const y = (i * 53) % 440;
    list.addQuad({{point(x, y, 0xFF8080FF), point(x + 30, y, 0xFF8080FF), point(x + 30, y + 20, 0xFF80FF80),
                   point(x, y + 20, 0xFF80FF80)},
                  i % 4 == 0 ? kUi2dInverseAlpha : kUi2dGouraud},
                 8);
  }
  for (int i = 0; i < 200; ++i) {
    int32_t const x = (i * 17) % 620;
    list.addTriangle({{point(x, 10, 0xFFFFFFFF), point(x + 10, 10, 0xFFFFFFFF), point(x, 20, 0xFFFFFFFF)}, 0},
                     i % 16);
  }
  for (int i = 0; i < 220; ++i) {
    int32_t const x = (i * 29) % 600;
    list.addBitmap({0, 0, 16, 16}, {x, 300, x + 16, 316}, static_cast<uint64_t>(i % 8), 5);
  }
  list.addNoise({100, 100, 200, 100}, 9);
  // Ends when addLine returns false; the loop has no other exit.
  while (list.addLine({{point(0, 0, 0xFF00FF00), point(639, 479, 0xFF00FF00)}, 0}, 12)) {
  }
  list.refreshNoise([&](Ui2dRect const&) { return noise; });
}

void BM_UiRendererPrepare(benchmark::State& state) {
  auto image = std::make_shared<zalvern::formats::Bitmap>();
  image->width = 16;
  image->height = 16;
  image->pixels.assign(256, 0xFFFFFFFF);
  auto noise = std::make_shared<NoiseEffect>();
  noise->stride = 640;
  for (int32_t row = 100; row < 200; ++row) {
    for (int32_t column = 100; column < 300; column += 2) {
      // Indices count pixels in rows of 640. The pair at row 100, column 100 has targets 64100 and
      // 64101; the first takes its source 3 pixels to the left, 64097, and the second has -1
      // there. The loops cover the rectangle that fillList passes to addNoise.
      noise->moves.push_back({row * 640 + column, row * 640 + column - 3, 0, 0});
      noise->moves.push_back({row * 640 + column + 1, -1, 0x8410, 0x0841});
    }
  }
  auto shift = std::make_shared<ShiftEffect>();
  shift->width = 640;
  for (int32_t pixel = 0; pixel < 640 * 480; pixel += 97) {
    // The row must be added before its two bands, because the current band count is the index of
    // its first one: pixel 97 gets first band 2.
    shift->rows.push_back({pixel, static_cast<int32_t>(shift->bands.size()), 2});
    shift->bands.push_back({static_cast<uint32_t>(pixel), 1, 0xFFFE});
    // Pixel 0 has no left neighbour, and 0 - 1 would become a huge unsigned number, so it stays at
    // 0.
    shift->bands.push_back({static_cast<uint32_t>(pixel > 0 ? pixel - 1 : 0), -14, 0x0001});
  }

  Ui2dList list;
  fillList(list, noise);
  list.shiftEffect = shift;
  FakeUploader uploader;
  UiRenderer renderer(uploader);
  UiRenderer::Sources sources;
  sources.bitmapImage = [&](int) -> std::shared_ptr<zalvern::formats::Bitmap const> { return image; };
  for (auto _ : state) {
    renderer.prepare(list, 640, 480, sources);
    benchmark::DoNotOptimize(renderer.vertices().data());
  }
  state.counters["vertices"] = static_cast<double>(renderer.vertices().size());
  state.counters["batches"] = static_cast<double>(renderer.batches().size());
}
BENCHMARK(BM_UiRendererPrepare)->Unit(benchmark::kMicrosecond);

}  // namespace
