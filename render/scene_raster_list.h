#pragma once
// SceneRasterList: turns model instances into screen-space triangles on the
// CPU for one view. Every vertex of a drawn node is transformed, projected,
// coloured and lit once; faces only index those vertices. Triangles are
// clipped at the near plane, culled against the screen and the back face,
// and filed under a 14-bit material key (a head per key and an index chain in
// each triangle, no sorting). `buildDrawList` turns the list into one draw
// bucket per used key, in ascending key order, for the renderer.
//
// Submissions write into the scene node tree: the world positions of
// children, animated local rotations, override rotations and lit flags of
// instance roots. The per-node state of a submission lives in scratch arrays
// that are kept across submissions and reset only for the nodes listed.
//
// A list is meant to live between frames: `reset` begins a new view and keeps
// the memory of every array, and `buildDrawList` can refill a caller's bucket
// vector in place, so that a warm frame allocates nothing.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/three_do_model.h"
#include "game/scene/scene_node_tree.h"
#include "render/character_shadows.h"
#include "render/model_materials.h"
#include "render/raster_records.h"
#include "render/raster_sprite.h"
#include "render/scene_lights.h"
#include "render/view/view_math.h"

namespace zalvern::render {

struct RasterEnvironment {
  uint32_t minColour = 0;
  uint32_t maxColour = 0xFFFFFF;
  float scrollU = 0.0f;
  float scrollV = 0.0f;
  uint8_t secondLayer = 0;
  uint64_t triangleLimit = 131072;
  uint32_t shimmerPhase = 0;
  float shimmerPosition = 0.0f;
  uint8_t lighting = 0;
  uint8_t perPixelLights = 0;
  LightCache* lightCache = nullptr;
  uint32_t timeMs = 0;
};

class SceneRasterList {
 public:
  using ModelMaterials = render::ModelMaterials;

  // Node flag bits the raster list reads.
  static constexpr uint32_t kFlagNotDrawn = 0x1;          // neither drawn nor lending its vertices
  static constexpr uint32_t kFlagFollowsLender = 0x10;    // drawn only when its lending node is
  static constexpr uint32_t kFlagNoFarCull = 0x20000;
  static constexpr uint32_t kFlagSkippedByRays = 0x800000;
  static constexpr uint32_t kFlagScrollU = 0x1000000;
  static constexpr uint32_t kFlagScrollV = 0x2000000;
  static constexpr uint32_t kFlagSphereMap = 0x4000000;
  static constexpr uint32_t kFlagShimmer = 0x8000000;
  static constexpr uint32_t kFlagDoubleSided = 0x20000000;
  static constexpr uint32_t kNeverRasterised = kFlagNotDrawn | game::SceneNodeTree::kFlagHidden |
                                               game::SceneNodeTree::kFlagRenderSuppressed | kFlagSkippedByRays;

  // Material key bits.
  static constexpr uint32_t kKeyPageBits = 0x3F;
  static constexpr uint32_t kKeySecondLayer = 0x40;
  static constexpr uint32_t kKeyNoFog = 0x80;
  static constexpr uint32_t kKeyBlendA = 0x100;
  static constexpr uint32_t kKeyBlendB = 0x200;
  static constexpr uint32_t kKeyBlendC = 0x400;
  static constexpr uint32_t kKeyHalfDepth = 0x800;
  static constexpr uint32_t kKeyFogged = 0x1000;
  static constexpr uint32_t kKeyBlendD = 0x2000;
  static constexpr uint32_t kKeyCount = 16384;

  struct Stats {
    uint64_t objectsTested = 0;
    uint64_t objectsDrawn = 0;
    uint64_t nodesDrawn = 0;
    uint64_t facesTested = 0;
    uint64_t triangles = 0;
    uint64_t nearClipped = 0;
    uint64_t litInstances = 0;
    uint64_t lightApplications = 0;
  };

  struct Root {
    int32_t node = -1;
    uint8_t drawn = 0;
  };

  struct LodEntry {
    int32_t node = -1;
    float distance = 0.0f;
  };

  struct ObjectInstance {
    game::SceneNodeTree* tree = nullptr;
    int32_t group = 0;
    int32_t root = -1;
    LodEntry const* lods = nullptr;
    uint64_t lodCount = 0;
    std::array<float, 3> position{};
    std::array<float, 9> const* rotation = nullptr;
    formats::AnimBank const* animation = nullptr;
    float time = 0.0f;
    uint8_t lit = 1;
    int32_t lodBias = 2;
    float lodScale = 1.0f;
    formats::ThreeDoModel const* lightModel = nullptr;
    int32_t lightKey = -1;
  };

  struct LightSet {
    uint32_t first = 0;
    uint32_t count = 0;
  };

  SceneRasterList() : SceneRasterList(SceneView{}, RasterEnvironment{}) {}
  SceneRasterList(SceneView const& view, RasterEnvironment const& environment);

  // Empties the list for a new view and environment; its arrays keep their memory.
  void reset(SceneView const& view, RasterEnvironment const& environment);

  bool submitInstance(ObjectInstance const& instance, MaterialsProvider const& materials);
  void submitTree(game::SceneNodeTree& tree, int group, MaterialsProvider const& materials, int skipNode);
  void submitTreeNode(game::SceneNodeTree& tree, int group, int node, MaterialsProvider const& materials);
  void submitShadowMesh(CharacterShadows::Mesh const& mesh, MaterialsProvider const& materials);
  void submitSprites(std::span<RasterSprite const> sprites, MaterialsProvider const& materials);

  std::vector<uint32_t> usedKeys() const;
  std::vector<int32_t> trianglesOfKey(uint32_t key) const;
  std::vector<DrawBucket> buildDrawList(SceneView const& view, DrawListSettings const& settings) const;
  // The same buckets written into `buckets` from index `first` on; the vector
  // then ends after them. The buckets already there, and those a shorter
  // list left behind earlier, are refilled with their memory kept.
  void buildDrawList(SceneView const& view, DrawListSettings const& settings, std::vector<DrawBucket>& buckets,
                     std::size_t first = 0) const;
  // Takes the caller's buckets from `first` on into the list's spare store,
  // memory kept, for the draw lists it builds later.
  void releaseBuckets(std::vector<DrawBucket>& buckets, std::size_t first = 0) const;

  std::vector<Root> const& roots() const { return roots_; }
  Stats const& stats() const { return stats_; }
  std::vector<RasterTriangle> const& triangles() const { return triangles_; }
  std::vector<LightSet> const& lightSets() const { return lightSets_; }
  std::vector<RasterLight> const& lights() const { return lights_; }
  ViewTransform const& transform() const { return transform_; }
  FrustumPlanes const& planes() const { return planes_; }

  static uint32_t materialKey(uint32_t flags, bool secondLayer);

 private:
  struct NodeState {
    std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<float, 3> position{};
    std::vector<ClipVertex> clip;
    uint8_t drawn = 0;
    uint64_t stamp = 0;  // the submission that last wrote this state
  };

  struct Context {
    game::SceneNodeTree* tree = nullptr;
    int32_t group = 0;
    MaterialsProvider const* materials = nullptr;
    uint32_t nodeFlags = 0;
    uint32_t nodeKey = 0;
    std::vector<RasterLight> lights;
    std::vector<LightBox> lightBoxes;
    formats::ThreeDoModel const* lightModel = nullptr;
    int32_t lightKey = -1;
    bool isInstance = false;
  };

  // What a stored face carries besides its corners.
  struct Face {
    uint32_t page = 0;
    uint32_t keyBits = 0;
    int32_t alpha = 255;
    uint32_t flags = 0;
    int32_t sourceNode = -1;
  };

  // Where a light set's lights start in one bucket of a draw list; `next` chains the set's buckets.
  struct SetInBucket {
    uint32_t bucket = 0;
    uint32_t first = 0;
    int32_t next = -1;
  };

  // The working arrays of `buildDrawList`, kept between calls.
  struct DrawListScratch {
    std::vector<int32_t> bucketOfKey;
    std::vector<uint32_t> counts;
    std::vector<std::size_t> cursor;
    std::vector<int32_t> setHead;  // per light set: its first SetInBucket, -1 when none yet
    std::vector<SetInBucket> sets;
    std::vector<DrawBucket> spare;  // buckets a shorter list left behind, memory kept
  };

  Context& beginContext(game::SceneNodeTree* tree, int group, MaterialsProvider const& materials);
  void collectLights(Context& context, formats::ThreeDoModel const* model);
  void submitNode(Context& context, int node);
  void submitRoot(Context& context, int root, float radius);
  void transformNode(int node, NodeState& state, std::span<formats::ThreeDoModel::VertexRecord const> vertices,
                     std::array<float, 3> const& scale, bool lit, bool shimmer, bool sphereMap, uint32_t first);
  void lightRoot(Context& context, int root, float radius);
  void addLightSet(Context& context, std::span<float const> weights);
  void rasterizeNode(Context& context, int node);
  void clipNear(ClipVertex const& a, ClipVertex const& b, ClipVertex const& c, Face const& face);
  ClipVertex clipEdge(ClipVertex const& inside, ClipVertex const& outside) const;
  bool emitTriangle(ClipVertex a, ClipVertex b, ClipVertex c, Face const& face);
  bool emitQuadPair(std::array<ClipVertex, 4> const& corners, uint32_t key, Face const& face);
  void storeTriangle(ClipVertex const& a, ClipVertex const& b, ClipVertex const& c, uint32_t key, Face const& face);
  bool offScreen(std::initializer_list<ClipVertex const*> corners) const;
  bool full(uint64_t more = 1) const { return triangles_.size() + more > environment_.triangleLimit; }
  NodeState& stateOf(int node);
  NodeState const* currentState(int node) const;

  std::vector<Root> roots_;
  Stats stats_;
  SceneView view_;
  RasterEnvironment environment_;
  ViewTransform transform_;
  FrustumPlanes planes_;
  std::vector<RasterTriangle> triangles_;
  std::vector<int32_t> keyHeads_;
  std::vector<LightSet> lightSets_;
  std::vector<RasterLight> lights_;

  // Scratch kept across submissions.
  std::vector<NodeState> nodes_;
  std::vector<int> listed_;
  Context context_;                  // the submission under way
  std::vector<float> weights_;       // the light weights of one root
  std::vector<ClipVertex> points_;   // the projected points of a shadow mesh
  mutable DrawListScratch drawList_;
  uint64_t stamp_ = 0;
  game::SceneNodeTree const* stampTree_ = nullptr;
};

}  // namespace zalvern::render
