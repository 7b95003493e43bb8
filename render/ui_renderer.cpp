/*
 * Turns a `Ui2dList` into GPU triangles in two stages. `prepare` walks the underlay and the linked
 * commands, appends their corners to the single array `vertices_`, groups them into batches by
 * blend kind and texture, and ends a segment wherever a 3D scene or a noise image comes between
 * them. The draw methods only replay ranges of the vertices that `prepare` uploaded, so they must
 * follow it and run inside a render pass of the caller. `init` has to succeed before anything can
 * be drawn, and `destroy` returns the object to its state before `init`.
 */
#include "render/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>

#include "render/gpu_blend.h"
#include "render/gpu_shaders.h"
#include "render/gpu_upload.h"
#include "render/noise_effect.h"
#include "render/screen_pass.h"
#include "render/shift_effect.h"

namespace zalvern::render {

namespace {

constexpr std::array<float, 4> kUiWhite{1.0f, 1.0f, 1.0f, 1.0f};

// Reorders 0xAARRGGBB to red, green, blue, alpha in 0..1: 0x80FF0000 becomes {1, 0, 0, 0.502}.
std::array<float, 4> colourOf(uint32_t argb) {
  return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
          static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

// The first matching flag wins, so a shape marked both additive and subtractive is drawn additive.
// Without a flag the shape is opaque whatever its alpha.
int blendKindOf(uint32_t flags) {
  if ((flags & kUi2dAdditive) != 0) return UiRenderer::kAdditive;
  if ((flags & kUi2dSubtractive) != 0) return UiRenderer::kSubtractive;
  if ((flags & kUi2dInverseAlpha) != 0) return UiRenderer::kInverseAlpha;
  return UiRenderer::kOpaque;
}

// The six corners of a rectangle in the order every textured rectangle uses.
constexpr std::array<std::array<int, 2>, 6> kRectCorners{{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}};

// Appends two triangles sharing the top-left to bottom-right diagonal. The colour slot is passed
// through untouched, which lets the noise and shift effects carry their own per-rectangle data in
// it.
void appendRect(std::vector<UiRenderer::Vertex>& out, float x0, float y0, float x1, float y1, float u0, float v0,
                float u1, float v1, std::array<float, 4> const& colour) {
  for (auto const& corner : kRectCorners) {
    bool const right = corner[0] != 0;
    bool const bottom = corner[1] != 0;
    out.push_back(UiRenderer::Vertex{right ? x1 : x0, bottom ? y1 : y0, right ? u1 : u0, bottom ? v1 : v0, colour});
  }
}

// Compares owners instead of addresses. The cached weak pointer keeps its control block alive, so
// a new image allocated at the address of a freed one is still seen as different. Two empty
// pointers count as the same.
bool sameImage(std::weak_ptr<formats::Bitmap const> const& cached, std::shared_ptr<formats::Bitmap const> const& now) {
  return !cached.owner_before(now) && !now.owner_before(cached);
}

// The source factor comes first. Subtractive scales the target by one minus the source: a source
// channel of 0.25 over 0.8 leaves 0.6. Inverse alpha turns the usual weights round, so alpha 1
// keeps the target and alpha 0 replaces it.
SDL_GPUColorTargetBlendState blendFor(int kind) {
  switch (kind) {
    case UiRenderer::kAdditive:
      return colourBlend(SDL_GPU_BLENDFACTOR_ONE, SDL_GPU_BLENDFACTOR_ONE);
    case UiRenderer::kSubtractive:
      return colourBlend(SDL_GPU_BLENDFACTOR_ZERO, SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_COLOR);
    case UiRenderer::kInverseAlpha:
      return colourBlend(SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_GPU_BLENDFACTOR_SRC_ALPHA);
    default:
      return colourBlend(SDL_GPU_BLENDFACTOR_ONE, SDL_GPU_BLENDFACTOR_ZERO);
  }
}

}  // namespace

// Returns null without a device or for an empty image; callers treat null as nothing to draw.
SDL_GPUTexture* UiRenderer::DeviceUploader::uploadTexture(formats::Bitmap const& image) {
  if (device == nullptr || image.width <= 0 || image.height <= 0) return nullptr;
  auto const* bytes = reinterpret_cast<uint8_t const*>(image.pixels.data());
  return uploadGpuTexture(device, static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height),
                          std::span<uint8_t const>(bytes, image.pixels.size() * sizeof(uint32_t)));
}

void UiRenderer::DeviceUploader::releaseTexture(SDL_GPUTexture* texture) {
  if (device != nullptr && texture != nullptr) SDL_ReleaseGPUTexture(device, texture);
}

UiRenderer::UiRenderer() : uploader_(&deviceUploader_) {}

// The uploader is kept by pointer and used again by the destructor, so it must outlive the
// renderer.
UiRenderer::UiRenderer(Uploader& uploader) : uploader_(&uploader) {}

UiRenderer::~UiRenderer() { destroy(); }

// Starts from a released state, so it can be called again with another device or colour format.
// Each failure after the device is stored goes through `destroy`, which frees whatever had been
// created by then.
bool UiRenderer::init(SDL_GPUDevice* device, SDL_GPUTextureFormat colourFormat, std::string& error) {
  destroy();
  if (device == nullptr) {
    error = "UI renderer: shaders: no GPU device";
    return false;
  }
  device_ = device;
  deviceUploader_.device = device;
  colourFormat_ = colourFormat;
  // The positions in `shaders_` are fixed: `pipelineFor` picks the fragment shader by index. The
  // counts have to agree with what the draw methods supply, such as the uniform block for ui_vs
  // and the sampler plus uniform block for ui_shift.
  shaders_[0] = GpuShaders::create(device, "ui_vs", SDL_GPU_SHADERSTAGE_VERTEX, {0, 0, 1});
  shaders_[1] = GpuShaders::create(device, "ui_color", SDL_GPU_SHADERSTAGE_FRAGMENT, {});
  shaders_[2] = GpuShaders::create(device, "ui_texture", SDL_GPU_SHADERSTAGE_FRAGMENT, {1, 0, 0});
  shaders_[3] = GpuShaders::create(device, "ui_noise", SDL_GPU_SHADERSTAGE_FRAGMENT, {1, 0, 0});
  shaders_[4] = GpuShaders::create(device, "ui_shift", SDL_GPU_SHADERSTAGE_FRAGMENT, {1, 0, 1});
  if (std::find(shaders_.begin(), shaders_.end(), nullptr) != shaders_.end()) {
    // The SDL error is read before `destroy`, whose own SDL calls could replace it.
    error = std::string("UI renderer: shaders: ") + SDL_GetError();
    destroy();
    return false;
  }
  sampler_ = makeClampedNearestSampler(device);
  if (sampler_ == nullptr) {
    error = std::string("UI renderer: sampler: ") + SDL_GetError();
    destroy();
    return false;
  }
  return true;
}

// Textures go first, while `deviceUploader_` still has its device; with the device cleared it
// would skip the release. They are released outside the device check because a caller's uploader
// can have created textures without any device here. Every handle is reset, so a second call does
// nothing.
void UiRenderer::destroy() {
  releaseTexture(screenTexture_);
  releaseTexture(cloudTexture_);
  for (auto& [id, entry] : bitmapTextures_) releaseTexture(entry.texture);
  bitmapTextures_.clear();
  screenPixels_.clear();
  screenTextureWidth_ = screenTextureHeight_ = 0;
  if (device_ != nullptr) {
    for (auto& byKind : pipelines_) {
      for (SDL_GPUGraphicsPipeline*& pipeline : byKind) {
        if (pipeline != nullptr) SDL_ReleaseGPUGraphicsPipeline(device_, pipeline);
        pipeline = nullptr;
      }
    }
    vertexStream_.release(device_);
    staging_.release();
    if (sampler_ != nullptr) SDL_ReleaseGPUSampler(device_, sampler_);
    for (SDL_GPUShader*& shader : shaders_) {
      if (shader != nullptr) SDL_ReleaseGPUShader(device_, shader);
      shader = nullptr;
    }
  }
  // Old batches may still hold pointers to released textures. The draw methods stop on a null
  // vertex buffer, so these batches are not replayed before the next `prepare`.
  vertexBuffer_ = nullptr;
  sampler_ = nullptr;
  device_ = nullptr;
  deviceUploader_.device = nullptr;
}

void UiRenderer::releaseTexture(SDL_GPUTexture*& texture) {
  if (texture != nullptr) uploader_->releaseTexture(texture);
  texture = nullptr;
}

// Builds a pipeline on first use and keeps it per kind and texture use. After a failed creation
// the slot stays null, so the next call tries again.
SDL_GPUGraphicsPipeline* UiRenderer::pipelineFor(int kind, bool textured) {
  if (kind < 0 || kind >= kPipelineKinds || device_ == nullptr) return nullptr;
  SDL_GPUGraphicsPipeline*& cached = pipelines_[static_cast<std::size_t>(kind)][textured ? 1 : 0];
  if (cached != nullptr) return cached;
  SDL_GPUShader* fragment = kind == kNoisePipeline   ? shaders_[3]
                            : kind == kShiftPipeline ? shaders_[4]
                            : textured               ? shaders_[2]
                                                     : shaders_[1];
  SDL_GPUVertexBufferDescription buffer{};
  buffer.slot = 0;
  buffer.pitch = sizeof(Vertex);
  buffer.input_rate = SDL_GPU_VERTEXINPUTRATE_VERTEX;
  std::array<SDL_GPUVertexAttribute, 3> attributes{};
  attributes[0] = {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, offsetof(Vertex, x)};
  attributes[1] = {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, offsetof(Vertex, u)};
  attributes[2] = {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, offsetof(Vertex, colour)};
  SDL_GPUColorTargetDescription target{};
  target.format = colourFormat_;
  // The two effect kinds keep the zeroed blend state, which means blending is off and their output
  // replaces the target.
  if (kind < kNoisePipeline) target.blend_state = blendFor(kind);
  SDL_GPUGraphicsPipelineCreateInfo info{};
  info.vertex_shader = shaders_[0];
  info.fragment_shader = fragment;
  info.vertex_input_state.vertex_buffer_descriptions = &buffer;
  info.vertex_input_state.num_vertex_buffers = 1;
  info.vertex_input_state.vertex_attributes = attributes.data();
  info.vertex_input_state.num_vertex_attributes = static_cast<uint32_t>(attributes.size());
  info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
  info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
  // Shapes may list their points in either direction, so culling by winding would make some of
  // them vanish.
  info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
  info.multisample_state.sample_count = SDL_GPU_SAMPLECOUNT_1;
  info.target_info.color_target_descriptions = &target;
  info.target_info.num_color_targets = 1;
  info.target_info.has_depth_stencil_target = false;
  cached = SDL_CreateGPUGraphicsPipeline(device_, &info);
  return cached;
}

SDL_GPUTexture* UiRenderer::textureForBitmap(int id, Sources const& sources) {
  return bitmapFor(id, sources).texture;
}

// Looks the image up on every call and uploads only when it has changed. The returned shared
// pointer keeps the image alive while the caller reads its size; the cache itself holds only a
// weak one.
UiRenderer::BitmapUse UiRenderer::bitmapFor(int id, Sources const& sources) {
  std::shared_ptr<formats::Bitmap const> image = sources.bitmapImage ? sources.bitmapImage(id) : nullptr;
  BitmapTexture& entry = bitmapTextures_[id];
  // A texture stays while its image object lives; a missing image stays
  // missing until the id gets one.
  if (!sameImage(entry.image, image) || (!entry.hadImage && image != nullptr)) {
    // Batches store the raw texture pointer, so an id has to keep the same image for the length of
    // one `prepare`.
    releaseTexture(entry.texture);
    entry.texture = image != nullptr ? uploader_->uploadTexture(*image) : nullptr;
    entry.image = image;
    // Recorded even when the upload returned null, so a failed upload is not repeated while the
    // same image lives.
    entry.hadImage = image != nullptr;
  }
  return BitmapUse{entry.texture, std::move(image)};
}

// Runs at the start of `prepare`, before any batch can refer to a texture. Entries whose id had no
// image are kept, as they hold no texture.
void UiRenderer::dropReleasedBitmaps() {
  for (auto it = bitmapTextures_.begin(); it != bitmapTextures_.end();) {
    if (it->second.hadImage && it->second.image.expired()) {
      releaseTexture(it->second.texture);
      it = bitmapTextures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Without a usable image the previous texture stays and screen image commands go on drawing it.
void UiRenderer::updateScreenTexture(formats::Bitmap const* image) {
  if (image == nullptr || image->width <= 0 || image->height <= 0) return;
  if (screenTexture_ != nullptr && screenTextureWidth_ == image->width && screenTextureHeight_ == image->height &&
      screenPixels_ == image->pixels) {
    return;
  }
  releaseTexture(screenTexture_);
  screenTexture_ = uploader_->uploadTexture(*image);
  screenTextureWidth_ = image->width;
  screenTextureHeight_ = image->height;
  // The pixels are copied because the comparison above is by content: it notices an image changed
  // in place and skips the upload of an equal one held in another object. A null texture from a
  // failed upload is tried again on the next call.
  screenPixels_.assign(image->pixels.begin(), image->pixels.end());
}

void UiRenderer::prepare(Ui2dList const& list, int32_t width, int32_t height, Sources const& sources) {
  // Both sizes are later used as divisors, so they are kept at 1 or more.
  screenWidth_ = width < 2 ? 1 : width;
  screenHeight_ = height < 2 ? 1 : height;
  vertices_.clear();
  batches_.clear();
  segments_.clear();
  segmentStart_ = 0;
  cloudUploaded_ = false;
  dropReleasedBitmaps();
  updateScreenTexture(sources.screenImage);

  for (Ui2dPayload const& payload : list.underlay) addPayload(payload, sources);
  for (Ui2dCommand const* command : list.visibleInOrder()) addPayload(command->payload, sources);
  // Closes the batches after the last scene or noise. It runs even when there are none, so
  // `segments_` holds at least one entry after `prepare`.
  closeSegment(nullptr, nullptr, 0, 0);

  shiftFirstVertex_ = 0;
  shiftVertexCount_ = 0;
  // `addShift` divides by the width, so a width of 0 must not reach it. The shift comes last and
  // outside all segments; only `drawShift` draws its vertices.
  if (list.shiftEffect != nullptr && list.shiftEffect->width > 0 && !list.shiftEffect->rows.empty()) {
    addShift(*list.shiftEffect);
  }
  uploadVertices();
}

void UiRenderer::addPayload(Ui2dPayload const& payload, Sources const& sources) {
  static constexpr std::array<int, 3> kTriangle{0, 1, 2};
  // Two triangles that share the diagonal from p0 to p2, which covers the quad when its points run
  // around it.
  static constexpr std::array<int, 6> kQuad{0, 1, 2, 0, 3, 2};
  if (auto const* line = std::get_if<Ui2dLine>(&payload)) {
    addLine(*line);
  } else if (auto const* triangle = std::get_if<Ui2dTriangle>(&payload)) {
    addShape(triangle->points, kTriangle, triangle->flags);
  } else if (auto const* quad = std::get_if<Ui2dQuad>(&payload)) {
    addShape(quad->points, kQuad, quad->flags);
  } else if (auto const* bitmap = std::get_if<Ui2dBitmap>(&payload)) {
    BitmapUse const use = bitmapFor(static_cast<int>(bitmap->bitmapId), sources);
    if (use.texture != nullptr && use.image != nullptr) {
      addTexturedRect(bitmap->source, bitmap->destination, use.texture, use.image->width, use.image->height);
    }
  } else if (auto const* screen = std::get_if<Ui2dScreenImage>(&payload)) {
    if (screenTexture_ != nullptr) {
      addTexturedRect(screen->source, screen->destination, screenTexture_, screenTextureWidth_, screenTextureHeight_);
    }
  } else if (auto const* cloud = std::get_if<Ui2dCloudSurface>(&payload)) {
    if (sources.cloudImage == nullptr) return;
    // Once per frame: a second cloud command draws with the same texture.
    if (!cloudUploaded_) {
      releaseTexture(cloudTexture_);
      cloudTexture_ = uploader_->uploadTexture(*sources.cloudImage);
      cloudWidth_ = sources.cloudImage->width;
      cloudHeight_ = sources.cloudImage->height;
      cloudUploaded_ = true;
    }
    if (cloudTexture_ != nullptr) {
      // The cloud surface's boxes name their last texel and pixel: the
      // rectangle reaches past them, to the frame's edges.
      auto const edges = [](Ui2dBox box) { return Ui2dBox{box.x0, box.y0, box.x1 + 1, box.y1 + 1}; };
      addTexturedRect(edges(cloud->source), edges(cloud->destination), cloudTexture_, cloudWidth_, cloudHeight_);
    }
  } else if (auto const* noise = std::get_if<Ui2dNoise>(&payload)) {
    if (noise->image == nullptr) return;
    auto const first = static_cast<uint32_t>(vertices_.size());
    addNoise(*noise->image);
    // The noise vertices sit in the common array but belong to no batch; the segment remembers
    // their range for `drawNoise`.
    closeSegment(nullptr, noise, first, static_cast<uint32_t>(vertices_.size()) - first);
  } else if (auto const* scene = std::get_if<Ui2dUiScene>(&payload)) {
    // Ends the segment so that the batches before and after the scene stay apart. A world layer
    // matches no branch and adds nothing.
    closeSegment(scene, nullptr, 0, 0);
  }
}

// Records the batches added since the last close, together with the scene or noise that followed
// them in the list. A quad, a scene and another quad give the batch ranges 0..1 with the scene and
// 1..2 without one.
void UiRenderer::closeSegment(Ui2dUiScene const* scene, Ui2dNoise const* noise, uint32_t noiseFirst,
                              uint32_t noiseCount) {
  segments_.push_back(Segment{segmentStart_, batches_.size(), scene, noise, noiseFirst, noiseCount});
  segmentStart_ = batches_.size();
}

// Extends the last batch when kind and texture match and the vertices follow on directly: a batch
// starting at 0 with 6 vertices takes in a quad starting at 6 and grows to 12. The size test keeps
// it from reaching back into a closed segment, which would draw the new vertices before the scene
// or noise between them.
void UiRenderer::joinBatch(int kind, SDL_GPUTexture* texture, std::size_t first) {
  auto const count = static_cast<uint32_t>(vertices_.size() - first);
  if (count == 0) return;
  if (batches_.size() > segmentStart_) {
    Batch& last = batches_.back();
    if (last.kind == kind && last.texture == texture && last.firstVertex + last.vertexCount == first) {
      last.vertexCount += count;
      return;
    }
  }
  batches_.push_back(Batch{kind, texture, static_cast<uint32_t>(first), count});
}

void UiRenderer::addShape(std::span<Ui2dPoint const> points, std::span<int const> order, uint32_t flags) {
  std::size_t const first = vertices_.size();
  bool const gouraud = (flags & kUi2dGouraud) != 0;
  // A shape without the Gouraud flag takes the colour of its first point for all corners, so
  // `points` must not be empty.
  std::array<float, 4> const flat = colourOf(points[0].colour);
  for (int index : order) {
    Ui2dPoint const& p = points[static_cast<std::size_t>(index)];
    vertices_.push_back(Vertex{static_cast<float>(p.x), static_cast<float>(p.y), 0.0f, 0.0f,
                               gouraud ? colourOf(p.colour) : flat});
  }
  joinBatch(blendKindOf(flags), nullptr, first);
}

// Draws the line as a rectangle one logical pixel wide, offset half a pixel to each side along the
// normal. From (0, 0) to (10, 0) the direction is (1, 0), so the corners lie at y = 0.5 and y =
// -0.5.
void UiRenderer::addLine(Ui2dLine const& line) {
  std::size_t const first = vertices_.size();
  Ui2dPoint const& a = line.points[0];
  Ui2dPoint const& b = line.points[1];
  float dx = static_cast<float>(b.x - a.x);
  float dy = static_cast<float>(b.y - a.y);
  float const length = std::sqrt(dx * dx + dy * dy);
  // A line of length 0 keeps the direction (0, 0) and becomes a rectangle without area; dividing
  // would give NaN corners.
  if (length > 0.0f) {
    dx /= length;
    dy /= length;
  }
  float const hx = -dy * 0.5f;
  float const hy = dx * 0.5f;
  bool const gouraud = (line.flags & kUi2dGouraud) != 0;
  std::array<float, 4> const ca = colourOf(a.colour);
  std::array<float, 4> const cb = gouraud ? colourOf(b.colour) : ca;
  auto const ax = static_cast<float>(a.x);
  auto const ay = static_cast<float>(a.y);
  auto const bx = static_cast<float>(b.x);
  auto const by = static_cast<float>(b.y);
  vertices_.push_back(Vertex{ax + hx, ay + hy, 0.0f, 0.0f, ca});
  vertices_.push_back(Vertex{bx + hx, by + hy, 0.0f, 0.0f, cb});
  vertices_.push_back(Vertex{bx - hx, by - hy, 0.0f, 0.0f, cb});
  vertices_.push_back(Vertex{ax + hx, ay + hy, 0.0f, 0.0f, ca});
  vertices_.push_back(Vertex{bx - hx, by - hy, 0.0f, 0.0f, cb});
  vertices_.push_back(Vertex{ax - hx, ay - hy, 0.0f, 0.0f, ca});
  joinBatch(blendKindOf(line.flags), nullptr, first);
}

void UiRenderer::addTexturedRect(Ui2dBox const& source, Ui2dBox const& destination, SDL_GPUTexture* texture,
                                 int32_t textureWidth, int32_t textureHeight) {
  if (textureWidth <= 0 || textureHeight <= 0) return;
  std::size_t const first = vertices_.size();
  // Texture coordinates are the source box divided by the texture size, so x1 and y1 mark the end
  // of the area, not its last texel: 0..64 of a 128-texel texture gives u from 0 to 0.5.
  auto const w = static_cast<float>(textureWidth);
  auto const h = static_cast<float>(textureHeight);
  appendRect(vertices_, static_cast<float>(destination.x0), static_cast<float>(destination.y0),
             static_cast<float>(destination.x1), static_cast<float>(destination.y1),
             static_cast<float>(source.x0) / w, static_cast<float>(source.y0) / h, static_cast<float>(source.x1) / w,
             static_cast<float>(source.y1) / h, kUiWhite);
  joinBatch(kOpaque, texture, first);
}

// Each move sets one destination pixel, either to a solid colour (negative source) or from another
// pixel. Neighbouring moves that agree are joined into one rectangle a pixel high, which keeps the
// vertex count down.
void UiRenderer::addNoise(NoiseEffect const& effect) {
  int64_t const stride = std::max<int32_t>(1, effect.stride);
  auto const sw = static_cast<float>(screenWidth_);
  auto const sh = static_cast<float>(screenHeight_);
  auto const& moves = effect.moves;
  std::size_t i = 0;
  while (i < moves.size()) {
    NoiseEffect::Move const& head = moves[i];
    int64_t const row = head.destination / stride;
    int64_t const column = head.destination % stride;
    bool const solid = head.source < 0;
    int64_t const sourceRow = solid ? 0 : head.source / stride;
    int64_t const offset = static_cast<int64_t>(head.source) - head.destination;
    std::size_t run = 1;
    while (i + run < moves.size()) {
      NoiseEffect::Move const& next = moves[i + run];
      int64_t const pixel = static_cast<int64_t>(head.destination) + static_cast<int64_t>(run);
      // A run must not wrap to the next row, as a rectangle cannot. With stride 640, destinations
      // 1278, 1279 and 1280 give a run of 2 in row 1, and 1280 starts a new one in row 2.
      if (next.destination != pixel || pixel / stride != row || (next.source < 0) != solid) break;
      if (solid) {
        // Solid moves join only when their combined colour is equal. Copies need the same distance
        // to their source, a source within one row and the same band, because the rectangle has
        // one strip of texture coordinates and one set of masks.
        if ((next.colour | next.band) != (head.colour | head.band)) break;
      } else if (static_cast<int64_t>(next.source) - next.destination != offset || next.source / stride != sourceRow ||
                 next.band != head.band) {
        break;
      }
      ++run;
    }
    auto const x0 = static_cast<float>(column);
    auto const y0 = static_cast<float>(row);
    auto const x1 = static_cast<float>(column + static_cast<int64_t>(run));
    if (solid) {
      uint32_t const rgba = rgb565ToRgba(static_cast<uint16_t>(head.colour | head.band));
      // The converted colour has red in its lowest byte. The fourth component is 0 for solid runs
      // and 1 for copies, which tells the two kinds apart in the vertex data.
      std::array<float, 4> const colour{static_cast<float>(rgba & 0xFF) / 255.0f,
                                        static_cast<float>((rgba >> 8) & 0xFF) / 255.0f,
                                        static_cast<float>((rgba >> 16) & 0xFF) / 255.0f, 0.0f};
      appendRect(vertices_, x0, y0, x1, y0 + 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, colour);
    } else {
      auto const sourceColumn = static_cast<float>(head.source % stride);
      auto const sourceLine = static_cast<float>(sourceRow);
      // Splits the band into its 5, 6 and 5 bit fields as whole numbers, not as 0..1 values:
      // 0xF800 becomes 31, 0, 0.
      std::array<float, 4> const masks{static_cast<float>(head.band >> 11), static_cast<float>((head.band >> 5) & 63),
                                       static_cast<float>(head.band & 31), 1.0f};
      // The source position is divided by the logical screen size, so it addresses the same spot
      // in a frame texture of any resolution.
      appendRect(vertices_, x0, y0, x1, y0 + 1.0f, sourceColumn / sw, sourceLine / sh,
                 (sourceColumn + static_cast<float>(run)) / sw, (sourceLine + 1.0f) / sh, masks);
    }
    i += run;
  }
}

// Emits one rectangle per affected pixel, with up to four bands packed into its colour slot.
// Unused slots stay 0.
void UiRenderer::addShift(ShiftEffect const& effect) {
  shiftFirstVertex_ = static_cast<uint32_t>(vertices_.size());
  int64_t const width = effect.width;
  for (ShiftEffect::Row const& row : effect.rows) {
    int64_t const pixel = row.pixel;
    int64_t const column = pixel % width;
    int64_t const line = pixel / width;
    std::array<float, 4> codes{};
    std::size_t used = 0;
    for (int32_t k = 0; k < row.bandCount && used < codes.size(); ++k) {
      auto const at = static_cast<std::size_t>(row.firstBand) + static_cast<std::size_t>(k);
      // Ends the row's bands when the range leaves the array. The index is computed as unsigned,
      // so a negative `firstBand` has to be tested separately.
      if (row.firstBand < 0 || at >= effect.bands.size()) break;
      ShiftEffect::Band const& band = effect.bands[at];
      uint32_t shift = 0;
      if (static_cast<int64_t>(band.source) == pixel) {
        shift = static_cast<uint32_t>(band.age + 32);
      } else if (column > 0 && static_cast<int64_t>(band.source) == pixel - 1) {
        shift = static_cast<uint32_t>(band.age + 32 + 64);
      } else {
        continue;
      }
      // Mask in the low 16 bits, shift above them: mask 31 with shift 96 gives 31 + 96 * 65536 =
      // 6291487. A float holds whole numbers exactly up to 2^24, which leaves room for a 16-bit
      // mask and shifts below 256.
      codes[used++] = static_cast<float>(band.mask | (shift << 16));
    }
    auto const x0 = static_cast<float>(column);
    auto const y0 = static_cast<float>(line);
    // All four corners get the centre of the pixel as texture coordinate, so the whole rectangle
    // samples one texel even when the target is larger than the logical screen.
    float const u = (x0 + 0.5f) / static_cast<float>(screenWidth_);
    float const v = (y0 + 0.5f) / static_cast<float>(screenHeight_);
    appendRect(vertices_, x0, y0, x0 + 1.0f, y0 + 1.0f, u, v, u, v, codes);
  }
  shiftVertexCount_ = static_cast<uint32_t>(vertices_.size()) - shiftFirstVertex_;
}

void UiRenderer::uploadVertices() {
  // Without a device the vertices, batches and segments are still built; only the upload is left
  // out.
  if (device_ == nullptr || vertices_.empty()) return;
  std::size_t const bytes = vertices_.size() * sizeof(Vertex);
  if (bytes > std::numeric_limits<uint32_t>::max()) return;
  auto const size = static_cast<uint32_t>(bytes);
  // Through the kept transfer buffer, with cycling: a frame still in flight
  // keeps its vertices. On failure nothing is drawn.
  vertexBuffer_ = nullptr;
  if (!vertexStream_.reserve(device_, SDL_GPU_BUFFERUSAGE_VERTEX, size)) return;
  std::span<uint8_t> const staged = staging_.map(device_, size);
  if (staged.empty()) return;
  std::memcpy(staged.data(), vertices_.data(), size);
  GpuStreamUpload::Copy const copy{vertexStream_.get(), 0, size};
  // The buffer is published only after the copy was submitted, and the draw methods test it before
  // doing anything.
  if (staging_.submit({&copy, 1})) vertexBuffer_ = vertexStream_.get();
}

// Tells whether `drawNoise` or `drawShift` has work after `prepare`. Both sample the frame as a
// texture, which a pass cannot do with its own target. Noise without vertices does not count.
bool UiRenderer::hasEffects() const {
  if (shiftVertexCount_ > 0) return true;
  return std::any_of(segments_.begin(), segments_.end(),
                     [](Segment const& s) { return s.noise != nullptr && s.noiseVertexCount > 0; });
}

// Sets up the state shared by all draws. The viewport is in target pixels, while the uniforms
// carry the logical size in which the vertex positions are given. It does not test the vertex
// buffer, so callers do that first.
bool UiRenderer::beginDraw(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, uint32_t targetWidth,
                           uint32_t targetHeight, SDL_GPUGraphicsPipeline* pipeline) {
  if (commands == nullptr || pass == nullptr || pipeline == nullptr) return false;
  SDL_BindGPUGraphicsPipeline(pass, pipeline);
  SDL_GPUViewport const viewport{0.0f, 0.0f, static_cast<float>(targetWidth), static_cast<float>(targetHeight),
                                 0.0f, 1.0f};
  SDL_SetGPUViewport(pass, &viewport);
  VertexUniforms const uniforms{static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)};
  SDL_PushGPUVertexUniformData(commands, 0, &uniforms, sizeof(uniforms));
  SDL_GPUBufferBinding const binding{vertexBuffer_, 0};
  SDL_BindGPUVertexBuffers(pass, 0, &binding, 1);
  return true;
}

// Draws batches `first` up to but not including `end`, which is cut to the number of batches. The
// pipeline is bound again only when it changes; viewport, uniforms and vertex buffer stay as the
// first drawn batch set them.
void UiRenderer::drawBatches(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, uint32_t targetWidth,
                             uint32_t targetHeight, uint64_t first, uint64_t end) {
  uint64_t const stop = std::min<uint64_t>(end, batches_.size());
  if (vertexBuffer_ == nullptr || first >= stop || commands == nullptr || pass == nullptr) return;
  SDL_GPUGraphicsPipeline* bound = nullptr;
  bool prepared = false;
  for (uint64_t i = first; i < stop; ++i) {
    Batch const& batch = batches_[i];
    SDL_GPUGraphicsPipeline* pipeline = pipelineFor(batch.kind, batch.texture != nullptr);
    // A batch whose pipeline cannot be created is left out and the rest are still drawn. The
    // shared state is set up by the first batch that does have a pipeline.
    if (pipeline == nullptr) continue;
    if (!prepared) {
      prepared = beginDraw(commands, pass, targetWidth, targetHeight, pipeline);
      bound = pipeline;
    } else if (pipeline != bound) {
      SDL_BindGPUGraphicsPipeline(pass, pipeline);
      bound = pipeline;
    }
    if (batch.texture != nullptr) {
      SDL_GPUTextureSamplerBinding const sampled{batch.texture, sampler_};
      SDL_BindGPUFragmentSamplers(pass, 0, &sampled, 1);
    }
    SDL_DrawGPUPrimitives(pass, batch.vertexCount, 1, batch.firstVertex, 0);
  }
}

void UiRenderer::drawNoise(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, uint32_t targetWidth,
                           uint32_t targetHeight, SDL_GPUTexture* frame, Segment const& segment) {
  if (vertexBuffer_ == nullptr || frame == nullptr || segment.noiseVertexCount == 0) return;
  // The kind alone selects the noise shader; the flag only selects the cache slot. A null pipeline
  // makes `beginDraw` return false.
  if (!beginDraw(commands, pass, targetWidth, targetHeight, pipelineFor(kNoisePipeline, true))) return;
  SDL_GPUTextureSamplerBinding const sampled{frame, sampler_};
  SDL_BindGPUFragmentSamplers(pass, 0, &sampled, 1);
  SDL_DrawGPUPrimitives(pass, segment.noiseVertexCount, 1, segment.noiseFirstVertex, 0);
}

void UiRenderer::drawShift(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, uint32_t targetWidth,
                           uint32_t targetHeight, SDL_GPUTexture* frame) {
  if (vertexBuffer_ == nullptr || frame == nullptr || shiftVertexCount_ == 0) return;
  if (!beginDraw(commands, pass, targetWidth, targetHeight, pipelineFor(kShiftPipeline, true))) return;
  // The width of one logical pixel in texture coordinates, 1 / 640 for a 640-pixel screen. It uses
  // the same divisor as the coordinates from `addShift`, so one step leads to the neighbouring
  // pixel.
  std::array<float, 2> const texel{1.0f / static_cast<float>(screenWidth_), 0.0f};
  SDL_PushGPUFragmentUniformData(commands, 0, texel.data(), sizeof(texel));
  SDL_GPUTextureSamplerBinding const sampled{frame, sampler_};
  SDL_BindGPUFragmentSamplers(pass, 0, &sampled, 1);
  SDL_DrawGPUPrimitives(pass, shiftVertexCount_, 1, shiftFirstVertex_, 0);
}

}  // namespace zalvern::render
