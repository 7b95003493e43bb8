// Drawing one frame of the game view: the session's loaded areas become
// world entry frames drawn by the two main scene renderers, the 3D layers of
// the 2D frame by renderers of a pool, and the passes are recorded in a fixed
// order (scene, ambient occlusion, supersampling resolve, thumbnail
// read-back, film grain, the UI's groups with their noise, shift and 3D
// layers, final copy). Targets are kept between frames and re-created only
// when their size, factor or sample count changes.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "debug/frame_rules.h"
#include "debug/game_view.h"
#include "render/save_thumbnail.h"
#include "render/view/view_math.h"

namespace zalvern::debug {

namespace {

// Counts between the steps round down: 3 gives 2x and 6 gives 4x. Zero and negative counts give
// single sampling, and 8 or more gives 8x.
SDL_GPUSampleCount sampleCountOf(int samples) {
  return samples < 2   ? SDL_GPU_SAMPLECOUNT_1
         : samples < 4 ? SDL_GPU_SAMPLECOUNT_2
         : samples < 8 ? SDL_GPU_SAMPLECOUNT_4
                       : SDL_GPU_SAMPLECOUNT_8;
}

// Uses the same thresholds as sampleCountOf, so that the level given to the renderers agrees with
// the targets they draw into: 1, 2, 4 and 8 samples give 0, 1, 2 and 3. Change the two together.
uint32_t multisampleLevelOf(int samples) { return samples < 2 ? 0 : samples < 4 ? 1 : samples < 8 ? 2 : 3; }

// Copies the top left sw x sh pixels of the source over the top left dw x dh of the destination,
// scaling with the filter when the sizes differ. The destination's old content is not kept, so the
// rectangle has to cover all that is read from it later. SDL does not allow a blit inside a pass,
// so callers end theirs first.
void blit(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* source, uint32_t sw, uint32_t sh,
          SDL_GPUTexture* destination, uint32_t dw, uint32_t dh, SDL_GPUFilter filter) {
  SDL_GPUBlitInfo info{};
  info.source.texture = source;
  info.source.w = sw;
  info.source.h = sh;
  info.destination.texture = destination;
  info.destination.w = dw;
  info.destination.h = dh;
  info.load_op = SDL_GPU_LOADOP_DONT_CARE;
  info.filter = filter;
  SDL_BlitGPUTexture(commands, &info);
}

// Opens a pass that draws over what the target already holds. With a depth texture, depth starts
// cleared and is thrown away at the end, so nothing drawn in one such pass can hide anything in
// the next. The result may be null, which callers check before drawing.
SDL_GPURenderPass* beginColourPass(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* target,
                                   SDL_GPUTexture* depth = nullptr) {
  SDL_GPUColorTargetInfo colour{};
  colour.texture = target;
  colour.load_op = SDL_GPU_LOADOP_LOAD;
  colour.store_op = SDL_GPU_STOREOP_STORE;
  SDL_GPUDepthStencilTargetInfo depthInfo{};
  depthInfo.texture = depth;
  depthInfo.clear_depth = 0.0f;  // the depth buffer holds 1 / z: nearer is greater
  depthInfo.load_op = SDL_GPU_LOADOP_CLEAR;
  depthInfo.store_op = SDL_GPU_STOREOP_DONT_CARE;
  depthInfo.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
  depthInfo.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
  return SDL_BeginGPURenderPass(commands, &colour, 1, depth != nullptr ? &depthInfo : nullptr);
}

std::array<float, 3> fogColourOf(uint32_t rgb, bool grayscale) {
  uint32_t const r = (rgb >> 16) & 0xFF;
  uint32_t const g = (rgb >> 8) & 0xFF;
  uint32_t const b = rgb & 0xFF;
  if (grayscale) {
    // The weights add up to 1000 and the division is done in whole numbers before scaling to 0..1.
    // For 0xFF8000 the sum is 151381, which gives 151 and then about 0.592.
    float const grey = static_cast<float>((g * 587 + b * 114 + r * 299) / 1000) / 255.0f;
    return {grey, grey, grey};
  }
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}

}  // namespace

// The colour, depth and linear view depth targets of one pass must share a sample count, so a
// count is accepted when all three formats support it. View depth is checked even if ambient
// occlusion is off.
bool GameView::supportsSampleCount(int samples) const {
  if (device_ == nullptr) return false;
  SDL_GPUSampleCount const count = sampleCountOf(samples);
  return SDL_GPUTextureSupportsSampleCount(device_, swapchainFormat_, count) &&
         SDL_GPUTextureSupportsSampleCount(device_, SDL_GPU_TEXTUREFORMAT_D32_FLOAT, count) &&
         SDL_GPUTextureSupportsSampleCount(device_, SDL_GPU_TEXTUREFORMAT_R32_FLOAT, count);
}

// Keeps the texture while size and sample count match. Format and usage are not compared, so each
// target must be asked for with the same ones every time. Re-creating replaces the handle, so a
// texture pointer read from the target before this call may be stale after it. On failure the
// target is left empty.
bool GameView::ensureTarget(GpuTarget& target, SDL_GPUTextureFormat format, SDL_GPUTextureUsageFlags usage,
                            uint32_t width, uint32_t height, int samples) {
  if (target.texture != nullptr && target.width == width && target.height == height && target.samples == samples) {
    return true;
  }
  releaseTarget(target);
  if (device_ == nullptr || width == 0 || height == 0) return false;
  SDL_GPUTextureCreateInfo info{};
  info.type = SDL_GPU_TEXTURETYPE_2D;
  info.format = format;
  info.usage = usage;
  info.width = width;
  info.height = height;
  info.layer_count_or_depth = 1;
  info.num_levels = 1;
  info.sample_count = sampleCountOf(samples);
  target.texture = SDL_CreateGPUTexture(device_, &info);
  if (target.texture == nullptr) return false;
  // Size and sample count are recorded after the texture exists; a failed target stays without a
  // texture and is tried again on the next call.
  target.width = width;
  target.height = height;
  target.samples = samples;
  return true;
}

void GameView::releaseTarget(GpuTarget& target) {
  if (target.texture != nullptr && device_ != nullptr) SDL_ReleaseGPUTexture(device_, target.texture);
  target = {};
}

// Sets up the renderers once and then returns the remembered result, so a failure is not repeated
// and logged every frame. releaseDrawing clears the flags and so allows another attempt.
bool GameView::startRenderers() {
  if (renderersTried_) return renderersReady_;
  // The attempt counts even when the check below fails, so the device, game files and swapchain
  // format must be set before the first call.
  renderersTried_ = true;
  if (device_ == nullptr || !gameFiles_ || swapchainFormat_ == SDL_GPU_TEXTUREFORMAT_INVALID) return false;
  std::string error;
  textures_.emplace(device_, *gameFiles_);
  // Each renderer is tried; one that fails leaves the view without drawing.
  renderersReady_ = true;
  // A failure does not stop the remaining set-up. error_ ends up with the message of the last one
  // that failed.
  auto failed = [this](std::string const& message) {
    error_ = message;
    renderersReady_ = false;
    spdlog::error("Game view: {}", message);
  };
  ui_ = std::make_unique<render::UiRenderer>();
  if (!ui_->init(device_, swapchainFormat_, error)) failed(error);
  for (auto& renderer : mainRenderers_) {
    renderer = std::make_unique<render::Z3deRenderer>();
    if (!renderer->init(device_, swapchainFormat_, SDL_GPU_TEXTUREFORMAT_D32_FLOAT, error)) failed(error);
  }
  // Ambient occlusion and film grain are optional: a failure clears their own flag, which render
  // checks, and leaves renderersReady_ alone.
  ssaoReady_ = ssao_.init(device_, swapchainFormat_, error);
  if (!ssaoReady_) spdlog::warn("{}: running without ambient occlusion", error);
  filmGrainReady_ = filmGrain_.init(device_, swapchainFormat_, error);
  if (!filmGrainReady_) spdlog::warn("{}: running without film grain", error);
  return renderersReady_;
}

// Returns the view to the state before startRenderers. entries_ and layers_ hold plain pointers to
// renderers and UI segments destroyed here, so they must be emptied along with them.
void GameView::releaseDrawing() {
  for (auto& renderer : mainRenderers_) {
    if (renderer) renderer->destroy();
    renderer.reset();
  }
  for (auto& renderer : layerPool_) renderer->destroy();
  layerPool_.clear();
  if (ui_) ui_->destroy();
  ui_.reset();
  ssao_.destroy();
  filmGrain_.destroy();
  textures_.reset();
  for (GpuTarget* target : {&windowDepth_, &offscreenA_, &copyB_, &superColour_, &superHalf_, &superDepth_,
                            &msaaColour_, &msaaViewDepth_, &msaaDepth_, &viewDepth_, &benchTarget_}) {
    releaseTarget(*target);
  }
  if (thumbnailBuffer_ != nullptr && device_ != nullptr) SDL_ReleaseGPUTransferBuffer(device_, thumbnailBuffer_);
  thumbnailBuffer_ = nullptr;
  thumbnailCapacity_ = 0;
  thumbnailPending_ = false;
  entries_.clear();
  layers_.clear();
  areaCache_.clear();
  renderersTried_ = false;
  renderersReady_ = false;
  ssaoReady_ = false;
  filmGrainReady_ = false;
  uiPrepared_ = false;
}

render::DrawListSettings GameView::frameDrawSettings(float width) const {
  render::DrawListSettings settings;
  settings.width = width;
  // The conditional binds more loosely than ||, so the whole test picks 1 or 0: grayscale is on
  // when automation forces it or when the session's mode is 1.
  settings.grayscale = automation_.forceGrayscale || (session_ && session_->grayscaleMode() == 1) ? 1 : 0;
  return settings;
}

// Builds one area slot as seen from the view and uploads it to the given renderer. An empty slot,
// an area that does not load or an invalid frame returns false before the upload, so the renderer
// must then not be drawn for this slot. fogColour and stats may be null.
bool GameView::prepareEntry(int slot, render::SceneView const& view, render::DrawListSettings const& settings,
                            uint32_t width, uint32_t height, render::Z3deRenderer& renderer,
                            std::array<float, 3>* fogColour, SceneStats* stats) {
  if (!session_ || !textures_) return false;
  game::ViewSession& session = *session_;
  int const code = session.slotArea(slot);
  if (code < 0) return false;
  // Areas are cached by area code, not by slot, so an area that moves to the other slot is not
  // loaded again. A failed load is not stored and is tried again on the next call.
  auto cached = areaCache_.find(code);
  if (cached == areaCache_.end()) {
    std::optional<formats::Area> loaded = session.loadArea(code);
    if (!loaded) return false;
    cached = areaCache_.emplace(code, std::move(*loaded)).first;
  }
  render::MaterialsProvider const materials = [this](formats::ThreeDoModel const& model) {
    return textures_->materialsFor(model);
  };
  double const start = perfNowMs();
  // entryFrame_ is one buffer reused by every call. Its buckets must be uploaded before the next
  // entry is built, which is why building and uploading stay together here.
  render::WorldEntryFrame& frame = entryFrame_;
  session.buildWorldEntryFrame(slot, cached->second, view, settings, environmentShown_, materials, frame);
  timings_.submit += perfNowMs() - start;
  if (!frame.valid) return false;

  render::Z3deRenderer::FrameParams params;
  params.viewportWidth = static_cast<float>(width);
  params.viewportHeight = static_cast<float>(height);
  params.nearDistance = frame.view.near;
  params.farDistance = frame.view.far;
  params.fogStart = frame.view.fogStart;
  params.fogEnd = frame.view.fogEnd;
  params.fogColour = fogColourOf(frame.ambient, settings.grayscale != 0);
  params.grayscale = settings.grayscale != 0;
  if (fogColour != nullptr) *fogColour = params.fogColour;
  double const uploadStart = perfNowMs();
  renderer.upload(frame.buckets, params);
  timings_.upload += perfNowMs() - uploadStart;

  // The ambient occlusion needs the projection of the main view in the player's area. Pool
  // renderers draw UI scenes with other cameras and sizes, and without this test they would
  // overwrite it, as they are prepared later in the frame.
  bool const main = &renderer == mainRenderers_[0].get() || &renderer == mainRenderers_[1].get();
  if (main && slot == session.currentAreaSlot()) {
    render::ViewTransform const transform = render::makeViewTransform(frame.view);
    ssaoParams_.width = static_cast<float>(width);
    ssaoParams_.height = static_cast<float>(height);
    ssaoParams_.scaleX = transform.scaleX;
    ssaoParams_.scaleY = transform.scaleY;
    ssaoParams_.centreX = transform.centreX;
    ssaoParams_.centreY = transform.centreY;
    ssaoParams_.fadeStart = frame.view.fogStart;
    // The fade ends at 60 percent of the far distance: a far distance of 1000 gives 600.
    ssaoParams_.fadeEnd = frame.view.far * 0.6f;
  }
  if (stats != nullptr) {
    stats->area = static_cast<uint32_t>(code);
    stats->objects = frame.stats.objectsDrawn;
    stats->triangles = frame.stats.triangles;
    stats->draws = frame.buckets.size();
    stats->lit = frame.stats.litInstances;
  }
  return true;
}

// Prepares up to two areas for the main renderers, picks the clear colour, then prepares the UI's
// 3D layers. render may call it twice in one frame, so every list is rebuilt from empty. It needs
// session_, textures_ and the main renderers to exist, and returns whether at least one area can
// be drawn.
bool GameView::prepareFrame(uint32_t width, uint32_t height) {
  game::ViewSession& session = *session_;
  areaStats_.clear();
  entries_.clear();
  for (int slot = 0; slot < 2; ++slot) {
    if (session.slotArea(slot) < 0) continue;
    if (auto const* decor = session.slotDecorModel(slot)) textures_->materialsFor(*decor);
  }
  game::CameraView const camera = session.camera();
  render::SceneView view;
  view.eye = camera.eye;
  view.target = camera.target;
  view.roll = camera.roll;
  // A field of view of 1 or less counts as unset and becomes 80.
  view.fov = camera.fieldOfView > 1.0f ? camera.fieldOfView : 80.0f;
  // The view stores its size in 16 bits. Without the limit a width of 70000 would wrap to 4464.
  view.viewportWidth = static_cast<uint16_t>(std::min<uint32_t>(width, 65535));
  view.viewportHeight = static_cast<uint16_t>(std::min<uint32_t>(height, 65535));
  view.keep43 = session.widescreen();
  render::DrawListSettings const settings = frameDrawSettings(static_cast<float>(width));

  std::array<std::array<float, 3>, 2> fogs{};  // per prepared entry
  std::array<uint8_t, 2> flashAreas{};
  int playerEntry = -1;
  std::vector<int> const& areas = session.loadedAreas();
  // Walks the loaded areas from last to first and stops after two prepared entries, since there is
  // one main renderer for each.
  for (auto area = areas.rbegin(); area != areas.rend() && entries_.size() < 2; ++area) {
    int const slot = session.slotArea(0) == *area ? 0 : session.slotArea(1) == *area ? 1 : -1;
    if (slot < 0) continue;
    // The renderer is chosen by the number of entries prepared so far. An area that fails to
    // prepare adds no entry, so the next area takes the same renderer.
    render::Z3deRenderer& renderer = *mainRenderers_[entries_.size()];
    std::array<float, 3> fog{};
    SceneStats stats;
    if (!prepareEntry(slot, view, settings, width, height, renderer, &fog, &stats)) continue;
    areaStats_.push_back(stats);
    // Read before the push_back below, so entries_.size() is the index this entry is about to get.
    // fogs and flashAreas are filled by the same index and must stay ahead of the push too.
    if (slot == session.currentAreaSlot()) playerEntry = static_cast<int>(entries_.size());
    fogs[entries_.size()] = fog;
    flashAreas[entries_.size()] = areaCache_.at(*area).ambientMode == 1 ? 1 : 0;
    entries_.push_back({slot, &renderer});
  }
  if (!entries_.empty()) {
    // The background is cleared to the fog colour of one entry. playerEntry is still -1 when the
    // current area was not prepared, and raising it to 0 keeps the fallback a valid index. With no
    // entries the clear colour of an earlier frame stays.
    int const chosen =
        render::indexOfOnlySetFlag(std::span(flashAreas).first(entries_.size()), std::max(playerEntry, 0));
    std::array<float, 3> colour = fogs[static_cast<size_t>(chosen)];
    if (settings.grayscale != 0) colour = grayscaleClearColour(colour);
    std::copy(colour.begin(), colour.end(), clearColour_);
  }
  // Runs even when no area was prepared, because the UI may show model scenes without a world.
  prepareSceneLayers(width, height);
  return !entries_.empty();
}

// Hands out renderers for this frame, reusing those made earlier before creating more.
// layerPoolUsed_ counts the ones given out. Returns null once the pool is at its limit or set-up
// fails. The pool owns its renderers through pointers, so those already handed out stay valid when
// the vector grows.
render::Z3deRenderer* GameView::takePoolRenderer() {
  if (layerPoolUsed_ < layerPool_.size()) return layerPool_[layerPoolUsed_++].get();
  if (layerPool_.size() >= kMaxLayerRenderers) return nullptr;
  auto renderer = std::make_unique<render::Z3deRenderer>();
  std::string error;
  if (!renderer->init(device_, swapchainFormat_, SDL_GPU_TEXTUREFORMAT_D32_FLOAT, error)) {
    error_ = error;
    return nullptr;
  }
  layerPool_.push_back(std::move(renderer));
  ++layerPoolUsed_;
  return layerPool_.back().get();
}

// Turns each UI segment that carries a 3D scene into a layer with uploaded renderers and a pixel
// rectangle. Layers keep the segment's address, which drawUi compares, so the segments must not be
// rebuilt between the two.
void GameView::prepareSceneLayers(uint32_t width, uint32_t height) {
  layers_.clear();
  layerPoolUsed_ = 0;
  if (!session_ || !ui_ || !uiPrepared_ || !textures_) return;
  game::ViewSession& session = *session_;
  auto const [screenWidth, screenHeight] = session.screenSize();
  // The same 640 x 480 fallback is used when render prepares the UI; both must agree or the layers
  // would not line up with the 2D parts.
  int const sw = screenWidth > 0 ? screenWidth : 640;
  int const sh = screenHeight > 0 ? screenHeight : 480;
  render::MaterialsProvider const materials = [this](formats::ThreeDoModel const& model) {
    return textures_->materialsFor(model);
  };
  render::DrawListSettings const settings = frameDrawSettings(static_cast<float>(sw));
  for (render::UiRenderer::Segment const& segment : ui_->segments()) {
    if (segment.uiScene == nullptr) continue;
    render::Ui2dUiScene const& scene = *segment.uiScene;
    PreparedLayer layer;
    layer.segment = &segment;
    // Scene 1 shows the loaded areas through its own camera, with one renderer for each area.
    // Other scenes show a single model tree with one renderer.
    if (scene.sceneId == 1) {
      render::SceneView const view = render::uiSceneView(scene);
      std::vector<int> const& areas = session.loadedAreas();
      for (auto area = areas.rbegin(); area != areas.rend() && layer.rendererCount < layer.renderers.size();
           ++area) {
        // Slot 1 is tested first here and slot 0 first in prepareFrame, which matters when both
        // slots hold the same area.
        int const slot = session.slotArea(1) == *area ? 1 : session.slotArea(0) == *area ? 0 : -1;
        if (slot < 0) continue;
        render::Z3deRenderer* renderer = takePoolRenderer();
        // An empty pool ends the loop, since later areas could not get a renderer either. Areas
        // already prepared are still shown.
        if (renderer == nullptr) break;
        if (prepareEntry(slot, view, settings, view.viewportWidth, view.viewportHeight, *renderer, nullptr,
                         nullptr)) {
          layer.renderers[layer.rendererCount++] = renderer;
        } else {
          // Gives back the renderer just taken, so that the next area or layer uses it. This works
          // because it is the last one handed out.
          --layerPoolUsed_;
        }
      }
    } else {
      game::UiSceneModel const model = session.uiSceneModel(scene.sceneId);
      if (model.tree == nullptr) continue;
      render::UiSceneDraw& draw = uiSceneDraw_;
      // uiSceneDraw_ is shared by all model scenes, so its buckets are uploaded before the next
      // segment fills it again.
      render::buildUiSceneRasterList(uiSceneList_, draw, scene, *model.tree, model.group, materials,
                                     static_cast<float>(sw), settings.grayscale);
      render::Z3deRenderer* renderer = takePoolRenderer();
      if (renderer == nullptr) continue;
      render::Z3deRenderer::FrameParams params;
      // A model scene is projected over the whole UI screen, not over its rectangle. drawUi
      // matches this with a viewport of the full target.
      params.viewportWidth = static_cast<float>(sw);
      params.viewportHeight = static_cast<float>(sh);
      params.nearDistance = draw.near;
      params.farDistance = draw.far;
      params.fogStart = draw.fogStart;
      params.fogEnd = draw.fogEnd;
      params.grayscale = settings.grayscale != 0;
      renderer->upload(draw.buckets, params);
      layer.renderers[layer.rendererCount++] = renderer;
    }
    if (layer.rendererCount == 0) continue;
    // Converts the scene's rectangle from UI screen units to pixels of the target. A layer with an
    // empty rectangle is dropped, though its renderers stay taken until the next preparation.
    PixelRect const rect = layerPixelRect(scene.rect, sw, sh, width, height);
    if (rect.width <= 0 || rect.height <= 0) continue;
    layer.x = rect.x;
    layer.y = rect.y;
    layer.width = rect.width;
    layer.height = rect.height;
    layers_.push_back(layer);
  }
}

// ensureTarget would repeat these comparisons anyway; making them first keeps the log line below
// to frames where something was created. View depth is required when linearDepth is set, and
// otherwise one from before is left as it is.
bool GameView::ensureMsaaTargets(uint32_t width, uint32_t height, int samples, bool linearDepth) {
  bool const colourOk = msaaColour_.texture != nullptr && msaaColour_.width == width &&
                        msaaColour_.height == height && msaaColour_.samples == samples;
  bool const depthOk = msaaDepth_.texture != nullptr && msaaDepth_.width == width && msaaDepth_.height == height &&
                       msaaDepth_.samples == samples;
  bool const viewDepthOk = !linearDepth || (msaaViewDepth_.texture != nullptr && msaaViewDepth_.width == width &&
                                            msaaViewDepth_.height == height && msaaViewDepth_.samples == samples);
  if (colourOk && depthOk && viewDepthOk) return true;
  bool const made =
      ensureTarget(msaaColour_, swapchainFormat_, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, width, height, samples) &&
      (!linearDepth || ensureTarget(msaaViewDepth_, SDL_GPU_TEXTUREFORMAT_R32_FLOAT,
                                    SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, width, height, samples)) &&
      ensureTarget(msaaDepth_, SDL_GPU_TEXTUREFORMAT_D32_FLOAT, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET, width,
                   height, samples);
  if (!made) {
    spdlog::warn("MSAA {}x: targets not created ({}), frame without MSAA", samples, SDL_GetError());
    return false;
  }
  spdlog::info("MSAA: {}x requested, {}x used ({} x {})", session_ ? session_->msaa() : samples, samples, width,
               height);
  return true;
}

// Makes targets of factor times the frame's size: 1280 x 720 at factor 4 gives 5120 x 2880, plus a
// half step of 2560 x 1440. superFactor_ is set once all of them exist, so the early return need
// not look at the half step.
bool GameView::ensureSupersamplingTargets(uint32_t width, uint32_t height, int factor) {
  uint32_t const w = width * static_cast<uint32_t>(factor);
  uint32_t const h = height * static_cast<uint32_t>(factor);
  if (superFactor_ == factor && superColour_.texture != nullptr && superColour_.width == w &&
      superColour_.height == h && superDepth_.texture != nullptr) {
    return true;
  }
  SDL_GPUTextureUsageFlags const colourUsage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
  bool made = ensureTarget(superColour_, swapchainFormat_, colourUsage, w, h, 1) &&
              ensureTarget(superDepth_, SDL_GPU_TEXTUREFORMAT_D32_FLOAT, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET, w,
                           h, 1);
  if (made && factor == 4) {
    made = ensureTarget(superHalf_, swapchainFormat_, colourUsage, width * 2, height * 2, 1);
  } else {
    releaseTarget(superHalf_);
  }
  if (!made) {
    // A factor of 0 matches no request, so the next frame cannot take the early return with an
    // incomplete set.
    superFactor_ = 0;
    spdlog::warn("Supersampling {}x: targets not created ({}), frame without supersampling", factor, SDL_GetError());
    return false;
  }
  superFactor_ = factor;
  return true;
}

// Draws all prepared entries in one pass. With clear set it starts the scene; without, it goes on
// with the colour and depth of an earlier pass. A null viewDepth leaves out the second colour
// target, and the renderers' writesViewDepth must be set to agree before the call.
void GameView::drawScene(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* colour, SDL_GPUTexture* resolve,
                         SDL_GPUTexture* depth, bool clear, SDL_GPUTexture* viewDepth,
                         SDL_GPUTexture* viewDepthResolve, SDL_GPUTexture* environment, int passKind) {
  std::array<SDL_GPUColorTargetInfo, 2> targets{};
  targets[0].texture = colour;
  targets[0].clear_color = SDL_FColor{clearColour_[0], clearColour_[1], clearColour_[2], 1.0f};
  targets[0].load_op = clear ? SDL_GPU_LOADOP_CLEAR : SDL_GPU_LOADOP_LOAD;
  // The multisampled colour is stored as well as resolved, because the occlusion composite and the
  // translucent pass continue on it. View depth is read in resolved form, so its samples need not
  // be stored.
  targets[0].store_op = resolve != nullptr ? SDL_GPU_STOREOP_RESOLVE_AND_STORE : SDL_GPU_STOREOP_STORE;
  targets[0].resolve_texture = resolve;
  targets[1].texture = viewDepth;
  targets[1].clear_color = SDL_FColor{0.0f, 0.0f, 0.0f, 0.0f};
  targets[1].load_op = SDL_GPU_LOADOP_CLEAR;
  targets[1].store_op = viewDepthResolve != nullptr ? SDL_GPU_STOREOP_RESOLVE : SDL_GPU_STOREOP_STORE;
  targets[1].resolve_texture = viewDepthResolve;
  SDL_GPUDepthStencilTargetInfo depthInfo{};
  depthInfo.texture = depth;
  depthInfo.clear_depth = 0.0f;  // the depth buffer holds 1 / z: nearer is greater
  depthInfo.load_op = clear ? SDL_GPU_LOADOP_CLEAR : SDL_GPU_LOADOP_LOAD;
  // Depth is kept so that the translucent pass can load it and be tested against what was drawn
  // before.
  depthInfo.store_op = SDL_GPU_STOREOP_STORE;
  depthInfo.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
  depthInfo.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
  SDL_GPURenderPass* pass =
      SDL_BeginGPURenderPass(commands, targets.data(), viewDepth != nullptr ? 2 : 1, depth ? &depthInfo : nullptr);
  if (pass == nullptr) return;
  std::span<SDL_GPUTexture* const> const pages =
      textures_ ? textures_->pageTextures() : std::span<SDL_GPUTexture* const>{};
  for (PreparedEntry const& entry : entries_) entry.renderer->draw(commands, pass, pages, environment, passKind);
  SDL_EndGPURenderPass(pass);
}

// A pass cannot sample the texture it draws into, so an effect reads this copy while writing the
// original. It must be made between passes and again for each effect, as copyB_ holds the picture
// of that moment.
bool GameView::copyForEffect(SDL_GPUCommandBuffer* commands, uint32_t width, uint32_t height) {
  if (offscreenA_.texture == nullptr || copyB_.texture == nullptr) return false;
  blit(commands, offscreenA_.texture, width, height, copyB_.texture, width, height, SDL_GPU_FILTER_NEAREST);
  return true;
}

// Shift comes first and acts on the scene alone. Then each segment draws its batches, its noise
// and its 3D layers, so a later segment lies over all of an earlier one. Shift and noise are
// skipped when drawing straight to the target, since they need the copy of the offscreen picture.
void GameView::drawUi(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* scene, SDL_GPUTexture* target,
                      uint32_t width, uint32_t height) {
  if (!ui_ || !uiPrepared_) return;
  bool const offscreen = scene != target;
  if (ui_->shiftVertexCount() > 0 && offscreen && copyForEffect(commands, width, height)) {
    if (SDL_GPURenderPass* pass = beginColourPass(commands, scene)) {
      ui_->drawShift(commands, pass, width, height, copyB_.texture);
      SDL_EndGPURenderPass(pass);
    }
  }
  std::span<SDL_GPUTexture* const> const pages = textures_->pageTextures();
  for (render::UiRenderer::Segment const& segment : ui_->segments()) {
    if (segment.endBatch > segment.firstBatch) {
      if (SDL_GPURenderPass* pass = beginColourPass(commands, scene)) {
        ui_->drawBatches(commands, pass, width, height, segment.firstBatch, segment.endBatch);
        SDL_EndGPURenderPass(pass);
      }
    }
    if (segment.noise != nullptr && offscreen && copyForEffect(commands, width, height)) {
      if (SDL_GPURenderPass* pass = beginColourPass(commands, scene)) {
        ui_->drawNoise(commands, pass, width, height, copyB_.texture, segment);
        SDL_EndGPURenderPass(pass);
      }
    }
    if (segment.uiScene == nullptr) continue;
    for (PreparedLayer const& layer : layers_) {
      if (layer.segment != &segment) continue;
      // Each layer has its own pass so that depth starts empty: a later layer covers an earlier
      // one whatever their distances. windowDepth_ can be reused because the scene passes are
      // finished by now.
      SDL_GPURenderPass* pass = beginColourPass(commands, scene, windowDepth_.texture);
      if (pass == nullptr) continue;
      // The scissor keeps a model layer inside its rectangle, which its full-size viewport would
      // not do.
      SDL_Rect const scissor{layer.x, layer.y, layer.width, layer.height};
      SDL_GPUViewport viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
      if (segment.uiScene->sceneId == 1) {
        // A world view fills its rectangle; a model's vertices already carry the rectangle's offset.
        viewport = {static_cast<float>(layer.x), static_cast<float>(layer.y), static_cast<float>(layer.width),
                    static_cast<float>(layer.height), 0.0f, 1.0f};
      }
      SDL_SetGPUViewport(pass, &viewport);
      SDL_SetGPUScissor(pass, &scissor);
      // The areas of one world view share this pass and its depth buffer, so they hide each other
      // by distance.
      for (render::Z3deRenderer* renderer : std::span(layer.renderers).first(layer.rendererCount)) {
        renderer->draw(commands, pass, pages, nullptr, render::Z3deRenderer::kPassAll);
      }
      SDL_EndGPURenderPass(pass);
      ++choices_.layersDrawn;
    }
  }
}

// Prepares the frame on the CPU, then records its passes into commands. It does not submit them:
// the caller does, and calls postFrame afterwards to collect a thumbnail. An empty window records
// nothing.
void GameView::render(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* target, uint32_t width, uint32_t height) {
  if (commands == nullptr || target == nullptr || width == 0 || height == 0) return;
  ensureTarget(windowDepth_, SDL_GPU_TEXTUREFORMAT_D32_FLOAT, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET, width,
               height, 1);
  timings_ = {};
  choices_ = {};
  bool const ready = session_ && startRenderers();
  game::ViewSession* session = ready ? session_.get() : nullptr;

  // Reset first, because prepareSceneLayers and drawUi use the UI's segments when this is set. The
  // UI is composed before prepareFrame for the same reason: its segments say which 3D layers to
  // prepare.
  uiPrepared_ = false;
  if (session != nullptr) {
    if (automation_.forceNoise) session->setNoiseState(0, 1, 8);
    if (render::Ui2dList const* list = session->compose2dFrame()) {
      auto const [screenWidth, screenHeight] = session->screenSize();
      ui_->prepare(*list, screenWidth > 0 ? screenWidth : 640, screenHeight > 0 ? screenHeight : 480,
                   session->uiSources());
      uiPrepared_ = true;
    }
  }

  bool prepared = false;
  if (session != nullptr) {
    double const start = perfNowMs();
    session->applyPoses();
    session->prepareShadows();
    timings_.prep = perfNowMs() - start;
    render::TexturePool& pool = textures_->pool();
    // Eviction runs before the count is read, so that a difference later on can come from
    // prepareFrame alone.
    pool.evictUnused();
    uint64_t clears = pool.clearCount();
    prepared = prepareFrame(width, height);
    // A clear halfway drops textures that entries prepared earlier in this frame still refer to,
    // so everything is prepared once more. A second clear is logged and the frame is drawn anyway.
    // The submit and upload timings add up both runs.
    if (pool.clearCount() != clears) {
      spdlog::warn("Game view: frame {}: full texture pool cleared during preparation, preparing again", stepCount_);
      clears = pool.clearCount();
      prepared = prepareFrame(width, height);
      if (pool.clearCount() != clears) {
        spdlog::warn("Game view: frame {}: the frame's models do not fit in the texture pool", stepCount_);
      }
    }
    textures_->uploadPages();
  }
  choices_.entries = entries_.size();

  SDL_GPUTexture* environment = nullptr;
  if (session != nullptr) {
    if (formats::ThreeDoModel const* sky = session->skyModel()) {
      render::ModelMaterials const materials = textures_->materialsFor(*sky);
      auto const pages = textures_->pageTextures();
      // The environment texture is the page that holds the sky model's first material. It stays
      // null without a sky, or when that page is not among the pool's pages.
      if (materials.pageCount > 0 && materials.pages[0] < pages.size()) environment = pages[materials.pages[0]];
    }
  }

  // Offscreen drawing for the thumbnail, the UI's frame effects and film grain.
  bool const grain = prepared && filmGrainReady_ && session != nullptr && session->filmGrain() > 0;
  SDL_GPUTexture* scene = target;
  // These effects need a picture that can be sampled or read back. If either texture cannot be
  // made, scene stays the target, and the later tests on it skip the effects rather than the
  // frame.
  if (session != nullptr && (session->thumbnailRequested() || (uiPrepared_ && ui_->hasEffects()) || grain)) {
    SDL_GPUTextureUsageFlags const usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    if (ensureTarget(offscreenA_, swapchainFormat_, usage, width, height, 1) &&
        ensureTarget(copyB_, swapchainFormat_, usage, width, height, 1)) {
      scene = offscreenA_.texture;
    }
  }
  choices_.offscreen = scene != target;

  double const encodeStart = perfNowMs();
  bool const nearest = session != nullptr && session->nearestTextureFilter();
  // Covers pool renderers that have no layer this frame too, so none keeps settings from an
  // earlier one.
  auto forEachRenderer = [&](auto&& apply) {
    for (auto& renderer : mainRenderers_) {
      if (renderer) apply(*renderer);
    }
    for (auto& renderer : layerPool_) apply(*renderer);
  };
  forEachRenderer([&](render::Z3deRenderer& r) { r.nearestFiltering = nearest; });

  int factor = supersamplingFactor(session != nullptr ? session->supersampling() : 1, width, height);
  // When the larger targets cannot be made, the factor falls back to 1 before the sizes below are
  // worked out from it.
  if (factor > 1 && !ensureSupersamplingTargets(width, height, factor)) factor = 1;
  uint32_t const sceneWidth = width * static_cast<uint32_t>(factor);
  uint32_t const sceneHeight = height * static_cast<uint32_t>(factor);
  SDL_GPUTexture* sceneColour = factor > 1 ? superColour_.texture : scene;
  SDL_GPUTexture* sceneDepth = factor > 1 ? superDepth_.texture : windowDepth_.texture;
  choices_.supersampling = factor;

  bool occlusion = prepared && ssaoReady_ && session->ambientOcclusion();
  // Single-sampled in either case: with multisampling it receives the resolved view depth,
  // otherwise the scene writes it directly.
  if (occlusion && !ensureTarget(viewDepth_, SDL_GPU_TEXTUREFORMAT_R32_FLOAT,
                                 SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, sceneWidth,
                                 sceneHeight, 1)) {
    spdlog::warn("SSAO: linear depth not created ({})", SDL_GetError());
    occlusion = false;
  }
  choices_.ambientOcclusion = occlusion;
  forEachRenderer([&](render::Z3deRenderer& r) { r.writesViewDepth = occlusion; });

  int samples = 1;
  if (prepared) {
    // Asked at the supersampled size, since that is the size of the multisampled targets. Without
    // a prepared area the frame stays at one sample.
    samples = multisampleCount(session->msaa(), sceneWidth, sceneHeight,
                               [this](int count) { return supportsSampleCount(count); });
    if (samples > 1 && !ensureMsaaTargets(sceneWidth, sceneHeight, samples, occlusion)) samples = 1;
  }
  choices_.samples = samples;
  // Set after the fallback to one sample, because the renderers' level has to match the targets
  // that are really used.
  forEachRenderer([&](render::Z3deRenderer& r) { r.multisampleLevel = multisampleLevelOf(samples); });

  if (samples > 1) {
    // With ambient occlusion the colour is resolved again after the composite;
    // resolving it here too keeps both colour targets of the pass resolved alike.
    drawScene(commands, msaaColour_.texture, sceneColour, msaaDepth_.texture, true,
              occlusion ? msaaViewDepth_.texture : nullptr, occlusion ? viewDepth_.texture : nullptr, environment,
              occlusion ? 1 : 0);
  } else {
    drawScene(commands, sceneColour, nullptr, sceneDepth, true, occlusion ? viewDepth_.texture : nullptr, nullptr,
              environment, occlusion ? 1 : 0);
  }
  // With occlusion the scene is drawn in two parts. The first pass leaves out translucent surfaces
  // and fills the view depth, the composite darkens the colour, and then the translucent surfaces
  // are drawn over it, so they are not darkened by what lies behind them.
  if (occlusion) {
    SDL_GPUTexture* colour = samples > 1 ? msaaColour_.texture : sceneColour;
    // The occlusion is worked out at the frame's size, in the frame-size
    // projection of the prepared view; the pass reads the supersampled view
    // depth at its own resolution.
    ssao_.render(commands, viewDepth_.texture, colour, width, height, ssaoParams_, static_cast<uint32_t>(samples));
    // The translucent pass has a single colour target, so view depth output must be off before it
    // is drawn.
    forEachRenderer([&](render::Z3deRenderer& r) { r.writesViewDepth = false; });
    // Loads the colour and depth of the first pass. With multisampling this also resolves the
    // composited colour, replacing the earlier resolve.
    drawScene(commands, colour, samples > 1 ? sceneColour : nullptr, samples > 1 ? msaaDepth_.texture : sceneDepth,
              false, nullptr, nullptr, environment, render::Z3deRenderer::kPassTranslucent);
  }

  if (factor > 1) {
    // A linear filter reads 2 x 2 pixels, so going from 4x to 1x in one step would use 4 of the 16
    // pixels behind each result. Two halvings let all 16 count.
    if (factor == 4 && superHalf_.texture != nullptr) {
      blit(commands, superColour_.texture, sceneWidth, sceneHeight, superHalf_.texture, width * 2, height * 2,
           SDL_GPU_FILTER_LINEAR);
      blit(commands, superHalf_.texture, width * 2, height * 2, scene, width, height, SDL_GPU_FILTER_LINEAR);
    } else {
      blit(commands, superColour_.texture, sceneWidth, sceneHeight, scene, width, height, SDL_GPU_FILTER_LINEAR);
    }
  }

  // Read before grain and UI are drawn, so the thumbnail shows the scene without them.
  if (session != nullptr && session->thumbnailRequested() && scene == offscreenA_.texture) {
    uint32_t const bytes = width * height * 4;
    // Four bytes a pixel: 1280 x 720 needs 3686400. The buffer is replaced when it is too small
    // and kept when the window shrinks. A failed creation leaves the capacity at 0, so the next
    // request tries again.
    if (thumbnailBuffer_ == nullptr || thumbnailCapacity_ < bytes) {
      if (thumbnailBuffer_ != nullptr) SDL_ReleaseGPUTransferBuffer(device_, thumbnailBuffer_);
      SDL_GPUTransferBufferCreateInfo info{};
      info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD;
      info.size = bytes;
      thumbnailBuffer_ = SDL_CreateGPUTransferBuffer(device_, &info);
      thumbnailCapacity_ = thumbnailBuffer_ != nullptr ? bytes : 0;
    }
    if (thumbnailBuffer_ != nullptr) {
      SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
      SDL_GPUTextureRegion region{};
      region.texture = offscreenA_.texture;
      region.w = width;
      region.h = height;
      region.d = 1;
      // Row length and row count stay 0, which SDL takes as tightly packed. postFrame relies on
      // rows of exactly width * 4 bytes.
      SDL_GPUTextureTransferInfo transfer{};
      transfer.transfer_buffer = thumbnailBuffer_;
      SDL_DownloadFromGPUTexture(copy, &region, &transfer);
      SDL_EndGPUCopyPass(copy);
      // The size is remembered with the request, because the window may have another size by the
      // time postFrame reads the buffer.
      thumbnailWidth_ = width;
      thumbnailHeight_ = height;
      thumbnailPending_ = true;
      choices_.thumbnailRead = true;
    }
  }

  if (grain && scene == offscreenA_.texture && copyForEffect(commands, width, height)) {
    // SDL_GetTicks counts milliseconds, so the seed changes 30 times a second whatever the frame
    // rate: 33 ms gives 0, 34 ms gives 1 and 1000 ms gives 30.
    uint32_t const seed = static_cast<uint32_t>(SDL_GetTicks() * 3 / 100);
    filmGrain_.render(commands, copyB_.texture, offscreenA_.texture, width, height, session->filmGrain(), seed);
    choices_.filmGrain = true;
  }

  // Drawn after the grain so that text and menus stay free of it.
  if (session != nullptr) drawUi(commands, scene, target, width, height);

  if (scene != target) blit(commands, scene, width, height, target, width, height, SDL_GPU_FILTER_NEAREST);
  // This is the CPU time spent recording the passes, not the time the GPU takes to run them.
  timings_.encode = perfNowMs() - encodeStart;
}

// Collects the thumbnail that render copied to the download buffer. Call it after the frame's
// commands are submitted: waiting for an idle GPU covers submitted work alone. The wait stalls the
// program, so it is confined to frames with a pending thumbnail.
void GameView::postFrame() {
  if (!thumbnailPending_ || !session_ || thumbnailBuffer_ == nullptr || device_ == nullptr) return;
  // Cleared before anything can fail, so a failed mapping is not retried on the same buffer; a new
  // copy has to be recorded first.
  thumbnailPending_ = false;
  SDL_WaitForGPUIdle(device_);
  auto const* mapped = static_cast<uint8_t const*>(SDL_MapGPUTransferBuffer(device_, thumbnailBuffer_, false));
  if (mapped == nullptr) return;
  int const width = static_cast<int>(thumbnailWidth_);
  int const height = static_cast<int>(thumbnailHeight_);
  std::vector<uint8_t>& pixels = thumbnailPixels_;
  // Copied out so that the buffer can be unmapped at once and the columns trimmed in the view's
  // own memory.
  pixels.assign(mapped, mapped + static_cast<size_t>(width) * height * 4);
  SDL_UnmapGPUTransferBuffer(device_, thumbnailBuffer_);
  int kept = width;
  // A positive pillarbox offset means bars at the sides. They are cut from pixels in place, and
  // kept becomes the new row width for the thumbnail.
  if (session_->pillarboxOffset() > 0) kept = keepMiddleColumns(pixels, width, height);
  // The offscreen texture was made in the swapchain's format, so that format tells the order of
  // the red and blue bytes.
  bool const bgra = swapchainFormat_ == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
  session_->takeThumbnail(render::makeSaveThumbnail(pixels, kept, height, bgra));
}

}  // namespace zalvern::debug
