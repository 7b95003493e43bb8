/*
 * Stores draw commands in the order they are added and threads a second order, ascending by layer,
 * through their `next` indices, starting at `head_`. The adders hand their payload to `add`, which
 * enforces the limits, stamps the current `horizontalMode` on the command and calls `link`. `clip`
 * later rewrites the stored geometry in place and marks what falls outside as hidden, so it
 * belongs after the last command is added and before the list is read for drawing. `clear` resets
 * the chain, mode and counters together, because the indices in the chain mean nothing without
 * `commands_`.
 */
#include "render/ui2d_list.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace zalvern::render {

namespace {

bool validLayer(int layer) { return layer >= 0 && layer < Ui2dList::kLayers; }

// A value between a and b at t, rounded to the nearest integer (halves away
// from zero).
int32_t interpolate(int32_t a, int32_t b, double t) {
  // The difference is taken in double, so far-apart coordinates cannot overflow an int32_t.
  return static_cast<int32_t>(std::lround(a + (static_cast<double>(b) - a) * t));
}

// Each of the four bytes, alpha included, is blended on its own so that no channel carries into
// its neighbour: 0x00 and 0xFF at t = 0.5 give 127.5, rounded to 128.
uint32_t interpolateColour(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int32_t const ca = static_cast<int32_t>((a >> shift) & 0xFF);
    int32_t const cb = static_cast<int32_t>((b >> shift) & 0xFF);
    out |= static_cast<uint32_t>(std::clamp(interpolate(ca, cb, t), 0, 255)) << shift;
  }
  return out;
}

// Moves the line's ends that lie outside 0..width onto the band's edges;
// false when the whole line lies on one side.
bool clipLine(Ui2dLine& line, int32_t width) {
  // Both ends are copied first, because a line that crosses the whole band has both ends moved and
  // each cut must be computed from the original slope.
  Ui2dPoint const a = line.points[0];
  Ui2dPoint const b = line.points[1];
  if ((a.x < 0 && b.x < 0) || (a.x > width && b.x > width)) return false;
  auto moveOnto = [](Ui2dPoint& moved, Ui2dPoint const& self, Ui2dPoint const& other, int32_t edge) {
    // The divisor is not zero: the early return has removed lines with both ends beyond the same
    // edge. A line from x = -10 to x = 30 cut at 0 gives t = 10 / 40 = 0.25, so y and colour move
    // a quarter of the way.
    double const t = static_cast<double>(edge - self.x) / (static_cast<double>(other.x) - self.x);
    moved.x = edge;
    moved.y = interpolate(self.y, other.y, t);
    moved.colour = interpolateColour(self.colour, other.colour, t);
  };
  for (int end = 0; end < 2; ++end) {
    Ui2dPoint const& self = end == 0 ? a : b;
    Ui2dPoint const& other = end == 0 ? b : a;
    if (self.x < 0) moveOnto(line.points[end], self, other, 0);
    else if (self.x > width) moveOnto(line.points[end], self, other, width);
  }
  return true;
}

// Cuts an image's destination to 0..width, moving the source with it; false
// when nothing is left.
bool clipImage(Ui2dBox& source, Ui2dBox& destination, int32_t width) {
  if (destination.x1 <= 0 || destination.x0 >= width) return false;
  Ui2dBox const src = source;
  Ui2dBox const dst = destination;
  // The spans are 64-bit because the products below can exceed 32 bits. A destination of -10..30
  // with source 0..20 loses 10 of its 40 pixels, so source.x0 becomes 20 * 10 / 40 = 5.
  int64_t const sourceSpan = static_cast<int64_t>(src.x1) - src.x0;
  int64_t const span = static_cast<int64_t>(dst.x1) - dst.x0;
  if (dst.x0 < 0) {
    destination.x0 = 0;
    source.x0 = static_cast<int32_t>(src.x0 + sourceSpan * (-static_cast<int64_t>(dst.x0)) / span);
  }
  if (dst.x1 > width) {
    destination.x1 = width;
    source.x1 = static_cast<int32_t>(src.x1 - sourceSpan * (static_cast<int64_t>(dst.x1) - width) / span);
  }
  return source.x0 < source.x1;
}

// Places the points of a line, triangle or quad; false when it is hidden.
template <std::size_t N>
bool adjustShape(std::array<Ui2dPoint, N>& points, uint32_t flags, uint8_t mode, int32_t offset, int32_t width,
                 int32_t shift) {
  // Only layout commands are clipped; the other modes are just moved, by 0 for screen coordinates.
  if (mode != Ui2dList::kModeLayout43) {
    for (auto& p : points) p.x += shift;
    return true;
  }
  int32_t lo = points[0].x;
  int32_t hi = points[0].x;
  for (auto const& p : points) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
  }
  if (N > 2 && lo <= 0 && hi >= width) {
    // A full-width shape is stretched over the whole screen.
    for (auto& p : points) {
      // Points at or left of 0 stay, inner points move by one offset and points at or beyond the
      // right edge by two. With width 640 and offset 107, x = 0, 320 and 640 become 0, 427 and
      // 854.
      if (p.x > 0) p.x += p.x < width ? offset : 2 * offset;
    }
    return true;
  }
  if (hi < 1 || lo >= width) return false;
  // A shape counts as box-like when its points use no more than two x values. Only such a shape
  // can be clamped without changing the slope of a slanted edge; others keep their overhang.
  bool const boxLike = std::all_of(points.begin(), points.end(), [&](Ui2dPoint const& p) {
    return p.x == lo || p.x == hi;
  });
  bool const clamp = N == 2 || (flags & kUi2dNoClamp) == 0;
  for (auto& p : points) {
    if (boxLike && clamp) p.x = std::clamp(p.x, 0, width);
    p.x += shift;
  }
  return true;
}

}  // namespace

// The array's own initialiser would leave zeros, and 0 is a valid command index; -1 means that the
// layer has no recorded command.
Ui2dList::Ui2dList() { layerFirst_.fill(-1); }

void Ui2dList::clear() {
  commands_.clear();
  underlay.clear();
  shiftEffect.reset();
  head_ = -1;
  layerFirst_.fill(-1);
  horizontalMode = kModeLayout43;
  counters_ = {};
}

// A refused command changes nothing: the counter goes up only after the command is stored and
// linked.
bool Ui2dList::add(Ui2dPayload payload, int layer, uint64_t& counter, uint64_t limit) {
  if (!validLayer(layer) || commands_.size() >= kMaxCommands || counter >= limit) return false;
  Ui2dCommand command;
  command.layer = layer;
  command.payload = std::move(payload);
  command.horizontalMode = horizontalMode;
  commands_.push_back(std::move(command));
  link(static_cast<int32_t>(commands_.size() - 1));
  ++counter;
  return true;
}

// Inserts the command into the chain by index, since pointers would not survive growth of the
// vector. Four commands 0, 1, 2, 3 on one layer end up as 1, 3, 2, 0: command 0 is the unrecorded
// head, 1 is placed before it and becomes the layer's first, and later ones go directly behind 1.
void Ui2dList::link(int32_t index) {
  Ui2dCommand& added = commands_[static_cast<std::size_t>(index)];
  int const layer = added.layer;
  if (head_ < 0) {
    // The list's very first command is not recorded for its layer.
    head_ = index;
    return;
  }
  int32_t& first = layerFirst_[static_cast<std::size_t>(layer)];
  if (first >= 0) {
    Ui2dCommand& after = commands_[static_cast<std::size_t>(first)];
    added.next = after.next;
    after.next = index;
    return;
  }
  int32_t previous = -1;
  int32_t current = head_;
  while (true) {
    Ui2dCommand& c = commands_[static_cast<std::size_t>(current)];
    // Stops at the first command of the same or a higher layer, or at the chain's last command;
    // the test below tells the two apart and inserts before or appends after it.
    if (c.layer >= layer || c.next < 0) break;
    previous = current;
    current = c.next;
  }
  Ui2dCommand& stop = commands_[static_cast<std::size_t>(current)];
  if (stop.layer >= layer) {
    added.next = current;
    if (previous < 0) head_ = index;
    else commands_[static_cast<std::size_t>(previous)].next = index;
  } else {
    stop.next = index;
  }
  first = index;
}

bool Ui2dList::addLine(Ui2dLine const& line, int layer) { return add(line, layer, counters_.lines, kMaxLines); }

bool Ui2dList::addTriangle(Ui2dTriangle const& triangle, int layer) {
  return add(triangle, layer, counters_.triangles, kMaxTriangles);
}

bool Ui2dList::addQuad(Ui2dQuad const& quad, int layer) { return add(quad, layer, counters_.quads, kMaxQuads); }

bool Ui2dList::addBitmap(Ui2dBox const& source, Ui2dBox const& destination, uint64_t bitmapId, int layer) {
  // An empty source would leave nothing to sample. The destination's height is not tested, only
  // its width.
  if (source.x0 >= source.x1 || source.y0 >= source.y1 || destination.x0 >= destination.x1) return false;
  return add(Ui2dBitmap{source, destination, bitmapId}, layer, counters_.bitmaps, kMaxBitmaps);
}

bool Ui2dList::addScreenImage(Ui2dBox const& source, Ui2dBox const& destination, uint64_t value, int layer) {
  if (source.x0 >= source.x1 || source.y0 >= source.y1 || destination.x0 >= destination.x1) return false;
  return add(Ui2dScreenImage{source, destination, value}, layer, counters_.screenImages, kMaxScreenImages);
}

bool Ui2dList::addThumbnail(Ui2dBox const& destination, uint64_t imageId, int layer) {
  if (destination.x0 >= destination.x1) return false;
  // Shares the bitmap payload but counts against its own limit, so thumbnails do not use up the
  // bitmap allowance.
  return add(Ui2dBitmap{{0, 0, 127, 95}, destination, imageId}, layer, counters_.thumbnails, kMaxThumbnails);
}

bool Ui2dList::addCloudSurface(int32_t width, int32_t height, int layer, int32_t surfaceWidth) {
  Ui2dCloudSurface const cloud{{0, 0, surfaceWidth - 1, 479}, {0, 0, width - 1, height - 1}};
  return add(cloud, layer, counters_.cloudSurfaces, kMaxCloudSurfaces);
}

bool Ui2dList::addNoise(Ui2dRect const& rect, int layer) {
  // Noise is also refused once the bitmap limit is reached, although it does not raise that
  // counter.
  if (counters_.bitmaps >= kMaxBitmaps || rect.width <= 0) return false;
  return add(Ui2dNoise{rect, nullptr}, layer, counters_.noiseRects, kMaxNoise);
}

bool Ui2dList::addUiScene(Ui2dUiScene const& scene, int layer) {
  if (scene.scene == nullptr && scene.sceneId == 0) return false;
  return add(scene, layer, counters_.sceneLayers, kMaxSceneLayers);
}

bool Ui2dList::addWorldLayer(int layer) {
  // World layers and UI scenes share one counter, so the limit of 16 holds for both together.
  return add(Ui2dWorldLayer{}, layer, counters_.sceneLayers, kMaxSceneLayers);
}

// Returns the commands in the order they were added, hidden ones included. The pointers lead into
// `commands_` and are invalid once a command is added or the list is cleared.
std::vector<Ui2dCommand const*> Ui2dList::allCommands() const {
  std::vector<Ui2dCommand const*> out;
  out.reserve(commands_.size());
  for (auto const& command : commands_) out.push_back(&command);
  return out;
}

std::vector<Ui2dCommand const*> Ui2dList::visibleInOrder() const {
  std::vector<Ui2dCommand const*> out;
  out.reserve(commands_.size());
  // Bounded by the command count, so a damaged chain cannot loop.
  int32_t current = head_;
  for (std::size_t steps = 0; current >= 0 && steps < commands_.size(); ++steps) {
    Ui2dCommand const& c = commands_[static_cast<std::size_t>(current)];
    if (!c.hidden) out.push_back(&c);
    current = c.next;
  }
  return out;
}

std::vector<Ui2dRect> Ui2dList::noiseRects() const {
  std::vector<Ui2dRect> out;
  noiseRects(out);
  return out;
}

void Ui2dList::noiseRects(std::vector<Ui2dRect>& out) const {
  out.clear();
  // In drawing order, as visibleInOrder walks it.
  int32_t current = head_;
  for (std::size_t steps = 0; current >= 0 && steps < commands_.size(); ++steps) {
    Ui2dCommand const& c = commands_[static_cast<std::size_t>(current)];
    if (auto const* noise = std::get_if<Ui2dNoise>(&c.payload); noise != nullptr && !c.hidden) {
      out.push_back(noise->rect);
    }
    current = c.next;
  }
}

// Unlike `noiseRects`, this does not skip hidden commands: `make` is called once for every noise
// command in the chain, in drawing order.
void Ui2dList::refreshNoise(std::function<std::shared_ptr<NoiseEffect const>(Ui2dRect const&)> const& make) {
  int32_t current = head_;
  for (std::size_t steps = 0; current >= 0 && steps < commands_.size(); ++steps) {
    Ui2dCommand& c = commands_[static_cast<std::size_t>(current)];
    if (auto* noise = std::get_if<Ui2dNoise>(&c.payload)) noise->image = make(noise->rect);
    current = c.next;
  }
}

// Changes the stored coordinates, so a second call would move everything again. Cloud surfaces,
// noise and scenes are moved but not cut.
void Ui2dList::clip(int32_t offset, int32_t width) {
  if (offset == 0) return;
  for (Ui2dCommand& c : commands_) {
    if (c.hidden) continue;
    uint8_t const mode = c.horizontalMode;
    int32_t const shift = mode == kModeScreen ? 0 : mode == kModeRightAligned ? 2 * offset : offset;
    bool const layout = mode == kModeLayout43;
    bool visible = true;
    std::visit(
        [&](auto& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, Ui2dLine>) {
            // The line is cut first, with its y and colour interpolated at the edges; the clamp in
            // `adjustShape` alone would move x and bend the line.
            visible = (!layout || clipLine(p, width)) && adjustShape(p.points, p.flags, mode, offset, width, shift);
          } else if constexpr (std::is_same_v<T, Ui2dTriangle> || std::is_same_v<T, Ui2dQuad>) {
            visible = adjustShape(p.points, p.flags, mode, offset, width, shift);
          } else if constexpr (std::is_same_v<T, Ui2dBitmap> || std::is_same_v<T, Ui2dScreenImage>) {
            visible = !layout || clipImage(p.source, p.destination, width);
            if (visible) {
              p.destination.x0 += shift;
              p.destination.x1 += shift;
            }
          } else if constexpr (std::is_same_v<T, Ui2dCloudSurface>) {
            p.destination.x0 += shift;
            p.destination.x1 += shift;
          } else if constexpr (std::is_same_v<T, Ui2dNoise> || std::is_same_v<T, Ui2dUiScene>) {
            p.rect.x += shift;
          }
        },
        c.payload);
    c.hidden = !visible;
  }
}

}  // namespace zalvern::render
