#pragma once
// SceneCollision: every geometric question the game asks of the scene's
// meshes. A segment's nearest hit (raycast), the first surface straight
// below a point (probeGround), the floor under a sphere dropped straight
// down with the tree it belongs to (probeFloor), the first contact of a
// sphere swept along a segment (sweepSphere), and the movement of a
// character's collision shape through the scene (moveAndSlide, with its
// touch spheres or one upright cylinder). It searches the node trees of the
// shown areas' decors, testing the triangles and quads of the 3DO model
// behind each scene node in that node's own frame. There is no spatial
// index: each query walks every node, pre-filtered by its bounding sphere,
// the ray against its box and per-vertex outcodes. The working buffers are
// kept between queries, so a query allocates nothing per node.

#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <vector>

#include "formats/three_do_model.h"
#include "game/characters/collision_geometry.h"
#include "game/scenario/repeated_messages.h"
#include "game/scene/scene_node_tree.h"
#include "math/rotation.h"

namespace zalvern::game {

// The trees a query searches, rebuilt by the session every step; a tree's
// index + 1 is the part number of the references found in it.
struct CollisionTreeList {
  std::vector<SceneNodeTree*> trees;
};

// {x min, y min, z min} and {x max, y max, z max}.
struct CollisionBox {
  Vec3 min{};
  Vec3 max{};
};

struct ResolvedObject {
  ObjectRef ref;
  SceneNodeTree::Node const* treeNode = nullptr;
  formats::ThreeDoModel::Node const* modelNode = nullptr;
  formats::ThreeDoModel const* model = nullptr;
};

struct SceneRayHit {
  Vec3 point{};  // world
  float distance = 0.0f;
  ObjectRef object;
  uint32_t faceIndex = 0;  // quads carry bit 31
};

struct GroundHit {
  ObjectRef object;
  Vec3 normal{};  // in the hit node's frame
  float distance = 0.0f;
};

struct SphereHit {
  Vec3 point{};   // in the hit node's frame
  Vec3 normal{};  // in that frame
  float distance = 0.0f;
};

struct FloorProbe {
  ObjectRef object{nullptr, -1, 0};
  float distance = 0.0f;
  float gap = 0.0f;
  Vec3 normal{};  // world
  Vec3 point{};   // world
  bool unambiguous = true;
  int32_t kind = 0;  // 0 none, 1 face interior, 2 edge
};

// The working record of one query.
struct CollisionQuery {
  static constexpr float kNone = FLT_MAX;
  Vec3 point{};
  int32_t firstPart = 0;
  ObjectRef firstObject{nullptr, -1, 0};
  ObjectRef otherObject{nullptr, -1, 0};
  float firstDistance = kNone, otherDistance = kNone;
  float firstGap = 0.0f, otherGap = 0.0f;
  Vec3 firstNormal{}, otherNormal{};
  Vec3 firstPoint{}, otherPoint{};
  int32_t firstKind = 0, otherKind = 0;
  math::Mat3 const* moverRotation = nullptr;
  Vec3 start{}, end{};
  float best = kNone;
  float bestGap = 0.0f;
  Vec3 startLocal{}, endLocal{};
  float radius = 0.0f;
  VertexTable vertices;
  ObjectRef current{nullptr, -1, 0};
  math::Mat3 currentRotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3 currentPosition{};
  Vec3 hitPoint{}, hitStartLocal{};
  int32_t hitKind = 0;  // 0 face interior, 1 edge
  Vec3 hitNormal{};     // in the hit node's frame
  ObjectRef hitObject{nullptr, -1, 0};
  int32_t hitSphere = -1;
  uint16_t const* hitFace = nullptr;
  int32_t hitVertexCount = 0;
  Vec3 direction{}, directionLocal{};
  int32_t skipSphere = -1;
  int32_t currentSphere = 0;
  uint32_t currentFace = 0;
  uint32_t hitFaceIndex = 0;
  uint32_t options = 0;  // bit 0 skip skipSphere, bit 1 full sphere offsets
  BlockedAxisMask sideMask = 0, downEndMask = 0, upEndMask = 0;
  Vec3 escapeNormal{};
  float cylinderTopOffset = 0.0f, cylinderBottomOffset = 0.0f;
  Vec3 cylinderTop{}, cylinderBottom{};
  Vec3 downLocal{0.0f, 1.0f, 0.0f};
  int32_t verticalSign = 0;
  int32_t contactEnd = 0;
  int32_t filter = 0;
};

// The moving character, filled by the caller.
struct CollisionMover {
  ObjectRef object;  // the character's own scene node
  formats::ThreeDoModel const* model = nullptr;  // its touch spheres
  float boundRadius = 0.0f;
  math::Mat3 rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3 position{};
};

struct MoverParams {
  float stepHeight = 11.811024f;
  float maxSlope = 30.0f;  // degrees
  float radiusFactor = 1.0f;
  ObjectRef const* only = nullptr;  // when set, the only node collided with
};

// 0..6: which directions a contact may block and how the shape moves.
using MoveMode = int;
enum ShapeKind : int { kTouchSpheres = 0, kUprightCylinder = 1 };

class SceneCollision {
 public:
  // Node flags the queries read.
  static constexpr uint32_t kFlagNoCollision = 0x41;
  static constexpr uint32_t kFlagFilteredFromRays = 0x800;
  static constexpr uint32_t kFlagHiddenFromRays = 0x800000;
  // Solid ground: rays and probes find it, but it never stops a character.
  static constexpr uint32_t kFlagSolidGround = 0x20000000;
  static constexpr uint32_t kFlagWater = 0x8000000;
  static constexpr uint32_t kQuadBit = 0x80000000u;

  explicit SceneCollision(CollisionTreeList const* trees = nullptr) : trees(trees) {}

  ResolvedObject resolveObject(ObjectRef const& ref) const;
  bool raycast(Vec3 const& from, Vec3 const& to, SceneRayHit& out, int filter);
  bool probeGround(float x, float y, float z, GroundHit& out);
  FloorProbe probeFloor(float x, float y, float z, float radius, float tolerance);
  bool sweepSphere(Vec3 const& from, Vec3 const& to, float radius, SphereHit& out);
  // Moves the mover's shape by the motion, stopping 1 unit short of the first
  // contact, pushing out of a contact closer than 1 unit and sliding the rest
  // along it, for up to three passes. True when some pass met a contact.
  bool moveAndSlide(CollisionMover& mover, Vec3 const& motion, Vec3& blocked, MoveMode mode, ShapeKind shape,
                    MoverParams const& params, std::function<void(Vec3 const&)> const& moved);

  // Faces whose corners point outside their node's vertices, once per model.
  RepeatedMessages const& warnings() const { return warnings_; }

  uint64_t edgeTests = 0;
  ObjectRef lastHit{nullptr, -1, 0};
  CollisionTreeList const* trees = nullptr;

 private:
  struct Face {
    Vec3 normal{};
    float d = 0.0f;
    uint16_t const* corners = nullptr;
    int count = 0;
  };
  struct Shape;

  template <class Test>
  void visitCandidates(CollisionBox const& box, Test&& test, ObjectRef const* only);
  // Sets the query's current node and vertices; false without vertices.
  bool enterNode(CollisionQuery& q, ResolvedObject const& node);
  template <class FaceTest>
  void visitFaces(CollisionQuery& q, ResolvedObject const& node, CollisionBox const& localBox, FaceTest&& test);
  Vec3 toLocal(CollisionQuery const& q, Vec3 const& world) const;
  Vec3 turnLocal(CollisionQuery const& q, Vec3 const& direction) const;

  void raycastNode(CollisionQuery& q, ResolvedObject const& node);
  void raycastFace(CollisionQuery& q, Face const& f);
  void dropPointOnFace(CollisionQuery& q, Face const& f);
  void dropSphereOnFace(CollisionQuery& q, Face const& f);
  void sweepSphereNode(CollisionQuery& q, ResolvedObject const& node);
  void sweepSphereFaces(CollisionQuery& q, ResolvedObject const& node);
  void sweepSphereFace(CollisionQuery& q, Face const& f);

  // The character sweep.
  void buildShape(CollisionMover const& mover, MoverParams const& params, bool skipFoot, CollisionQuery& q,
                  Shape& shape) const;
  void sweepMoverSpheres(CollisionQuery& q, ResolvedObject const& node, Shape const& shape);
  void retestSphereHit(CollisionQuery& q, Shape const& shape);
  void prepareCylinder(CollisionQuery& q, ResolvedObject const& node);
  void sweepCylinderFaces(CollisionQuery& q, ResolvedObject const& node);
  void sweepCylinderFace(CollisionQuery& q, Face const& f);
  void sweepCylinderEdges(CollisionQuery& q, Face const& f);
  // The nearest contact an edge offers the cylinder: its distance along the
  // motion and the point on the edge.
  struct EdgeContact {
    float distance = FLT_MAX;
    Vec3 point{};
    // Keeps a strictly nearer contact; a negative distance only when the edge
    // point lies within the cylinder's body.
    void offer(float t, Vec3 const& at, bool withinBody);
  };
  // Casts a corner back along the motion against the cylinder's side: -1
  // above, 0 along, 1 below the cylinder for the entry point (for the corner
  // itself when the cast misses); an entry along the cylinder is offered.
  int cornerContact(CollisionQuery const& q, Vec3 const& corner, EdgeContact& nearest) const;
  void recordContact(CollisionQuery& q, Face const& f, float distance, int kind, Vec3 const& point, int end);

  RepeatedMessages warnings_;
  std::vector<uint8_t> outcodes_;
  std::vector<Vec3> sphereOffsets_;
  std::vector<float> sphereRadii_;
};

}  // namespace zalvern::game
