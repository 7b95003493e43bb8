/*
 * Draws bucketed triangle lists through SDL's GPU interface. `init` makes the shaders and
 * samplers; `upload` then turns a frame's buckets into one light block and one vertex block on the
 * GPU and notes a vertex range per bucket; `draw` walks those ranges inside the caller's render
 * pass. A bucket's key carries its texture page and state bits, from which blending, fog and
 * shader features follow. Pipelines and the specialised fragment shaders are made at first use and
 * kept until `destroy`. A failed upload leaves the buffer pointers null, and `draw` then draws
 * nothing.
 */
#include "render/z3de_renderer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "render/gpu_blend.h"
#include "render/gpu_shaders.h"

namespace zalvern::render {
namespace {

// State bits of a bucket's key. The six bits below them, taken out by `kPageMask`, are the texture
// page, so a key can name pages 0 to 63.
constexpr uint32_t kBitEnvironment = 1u << 6;
constexpr uint32_t kBitNoFog = 1u << 7;
constexpr uint32_t kBitAdditive = 1u << 8;
constexpr uint32_t kBitSubtractive = 1u << 9;
constexpr uint32_t kBitAlphaKey = 1u << 10;
constexpr uint32_t kBitDoubleFog = 1u << 11;
constexpr uint32_t kBitBlend = 1u << 12;
constexpr uint32_t kBitTranslucent = 1u << 13;
constexpr uint32_t kPageMask = 63;

// Each byte value / 255, looked up: the conversion runs for every vertex.
constexpr std::array<float, 256> kByteFractions = [] {
  std::array<float, 256> fractions{};
  for (std::size_t i = 0; i < fractions.size(); ++i) fractions[i] = static_cast<float>(i) / 255.0f;
  return fractions;
}();

float colorByteOf(uint32_t word, int shift) { return kByteFractions[(word >> shift) & 0xFF]; }

SDL_GPUColorTargetBlendState blendState(int kind) {
  switch (kind) {
    case Z3deRenderer::kBlendNone:
      return {};
    case Z3deRenderer::kBlendAlpha:
      return colourBlend(SDL_GPU_BLENDFACTOR_SRC_ALPHA, SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
    case Z3deRenderer::kBlendAdd:
      return colourBlend(SDL_GPU_BLENDFACTOR_ONE, SDL_GPU_BLENDFACTOR_ONE);
    // Subtraction multiplies the target by one minus the source colour: black leaves it as it is,
    // white turns it black.
    default:
      return colourBlend(SDL_GPU_BLENDFACTOR_ZERO, SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_COLOR);
  }
}

SDL_GPUSampler* makeSampler(SDL_GPUDevice* device, SDL_GPUFilter filter) {
  SDL_GPUSamplerCreateInfo info{};
  info.min_filter = filter;
  info.mag_filter = filter;
  info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
  // Repeating lets texture coordinates outside 0 to 1 wrap around. Both level limits at 0 keep
  // sampling on the base level.
  info.address_mode_u = SDL_GPU_SAMPLERADDRESSMODE_REPEAT;
  info.address_mode_v = SDL_GPU_SAMPLERADDRESSMODE_REPEAT;
  info.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_REPEAT;
  info.min_lod = 0.0f;
  info.max_lod = 0.0f;
  return SDL_CreateGPUSampler(device, &info);
}

}  // namespace

// The second value is whether depth is written. The translucent bit is tested first, and such
// buckets never write depth, so what lies behind them can still be drawn later. If both the
// additive and the subtractive bit are set, additive wins.
Z3deRenderer::Blend Z3deRenderer::blendOf(uint32_t flags) {
  if ((flags & kBitTranslucent) != 0) {
    int const kind = (flags & kBitAdditive) != 0      ? kBlendAdd
                     : (flags & kBitSubtractive) != 0 ? kBlendSubtract
                                                      : kBlendAlpha;
    return {kind, false};
  }
  // These buckets write depth although they may blend. Key bits 0x1000 give alpha blending, 0x1080
  // (with the no-fog bit) no blending.
  if ((flags & (kBitDoubleFog | kBitBlend)) != 0) return {(flags & kBitNoFog) != 0 ? kBlendNone : kBlendAlpha, true};
  return {kBlendNone, true};
}

Z3deRenderer::GpuVertex Z3deRenderer::toGpuVertex(DrawVertex const& vertex, uint32_t lightBase,
                                                  FrameParams const& frame) {
  GpuVertex out;
  double const z = vertex.z;
  out.position = {static_cast<float>((double{vertex.x} / frame.viewportWidth * 2.0 - 1.0) * z),
                  static_cast<float>((1.0 - double{vertex.y} / frame.viewportHeight * 2.0) * z), 1.0f, vertex.z};
  out.uv = {vertex.u, vertex.v};
  out.colour = {colorByteOf(vertex.colour, 16), colorByteOf(vertex.colour, 8), colorByteOf(vertex.colour, 0),
                colorByteOf(vertex.colour, 24)};
  out.depth = vertex.z;
  out.uv2 = {vertex.secondU, vertex.secondV};
  // A vertex without lights keeps the defaults of these fields.
  if (vertex.lightCount != 0) {
    out.viewPosition = {vertex.viewX, vertex.viewY, vertex.z};
    out.normal = vertex.normal;
    out.ambient = {colorByteOf(vertex.unlit, 16), colorByteOf(vertex.unlit, 8), colorByteOf(vertex.unlit, 0), 0.0f};
    // `lightFirst` counts within the vertex's own bucket, while the GPU holds the lights of all
    // buckets in one array. With 3 lights in earlier buckets, a bucket's light 1 is entry 4.
    out.light = {static_cast<float>(lightBase + vertex.lightFirst), static_cast<float>(vertex.lightCount)};
  }
  return out;
}

Z3deRenderer::GpuLight Z3deRenderer::toGpuLight(RasterLight const& light) {
  GpuLight out;
  // The fourth components carry the squared ranges, outer with the position and inner with the
  // direction; the plain ranges go into `radii`.
  out.position = {light.position[0], light.position[1], light.position[2], light.outerRangeSquared};
  out.direction = {light.direction[0], light.direction[1], light.direction[2], light.innerRangeSquared};
  // The light colour is stored blue, green, red.
  out.colour = {static_cast<float>(light.colour[2]) / 255.0f, static_cast<float>(light.colour[1]) / 255.0f,
                static_cast<float>(light.colour[0]) / 255.0f, light.intensity};
  out.radii = {light.outerRange, light.innerRange, 0.0f, 0.0f};
  return out;
}

// Fog values come from the frame given to the last `upload`, so a changed frame takes effect only
// with a new upload.
Z3deRenderer::FragmentUniforms Z3deRenderer::uniformsFor(uint32_t flags, bool environment) const {
  Blend const blend = blendOf(flags);
  // The double-fog bit moves both fog distances out to twice their value, so fog from 100 to 400
  // runs from 200 to 800.
  float const scale = (flags & kBitDoubleFog) != 0 ? 2.0f : 1.0f;
  bool const fogOn = (flags & (kBitNoFog | kBitTranslucent)) == 0;
  bool const alphaKey = (flags & kBitAlphaKey) != 0;
  bool const useEnvironment = environment && (flags & kBitEnvironment) != 0;
  FragmentUniforms uniforms;
  // The last component is the sample count: levels 0 to 3 give 1, 2, 4 and 8.
  uniforms.fog = {frame_.fogStart * scale, frame_.fogEnd * scale, fogOn ? 1.0f : 0.0f,
                  static_cast<float>(1u << (multisampleLevel & 3))};
  uniforms.fogColour = {frame_.fogColour[0], frame_.fogColour[1], frame_.fogColour[2],
                        blend.kind == kBlendNone || blend.kind == kBlendAlpha ? 1.0f : 0.0f};
  uniforms.flags = {alphaKey ? 1.0f : 0.0f, alphaKey ? 1.0f : 0.0f, useEnvironment ? 1.0f : 0.0f,
                    frame_.grayscale ? 1.0f : 0.0f};
  return uniforms;
}

bool Z3deRenderer::init(SDL_GPUDevice* device, SDL_GPUTextureFormat colourFormat, SDL_GPUTextureFormat depthFormat,
                        std::string& error) {
  // Must come before `device_` changes, because the objects of an earlier `init` have to be
  // released on the device that made them.
  destroy();
  device_ = device;
  colourFormat_ = colourFormat;
  depthFormat_ = depthFormat;
  if (device_ == nullptr) {
    error = "Z3DE renderer: shaders: no GPU device";
    return false;
  }
  // Entry 0 is the vertex shader, the others are fragment shaders with all features. Their counts
  // match what `draw` binds: two textures with samplers, one storage buffer and one uniform block.
  for (std::size_t i = 0; i < shaders_.size(); ++i) {
    bool const vertex = i == 0;
    GpuShaderCounts const counts = vertex ? GpuShaderCounts{} : GpuShaderCounts{2, 1, 1};
    shaders_[i] = GpuShaders::create(device_, shaderNames[i],
                                     vertex ? SDL_GPU_SHADERSTAGE_VERTEX : SDL_GPU_SHADERSTAGE_FRAGMENT, counts);
    if (shaders_[i] == nullptr) {
      error = std::string("Z3DE renderer: shaders: ") + SDL_GetError();
      // Releases the shaders already made, so a failure leaves no partial set; `pipelineFor` then
      // refuses by the missing vertex shader.
      destroy();
      return false;
    }
  }
  linearSampler_ = makeSampler(device_, SDL_GPU_FILTER_LINEAR);
  nearestSampler_ = makeSampler(device_, SDL_GPU_FILTER_NEAREST);
  if (linearSampler_ == nullptr || nearestSampler_ == nullptr) {
    error = std::string("Z3DE renderer: samplers: ") + SDL_GetError();
    destroy();
    return false;
  }
  return true;
}

void Z3deRenderer::report(std::string const& message) {
  if (failures_.report(message)) spdlog::warn("{}", message);
}

// Ranges are appended in bucket order, and `writeBuckets` relies on range b belonging to bucket b.
// Buckets of 30 and 12 vertices start at 0 and 30 in the shared vertex buffer.
void Z3deRenderer::upload(std::vector<DrawBucket> const& buckets, FrameParams const& frame) {
  frame_ = frame;
  ranges_.clear();
  uint64_t vertices = 0;
  uint64_t lights = 0;
  for (DrawBucket const& bucket : buckets) {
    ranges_.push_back({bucket.key, static_cast<uint32_t>(vertices), static_cast<uint32_t>(bucket.vertices.size())});
    vertices += bucket.vertices.size();
    lights += bucket.lights.size();
  }
  vertexCount_ = vertices;
  // The storage buffer is never empty: without lights it holds one zero light.
  lightCount_ = std::max<uint64_t>(lights, 1);
  // Without a device the ranges and counts are still filled in, but nothing is sent.
  if (device_ == nullptr) return;

  uint64_t const lightBytes = lightCount_ * sizeof(GpuLight);
  uint64_t const vertexBytes = vertexCount_ * sizeof(GpuVertex);
  // The sizes are summed in 64 bits and checked here because `transfer` narrows them to 32 bits.
  // Releasing the buffers keeps `draw` from using the previous frame's vertices with the new
  // ranges.
  if (lightBytes + vertexBytes > std::numeric_limits<uint32_t>::max()) {
    report("Z3DE renderer: vertex buffer: the draw list is too large");
    vertexCount_ = 0;
    releaseBuffers();
    return;
  }
  transfer(buckets, lightBytes, vertexBytes);
}

// `out` must hold all lights followed by all vertices. Two cursors fill both blocks in one pass
// over the buckets, the vertex cursor starting `lightBytes` in.
void Z3deRenderer::writeBuckets(std::vector<DrawBucket> const& buckets, uint8_t* out, uint64_t lightBytes) {
  uint8_t* light = out;
  uint8_t* vertex = out + lightBytes;
  uint32_t lightBase = 0;
  for (std::size_t b = 0; b < buckets.size(); ++b) {
    DrawBucket const& bucket = buckets[b];
    for (RasterLight const& source : bucket.lights) {
      GpuLight const converted = toGpuLight(source);
      std::memcpy(light, &converted, sizeof(converted));
      light += sizeof(converted);
    }
    uint32_t lit = 0;
    for (DrawVertex const& source : bucket.vertices) {
      GpuVertex const converted = toGpuVertex(source, lightBase, frame_);
      std::memcpy(vertex, &converted, sizeof(converted));
      vertex += sizeof(converted);
      // The OR of all light counts is non-zero as soon as one vertex is lit, which is what selects
      // the per-pixel light shader for the bucket.
      lit |= source.lightCount;
    }
    ranges_[b].perPixelLights = lit != 0;
    // Advanced only after the bucket's vertices, which need the number of lights before their own
    // bucket.
    lightBase += static_cast<uint32_t>(bucket.lights.size());
  }
  // An unmoved cursor means no bucket had a light. The one entry reserved by `upload` is then
  // zeroed, as the mapped memory may hold anything.
  if (light == out) std::memset(out, 0, sizeof(GpuLight));
}

void Z3deRenderer::transfer(std::vector<DrawBucket> const& buckets, uint64_t lightBytes, uint64_t vertexBytes) {
  auto const lightSize = static_cast<uint32_t>(lightBytes);
  auto const vertexSize = static_cast<uint32_t>(vertexBytes);
  // Cleared first and set again only after the submit succeeded, so every early return below
  // leaves `draw` without buffers.
  vertexBuffer_ = nullptr;
  lightBuffer_ = nullptr;
  if (!lightStream_.reserve(device_, SDL_GPU_BUFFERUSAGE_GRAPHICS_STORAGE_READ, lightSize)) {
    report(std::string("Z3DE renderer: light buffer: ") + SDL_GetError());
    return;
  }
  if (vertexSize > 0 && !vertexStream_.reserve(device_, SDL_GPU_BUFFERUSAGE_VERTEX, vertexSize)) {
    report(std::string("Z3DE renderer: vertex buffer: ") + SDL_GetError());
    return;
  }
  // One staging block serves both copies: lights from offset 0, vertices from `lightSize`.
  std::span<uint8_t> const staged = staging_.map(device_, lightSize + vertexSize);
  if (staged.empty()) {
    report(std::string("Z3DE renderer: upload: ") + SDL_GetError());
    return;
  }
  writeBuckets(buckets, staged.data(), lightBytes);
  // A frame without vertices reserves no vertex buffer. The pointer stays null, which makes `draw`
  // return at once.
  SDL_GPUBuffer* vertices = vertexSize > 0 ? vertexStream_.get() : nullptr;
  std::array<GpuStreamUpload::Copy, 2> const copies{
      {{lightStream_.get(), 0, lightSize}, {vertices, lightSize, vertexSize}}};
  if (!staging_.submit(copies)) {
    report(std::string("Z3DE renderer: upload: ") + SDL_GetError());
    return;
  }
  lightBuffer_ = lightStream_.get();
  vertexBuffer_ = vertices;
}

void Z3deRenderer::releaseBuffers() {
  vertexStream_.release(device_);
  lightStream_.release(device_);
  staging_.release();
  // These two only point at buffers the streams own, so they must not outlive the release above.
  vertexBuffer_ = nullptr;
  lightBuffer_ = nullptr;
}

// Runs inside a render pass the caller has begun. Ranges are drawn in the order of the uploaded
// buckets, which matters wherever they blend. A `passKind` other than the two tested below draws
// every range.
void Z3deRenderer::draw(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass,
                        std::span<SDL_GPUTexture* const> pages, SDL_GPUTexture* environment, int passKind) {
  if (commands == nullptr || pass == nullptr || vertexBuffer_ == nullptr) return;
  if (lightBuffer_ == nullptr) {
    // An unbound storage buffer would be read by the fragment shaders.
    report("Z3DE renderer: no light buffer, the scene is not drawn");
    return;
  }
  SDL_GPUBufferBinding const vertices{vertexBuffer_, 0};
  SDL_BindGPUVertexBuffers(pass, 0, &vertices, 1);
  SDL_GPUSampler* sampler = nearestFiltering ? nearestSampler_ : linearSampler_;
  for (DrawRange const& range : ranges_) {
    uint32_t const page = range.flags & kPageMask;
    // A key whose page has no texture is skipped, since there would be nothing to bind.
    if (page >= pages.size() || pages[page] == nullptr || range.vertexCount == 0) continue;
    Blend const blend = blendOf(range.flags);
    if (passKind == kPassOpaque && !blend.opaque()) continue;
    if (passKind == kPassTranslucent && blend.opaque()) continue;
    FragmentUniforms const uniforms = uniformsFor(range.flags, environment != nullptr);
    bool const useEnvironment = uniforms.flags[2] > 0.5f;
    // Features follow from what the range really uses: without an environment texture the feature
    // stays off even if the key asks for it.
    uint32_t const features = (range.perPixelLights ? kPerPixelLights : 0) | (useEnvironment ? kEnvironment : 0);
    SDL_GPUGraphicsPipeline* pipeline = pipelineFor(blend.kind, blend.depthWrite, features);
    if (pipeline == nullptr) continue;
    SDL_BindGPUGraphicsPipeline(pass, pipeline);
    SDL_BindGPUFragmentStorageBuffers(pass, 0, &lightBuffer_, 1);
    SDL_PushGPUFragmentUniformData(commands, 0, &uniforms, sizeof(uniforms));
    std::array<SDL_GPUTextureSamplerBinding, 2> const textures{{
        {pages[page], sampler},
        {useEnvironment ? environment : pages[page], sampler},
    }};
    SDL_BindGPUFragmentSamplers(pass, 0, textures.data(), static_cast<Uint32>(textures.size()));
    SDL_DrawGPUPrimitives(pass, range.vertexCount, 1, range.firstVertex, 0);
  }
}

SDL_GPUShader* Z3deRenderer::fragmentShader(uint32_t features) {
  // Four kinds of shader: writing view depth adds 1, multisampling adds 2. With both, kind is 3
  // and the shader with all features is `shaders_[4]`.
  std::size_t const kind = (writesViewDepth ? 1 : 0) + ((multisampleLevel & 3) > 0 ? 2 : 0);
  if (features == kAllFeatures) return shaders_[1 + kind];
  // The reference makes the assignment below fill the cache. Here `features` is smaller than
  // `kAllFeatures`, as `pipelineFor` lets nothing larger through, so the slots of two kinds never
  // overlap. After a failure the slot stays null and the next call tries again.
  SDL_GPUShader*& shader = specialised_[kind * kAllFeatures + features];
  if (shader == nullptr) {
    std::array<GpuSpecialisation, 2> const constants{{{0, (features & kPerPixelLights) != 0},
                                                      {1, (features & kEnvironment) != 0}}};
    shader = GpuShaders::create(device_, shaderNames[1 + kind], SDL_GPU_SHADERSTAGE_FRAGMENT,
                                GpuShaderCounts{2, 1, 1}, constants);
    if (shader == nullptr) report(std::string("Z3DE renderer: shaders: ") + SDL_GetError());
  }
  return shader;
}

SDL_GPUGraphicsPipeline* Z3deRenderer::pipelineFor(int blendKind, bool depthWrite, uint32_t features) {
  // Without its shaders (init failed or never ran) no pipeline can be made.
  if (device_ == nullptr || shaders_[0] == nullptr || blendKind < 0 || blendKind > 3 || features > kAllFeatures) {
    return nullptr;
  }
  uint32_t const level = multisampleLevel & 3;
  // Each setting is one digit of the slot number, so changing the multisample level or the view
  // depth output picks another pipeline without discarding any. Features 1, level 2, blend 1,
  // depth written and no view depth give ((1 * 4 + 2) * 4 + 1) * 2 + 1 = 51, then 51 * 2 = 102.
  std::size_t const slot =
      (((features * 4 + level) * 4 + static_cast<uint32_t>(blendKind)) * 2 + (depthWrite ? 1 : 0)) * 2 +
      (writesViewDepth ? 1 : 0);
  if (pipelines_[slot] != nullptr) return pipelines_[slot];
  SDL_GPUShader* fragment = fragmentShader(features);
  if (fragment == nullptr) return nullptr;

  // The first number of each entry is the input location in the vertex shader, so a change to
  // `GpuVertex` or its order has to be matched there.
  std::array<SDL_GPUVertexAttribute, 9> const attributes{{
      {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, offsetof(GpuVertex, position)},
      {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, offsetof(GpuVertex, uv)},
      {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, offsetof(GpuVertex, colour)},
      {3, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT, offsetof(GpuVertex, depth)},
      {4, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, offsetof(GpuVertex, uv2)},
      {5, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, offsetof(GpuVertex, viewPosition)},
      {6, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, offsetof(GpuVertex, normal)},
      {7, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, offsetof(GpuVertex, ambient)},
      {8, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, offsetof(GpuVertex, light)},
  }};
  SDL_GPUVertexBufferDescription buffer{};
  buffer.slot = 0;
  buffer.pitch = sizeof(GpuVertex);
  buffer.input_rate = SDL_GPU_VERTEXINPUTRATE_VERTEX;

  std::array<SDL_GPUColorTargetDescription, 2> targets{};
  targets[0].format = colourFormat_;
  targets[0].blend_state = blendState(blendKind);
  // The second target receives the view depth. It is described here in any case but counted only
  // with `writesViewDepth`.
  targets[1].format = SDL_GPU_TEXTUREFORMAT_R32_FLOAT;

  SDL_GPUGraphicsPipelineCreateInfo info{};
  info.vertex_shader = shaders_[0];
  info.fragment_shader = fragment;
  info.vertex_input_state.vertex_buffer_descriptions = &buffer;
  info.vertex_input_state.num_vertex_buffers = 1;
  info.vertex_input_state.vertex_attributes = attributes.data();
  info.vertex_input_state.num_vertex_attributes = static_cast<Uint32>(attributes.size());
  info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
  info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
  // Both sides of a triangle are drawn, so the winding set below decides nothing about visibility.
  info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
  info.rasterizer_state.front_face = SDL_GPU_FRONTFACE_COUNTER_CLOCKWISE;
  // The levels 0 to 3 are at the same time SDL's enum values for 1, 2, 4 and 8 samples.
  info.multisample_state.sample_count = static_cast<SDL_GPUSampleCount>(level);
  // Depth is 1/z, so nearer is greater: z 10 gives 0.1 and beats 0.05 at z 20. The render pass
  // therefore has to clear depth to 0. At equal depth the earlier triangle stays.
  info.depth_stencil_state.compare_op = SDL_GPU_COMPAREOP_GREATER;
  info.depth_stencil_state.enable_depth_test = true;
  info.depth_stencil_state.enable_depth_write = depthWrite;
  info.target_info.color_target_descriptions = targets.data();
  info.target_info.num_color_targets = writesViewDepth ? 2 : 1;
  info.target_info.depth_stencil_format = depthFormat_;
  info.target_info.has_depth_stencil_target = true;
  // A null result is stored too, so a failed pipeline is tried again at the next draw that needs
  // it.
  pipelines_[slot] = SDL_CreateGPUGraphicsPipeline(device_, &info);
  if (pipelines_[slot] == nullptr) report(std::string("Z3DE renderer: pipeline: ") + SDL_GetError());
  return pipelines_[slot];
}

void Z3deRenderer::destroy() {
  if (device_ != nullptr) {
    for (SDL_GPUGraphicsPipeline*& pipeline : pipelines_) {
      if (pipeline != nullptr) SDL_ReleaseGPUGraphicsPipeline(device_, pipeline);
    }
    releaseBuffers();
    if (linearSampler_ != nullptr) SDL_ReleaseGPUSampler(device_, linearSampler_);
    if (nearestSampler_ != nullptr) SDL_ReleaseGPUSampler(device_, nearestSampler_);
    for (SDL_GPUShader* shader : shaders_) {
      if (shader != nullptr) SDL_ReleaseGPUShader(device_, shader);
    }
    for (SDL_GPUShader* shader : specialised_) {
      if (shader != nullptr) SDL_ReleaseGPUShader(device_, shader);
    }
  }
  // With all pointers null a second call releases nothing twice, which `init` relies on when it
  // calls this first. `device_` itself is kept; it belongs to the caller.
  pipelines_.fill(nullptr);
  shaders_.fill(nullptr);
  specialised_.fill(nullptr);
  linearSampler_ = nullptr;
  nearestSampler_ = nullptr;
}

}  // namespace zalvern::render
