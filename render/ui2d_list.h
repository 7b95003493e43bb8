#pragma once
// Ui2dList: one frame's 2D drawing in the logical coordinates of the screen
// (640 x 480 unless the game's option block stores another size). Lines,
// triangles, quads, bitmap rectangles, blits from the frame's screen image,
// the cloud surface, noise rectangles, the viewports of 3D UI scenes and the
// markers of the world layers are each placed on one of 16 layers. Drawing
// order runs through the layers in ascending order without sorting: the first
// command of a layer is found with one walk of the chain, later ones are
// linked in right after it. Every kind has a fixed limit; refused commands are
// dropped silently. A horizontal clipping pass fits the 4:3 layout into a
// wider screen.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace zalvern::render {

struct NoiseEffect;  // the television noise image of a noise rectangle
struct ShiftEffect;  // the frame's fade-noise shift

struct Ui2dPoint {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t colour = 0;  // 0xAARRGGBB
};

struct Ui2dRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct Ui2dBox {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
};

// Shape flags of lines, triangles and quads.
inline constexpr uint32_t kUi2dAdditive = 0x1;
inline constexpr uint32_t kUi2dSubtractive = 0x2;
inline constexpr uint32_t kUi2dInverseAlpha = 0x4;
inline constexpr uint32_t kUi2dGouraud = 0x8;
inline constexpr uint32_t kUi2dNoClamp = 0x10;

struct Ui2dLine {
  std::array<Ui2dPoint, 2> points{};
  uint32_t flags = 0;
};

struct Ui2dTriangle {
  std::array<Ui2dPoint, 3> points{};
  uint32_t flags = 0;
};

// p0 to p3 around the quad.
struct Ui2dQuad {
  std::array<Ui2dPoint, 4> points{};
  uint32_t flags = 0;
};

struct Ui2dBitmap {
  Ui2dBox source;  // texels
  Ui2dBox destination;
  uint64_t bitmapId = 0;
};

struct Ui2dScreenImage {
  Ui2dBox source;  // pixels of the frame's screen image
  Ui2dBox destination;
  uint64_t value = 0;
};

struct Ui2dCloudSurface {
  Ui2dBox source;
  Ui2dBox destination;
};

struct Ui2dNoise {
  Ui2dRect rect;
  std::shared_ptr<NoiseEffect const> image;  // empty until the noise is refreshed
};

// A 3D scene of a 2D screen drawn into a viewport. The scene pointer belongs
// to the 2D screens and is opaque here; the renderer finds the scene's node
// tree by its id. A command that names its scene neither way is refused.
struct Ui2dUiScene {
  Ui2dRect rect;
  void const* scene = nullptr;
  int32_t sceneId = 0;
  std::array<float, 3> eye{};
  std::array<float, 3> target{};
  float roll = 0.0f;
  float fov = 0.0f;
  uint32_t flags = 0;  // bit 0: white vertices
};

struct Ui2dWorldLayer {};

// The payload's index is the command kind (0 line .. 8 world layer).
using Ui2dPayload = std::variant<Ui2dLine, Ui2dTriangle, Ui2dQuad, Ui2dBitmap, Ui2dScreenImage, Ui2dCloudSurface,
                                 Ui2dNoise, Ui2dUiScene, Ui2dWorldLayer>;

enum class Ui2dKind : uint8_t {
  Line = 0,
  Triangle = 1,
  Quad = 2,
  Bitmap = 3,
  ScreenImage = 4,
  CloudSurface = 5,
  Noise = 6,
  UiScene = 7,
  WorldLayer = 8,
};

struct Ui2dCommand {
  int32_t layer = 0;
  Ui2dPayload payload;
  uint8_t horizontalMode = 0;
  int32_t next = -1;
  bool hidden = false;

  Ui2dKind kind() const { return static_cast<Ui2dKind>(payload.index()); }
};

class Ui2dList {
 public:
  static constexpr int kLayers = 16;
  static constexpr std::size_t kMaxCommands = 4862;
  static constexpr uint64_t kMaxLines = 4096;
  static constexpr uint64_t kMaxTriangles = 200;
  static constexpr uint64_t kMaxQuads = 100;
  static constexpr uint64_t kMaxBitmaps = 220;
  static constexpr uint64_t kMaxScreenImages = 220;
  static constexpr uint64_t kMaxThumbnails = 10;
  static constexpr uint64_t kMaxCloudSurfaces = 4862;
  static constexpr uint64_t kMaxNoise = 4862;
  static constexpr uint64_t kMaxSceneLayers = 16;

  // How `clip` treats a command, stamped on it when it is added.
  static constexpr uint8_t kModeLayout43 = 0;   // clipped, centred, full-width shapes stretched
  static constexpr uint8_t kModeScreen = 1;     // screen coordinates, never moved
  static constexpr uint8_t kModeRightAligned = 2;  // moved by twice the offset

  struct Counters {
    uint64_t lines = 0;
    uint64_t triangles = 0;
    uint64_t quads = 0;
    uint64_t bitmaps = 0;
    uint64_t screenImages = 0;
    uint64_t thumbnails = 0;
    uint64_t cloudSurfaces = 0;
    uint64_t noiseRects = 0;
    uint64_t sceneLayers = 0;
  };

  Ui2dList();

  void clear();

  bool addLine(Ui2dLine const& line, int layer);
  bool addTriangle(Ui2dTriangle const& triangle, int layer);
  bool addQuad(Ui2dQuad const& quad, int layer);
  bool addBitmap(Ui2dBox const& source, Ui2dBox const& destination, uint64_t bitmapId, int layer);
  bool addScreenImage(Ui2dBox const& source, Ui2dBox const& destination, uint64_t value, int layer);
  // A 128 x 96 save thumbnail drawn as a bitmap.
  bool addThumbnail(Ui2dBox const& destination, uint64_t imageId, int layer);
  bool addCloudSurface(int32_t width, int32_t height, int layer, int32_t surfaceWidth);
  bool addNoise(Ui2dRect const& rect, int layer);
  bool addUiScene(Ui2dUiScene const& scene, int layer);
  bool addWorldLayer(int layer);

  std::vector<Ui2dCommand const*> allCommands() const;
  std::vector<Ui2dCommand const*> visibleInOrder() const;
  std::vector<Ui2dRect> noiseRects() const;
  // The same into `out`, emptied first; its memory is kept.
  void noiseRects(std::vector<Ui2dRect>& out) const;
  void refreshNoise(std::function<std::shared_ptr<NoiseEffect const>(Ui2dRect const&)> const& make);

  // Fits the 4:3 layout of `width` logical pixels into a screen wider by
  // 2 x offset; nothing when offset is 0.
  void clip(int32_t offset, int32_t width);

  std::vector<Ui2dCommand> const& commands() const { return commands_; }
  int32_t head() const { return head_; }
  Counters const& counters() const { return counters_; }

  std::shared_ptr<ShiftEffect const> shiftEffect;
  // Drawn before every layered command, without limits, clipping or moves.
  std::vector<Ui2dPayload> underlay;
  uint8_t horizontalMode = kModeLayout43;

 private:
  bool add(Ui2dPayload payload, int layer, uint64_t& counter, uint64_t limit);
  void link(int32_t index);

  std::vector<Ui2dCommand> commands_;
  int32_t head_ = -1;
  std::array<int32_t, kLayers> layerFirst_{};
  Counters counters_;
};

}  // namespace zalvern::render
