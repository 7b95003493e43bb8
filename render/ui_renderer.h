#pragma once
// UiRenderer draws the 2D draw list on the GPU. Once per frame, before any
// render pass, prepare turns the list's visible commands into one buffer of
// 2D vertices and a list of batches (runs of vertices sharing a pipeline and
// a texture), cut into segments at the commands that need work outside the
// batches (noise rectangles and 3D UI scenes); it also uploads the frame's
// screen image, the bitmaps and the cloud surface as textures and builds the
// vertices of the fade-noise shift. The game view then draws over the
// finished world picture: the shift, then per segment its batches, its noise
// rectangle and its UI scene. Textures and vertices go through an Uploader:
// the GPU device by default, a recording stand-in in tests.

#include <SDL3/SDL_gpu.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "render/gpu_stream_upload.h"
#include "render/ui2d_list.h"

namespace zalvern::render {

class UiRenderer {
 public:
  // One 2D vertex: position in logical pixels, texture coordinates, colour.
  // Shapes carry colours of 0..1; noise and shift vertices carry integer
  // codes that their shaders decode.
  struct Vertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    std::array<float, 4> colour{};
  };
  static_assert(sizeof(Vertex) == 32);

  // Blend kinds of the batches, then the two effect pipelines.
  static constexpr int kOpaque = 0;
  static constexpr int kAdditive = 1;
  static constexpr int kSubtractive = 2;     // destination x (1 - source colour)
  static constexpr int kInverseAlpha = 3;    // source x (1 - alpha) + destination x alpha
  static constexpr int kNoisePipeline = 4;
  static constexpr int kShiftPipeline = 5;
  static constexpr int kPipelineKinds = 6;

  struct Batch {
    int32_t kind = kOpaque;
    SDL_GPUTexture* texture = nullptr;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
  };

  // Batches [firstBatch, endBatch), then the noise rectangle or the UI scene
  // that closed the segment (at most one of them).
  struct Segment {
    uint64_t firstBatch = 0;
    uint64_t endBatch = 0;
    Ui2dUiScene const* uiScene = nullptr;
    Ui2dNoise const* noise = nullptr;
    uint32_t noiseFirstVertex = 0;
    uint32_t noiseVertexCount = 0;
  };

  struct Sources {
    // The frame's full-screen image; null or empty keeps the last upload.
    formats::Bitmap const* screenImage = nullptr;
    // The image of a bitmap id, empty when it has none. An image object is
    // taken as unchanged for as long as it lives: hand out a new object when
    // the pixels change, and the old texture is dropped.
    std::function<std::shared_ptr<formats::Bitmap const>(int id)> bitmapImage;
    std::shared_ptr<formats::Bitmap const> cloudImage;
  };

  // Where textures come from and go. The renderer's own uploader copies to
  // the device given to init; the default bodies make nothing.
  class Uploader {
   public:
    virtual ~Uploader() = default;
    // A sampler texture of the image's pixels, or null.
    virtual SDL_GPUTexture* uploadTexture(formats::Bitmap const& /*image*/) { return nullptr; }
    virtual void releaseTexture(SDL_GPUTexture* /*texture*/) {}
  };

  UiRenderer();
  // Textures go through `uploader` (which must outlive the renderer); the
  // vertex buffer and pipelines still need init's device.
  explicit UiRenderer(Uploader& uploader);
  UiRenderer(UiRenderer const&) = delete;
  UiRenderer& operator=(UiRenderer const&) = delete;
  ~UiRenderer();

  bool init(SDL_GPUDevice* device, SDL_GPUTextureFormat colourFormat, std::string& error);
  // Releases every GPU object; safe twice and without init.
  void destroy();

  // Builds the frame's vertices, batches and segments; outside render passes.
  void prepare(Ui2dList const& list, int32_t width, int32_t height, Sources const& sources);

  // Draws the batches [first, end) into the pass, the logical screen filling
  // the target.
  void drawBatches(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, uint32_t targetWidth,
                   uint32_t targetHeight, uint64_t first, uint64_t end);
  // The segment's noise rectangle, reading `frame`, a copy of the picture.
  void drawNoise(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, uint32_t targetWidth,
                 uint32_t targetHeight, SDL_GPUTexture* frame, Segment const& segment);
  // The fade-noise shift, reading `frame`, a copy of the picture.
  void drawShift(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, uint32_t targetWidth,
                 uint32_t targetHeight, SDL_GPUTexture* frame);

  // True when noise or shift vertices exist: the view then keeps a copy of
  // the frame for them.
  bool hasEffects() const;

  // The cached or new pipeline, null on failure or without init.
  SDL_GPUGraphicsPipeline* pipelineFor(int kind, bool textured);

  // The texture of a bitmap id: the cached one while its image lives on,
  // else a fresh upload (null when the id has no image).
  SDL_GPUTexture* textureForBitmap(int id, Sources const& sources);

  std::vector<Vertex> const& vertices() const { return vertices_; }
  std::vector<Batch> const& batches() const { return batches_; }
  std::vector<Segment> const& segments() const { return segments_; }
  uint32_t shiftFirstVertex() const { return shiftFirstVertex_; }
  uint32_t shiftVertexCount() const { return shiftVertexCount_; }
  int32_t screenWidth() const { return screenWidth_; }
  int32_t screenHeight() const { return screenHeight_; }

 private:
  class DeviceUploader : public Uploader {
   public:
    SDL_GPUTexture* uploadTexture(formats::Bitmap const& image) override;
    void releaseTexture(SDL_GPUTexture* texture) override;
    SDL_GPUDevice* device = nullptr;
  };

  struct BitmapTexture {
    SDL_GPUTexture* texture = nullptr;
    std::weak_ptr<formats::Bitmap const> image;
    bool hadImage = false;
  };

  struct BitmapUse {
    SDL_GPUTexture* texture = nullptr;
    std::shared_ptr<formats::Bitmap const> image;
  };

  struct VertexUniforms {
    float width = 1.0f;
    float height = 1.0f;
  };

  void releaseTexture(SDL_GPUTexture*& texture);
  BitmapUse bitmapFor(int id, Sources const& sources);
  void dropReleasedBitmaps();
  void updateScreenTexture(formats::Bitmap const* image);
  void addPayload(Ui2dPayload const& payload, Sources const& sources);
  void addShape(std::span<Ui2dPoint const> points, std::span<int const> order, uint32_t flags);
  void addLine(Ui2dLine const& line);
  void addTexturedRect(Ui2dBox const& source, Ui2dBox const& destination, SDL_GPUTexture* texture,
                       int32_t textureWidth, int32_t textureHeight);
  void joinBatch(int kind, SDL_GPUTexture* texture, std::size_t first);
  void closeSegment(Ui2dUiScene const* scene, Ui2dNoise const* noise, uint32_t noiseFirst, uint32_t noiseCount);
  void addNoise(NoiseEffect const& effect);
  void addShift(ShiftEffect const& effect);
  void uploadVertices();
  bool beginDraw(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, uint32_t targetWidth,
                 uint32_t targetHeight, SDL_GPUGraphicsPipeline* pipeline);

  DeviceUploader deviceUploader_;
  Uploader* uploader_ = nullptr;

  SDL_GPUDevice* device_ = nullptr;
  SDL_GPUTextureFormat colourFormat_ = SDL_GPU_TEXTUREFORMAT_INVALID;
  std::array<SDL_GPUShader*, 5> shaders_{};  // ui_vs, ui_color, ui_texture, ui_noise, ui_shift
  std::array<std::array<SDL_GPUGraphicsPipeline*, 2>, kPipelineKinds> pipelines_{};
  SDL_GPUBuffer* vertexBuffer_ = nullptr;  // the stream's buffer once filled
  GpuStreamBuffer vertexStream_;
  GpuStreamUpload staging_;
  SDL_GPUSampler* sampler_ = nullptr;

  std::vector<Vertex> vertices_;
  std::vector<Batch> batches_;
  std::vector<Segment> segments_;
  uint64_t segmentStart_ = 0;
  uint32_t shiftFirstVertex_ = 0;
  uint32_t shiftVertexCount_ = 0;
  int32_t screenWidth_ = 1;
  int32_t screenHeight_ = 1;

  SDL_GPUTexture* screenTexture_ = nullptr;
  int32_t screenTextureWidth_ = 0;
  int32_t screenTextureHeight_ = 0;
  std::vector<uint32_t> screenPixels_;

  std::map<int32_t, BitmapTexture> bitmapTextures_;

  SDL_GPUTexture* cloudTexture_ = nullptr;
  int32_t cloudWidth_ = 0;
  int32_t cloudHeight_ = 0;
  bool cloudUploaded_ = false;  // this frame
};

}  // namespace zalvern::render
