#pragma once
// Z3deRenderer draws one scene raster list on the GPU. upload turns the list's
// draw buckets into one vertex buffer (100-byte vertices whose clip position
// already carries the view depth, so the depth buffer holds 1 / z) and one
// light buffer; draw records one draw per bucket into a render pass its owner
// has begun, with a pipeline chosen by the bucket's blend kind and depth
// writing, the multisample level and whether the view depth is written as a
// second colour target. A range whose vertices carry no light set, drawn
// without the environment texture, gets a pipeline whose fragment shader is
// specialised without that work (the same picture; lavapipe runs both sides of
// every branch). Pipelines are made on first use and kept; the GPU
// buffers and the transfer buffer that fills them are kept from frame to frame
// while large enough, and one upload is one copy pass.

#include <SDL3/SDL_gpu.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/scenario/repeated_messages.h"
#include "render/gpu_stream_upload.h"
#include "render/raster_records.h"

namespace zalvern::render {

class Z3deRenderer {
 public:
  struct DrawRange {
    uint32_t flags = 0;  // the bucket's material key
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool perPixelLights = false;  // a vertex carries a light set (known once uploaded to a device)
  };

  struct FrameParams {
    float viewportWidth = 1280.0f;
    float viewportHeight = 720.0f;
    float nearDistance = 2.0f;
    float farDistance = 7874.0156f;
    float fogStart = 1968.5f;
    float fogEnd = 7874.0156f;
    std::array<float, 3> fogColour{0.5f, 0.5f, 0.6f};
    bool grayscale = false;
  };

  // One vertex as the vertex shader reads it.
  struct GpuVertex {
    std::array<float, 4> position{};
    std::array<float, 2> uv{};
    std::array<float, 4> colour{};
    float depth = 0.0f;
    std::array<float, 2> uv2{};
    std::array<float, 3> viewPosition{};
    std::array<float, 3> normal{};
    std::array<float, 4> ambient{};
    std::array<float, 2> light{};
  };
  static_assert(sizeof(GpuVertex) == 100);

  // One light as the fragment shaders read it.
  struct GpuLight {
    std::array<float, 4> position{};
    std::array<float, 4> direction{};
    std::array<float, 4> colour{};
    std::array<float, 4> radii{};
  };
  static_assert(sizeof(GpuLight) == 64);

  // The fragment uniform block of one range.
  struct FragmentUniforms {
    std::array<float, 4> fog{};
    std::array<float, 4> fogColour{};
    std::array<float, 4> flags{};
  };
  static_assert(sizeof(FragmentUniforms) == 48);

  // Blend kinds.
  static constexpr int kBlendNone = 0;
  static constexpr int kBlendAlpha = 1;
  static constexpr int kBlendAdd = 2;
  static constexpr int kBlendSubtract = 3;

  // The optional work of the fragment shaders, as bits: a pipeline made
  // without one runs a shader specialised without it.
  static constexpr uint32_t kPerPixelLights = 1;
  static constexpr uint32_t kEnvironment = 2;
  static constexpr uint32_t kAllFeatures = kPerPixelLights | kEnvironment;

  // Pass kinds of draw.
  static constexpr int kPassAll = 0;
  static constexpr int kPassOpaque = 1;
  static constexpr int kPassTranslucent = 2;

  struct Blend {
    int kind = kBlendNone;
    bool depthWrite = true;
    bool opaque() const { return kind == kBlendNone && depthWrite; }
  };

  static Blend blendOf(uint32_t flags);
  static GpuVertex toGpuVertex(DrawVertex const& vertex, uint32_t lightBase, FrameParams const& frame);
  static GpuLight toGpuLight(RasterLight const& light);
  FragmentUniforms uniformsFor(uint32_t flags, bool environment) const;

  Z3deRenderer() = default;
  Z3deRenderer(Z3deRenderer const&) = delete;
  Z3deRenderer& operator=(Z3deRenderer const&) = delete;
  ~Z3deRenderer() = default;

  // Creates the shaders and samplers. On failure releases what it made and
  // sets `error`.
  bool init(SDL_GPUDevice* device, SDL_GPUTextureFormat colourFormat, SDL_GPUTextureFormat depthFormat,
            std::string& error);
  // Converts and uploads one draw list; outside any render pass.
  void upload(std::vector<DrawBucket> const& buckets, FrameParams const& frame);
  // Records the draws of the last upload: pass kind 0 every range, 1 the
  // opaque ones, 2 the others. `pages` are indexed by the key's bits 0-5.
  void draw(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, std::span<SDL_GPUTexture* const> pages,
            SDL_GPUTexture* environment, int passKind);
  // The cached or new pipeline for the current multisample level and
  // view-depth setting, with the fragment shader's optional work limited to
  // `features`; null when it cannot be made (retried next time).
  SDL_GPUGraphicsPipeline* pipelineFor(int blendKind, bool depthWrite, uint32_t features = kAllFeatures);
  // Releases every GPU object; safe twice and without init.
  void destroy();

  // The shaders init makes, by their names in the shader table: the vertex
  // shader, then the fragment shaders plain, writing the view depth, and both
  // multisampled.
  std::array<char const*, 5> shaderNames{"z3de_vs", "z3de_main", "z3de_depth", "z3de_main_ms", "z3de_depth_ms"};

  // Set by the owner each frame.
  bool nearestFiltering = false;
  bool writesViewDepth = false;
  uint32_t multisampleLevel = 0;  // 0..3 for 1, 2, 4, 8 samples

  uint64_t vertexCount() const { return vertexCount_; }
  std::vector<DrawRange> const& ranges() const { return ranges_; }
  FrameParams const& frame() const { return frame_; }
  bool hasVertexBuffer() const { return vertexBuffer_ != nullptr; }
  bool hasLightBuffer() const { return lightBuffer_ != nullptr; }
  uint64_t lightCount() const { return lightCount_; }
  // Failures reported once each (also logged the first time).
  game::RepeatedMessages const& failures() const { return failures_; }

 private:
  static constexpr int kShaderCount = 5;
  // The four fragment shaders, each specialised to the three other feature
  // sets.
  static constexpr int kSpecialisedCount = 4 * kAllFeatures;
  static constexpr int kPipelineCount = 4 * 4 * 2 * 2 * (kAllFeatures + 1);

  // Converts the lights and vertices of `buckets` into the mapped transfer
  // buffer, the lights first, then the vertices, and marks the ranges whose
  // vertices carry light sets.
  void writeBuckets(std::vector<DrawBucket> const& buckets, uint8_t* out, uint64_t lightBytes);
  // The fragment shader of the current multisample level and view-depth
  // setting, specialised to `features` (made on first use); null when it
  // cannot be made.
  SDL_GPUShader* fragmentShader(uint32_t features);
  // Makes the GPU buffers large enough and fills both in one copy pass; on
  // failure reports it and leaves no buffers, so draw does nothing.
  void transfer(std::vector<DrawBucket> const& buckets, uint64_t lightBytes, uint64_t vertexBytes);
  void releaseBuffers();
  void report(std::string const& message);

  SDL_GPUDevice* device_ = nullptr;
  SDL_GPUTextureFormat colourFormat_ = SDL_GPU_TEXTUREFORMAT_INVALID;
  SDL_GPUTextureFormat depthFormat_ = SDL_GPU_TEXTUREFORMAT_D24_UNORM_S8_UINT;
  std::array<SDL_GPUShader*, kShaderCount> shaders_{};  // in the order of shaderNames
  std::array<SDL_GPUShader*, kSpecialisedCount> specialised_{};
  std::array<SDL_GPUGraphicsPipeline*, kPipelineCount> pipelines_{};
  // The buffers that draw binds: those of the streams, null when the last
  // upload left none.
  SDL_GPUBuffer* vertexBuffer_ = nullptr;
  SDL_GPUBuffer* lightBuffer_ = nullptr;
  GpuStreamBuffer vertexStream_;
  GpuStreamBuffer lightStream_;
  GpuStreamUpload staging_;
  SDL_GPUSampler* linearSampler_ = nullptr;
  SDL_GPUSampler* nearestSampler_ = nullptr;
  uint64_t vertexCount_ = 0;
  uint64_t lightCount_ = 0;
  std::vector<DrawRange> ranges_;
  FrameParams frame_;
  game::RepeatedMessages failures_;
};

}  // namespace zalvern::render
