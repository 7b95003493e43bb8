/*
 * Builds the data of a small outdoor area in code and writes it as the files that a game folder
 * would hold. The graph, the animation classes and the skin model are made independently, then
 * writeOutdoorArea serialises them under the fixture's names. They refer to each other by number
 * and name, so a changed id, path index or file name has to be changed on both sides.
 */
#include "tests/support/outdoor_fixture.h"

#include <bit>

#include "tests/support/opt_writer.h"

namespace zalvern::testing {

formats::OptGraph outdoorGraph() {
  formats::OptGraph g;
  g.firstPasserPath = 0;
  g.firstSliderPath = 2;
  g.passerSpacing = 1;
  g.sliderSpacing = 2;
  for (int16_t p = 0; p < 4; ++p) {
    float const x = 500.0f * p;
    // Path p starts 500 p units along x and owns points 4 p to 4 p + 3 and the single link p: path
    // 2 starts at x = 1000 with points 8 to 11.
    g.paths.push_back({{x, 0.0f, 0.0f}, static_cast<int16_t>(p * OutdoorFixture::kPointsPerPath), p, 1,
                       OutdoorFixture::kPointsPerPath});
  }
  for (int i = 0; i < 4 * OutdoorFixture::kPointsPerPath; ++i) {
    // A point holds its segment and no position, so all of them are alike; -1 means no spot.
    g.points.push_back({{0.0f, 0.0f, OutdoorFixture::kSegmentLength}, -1});
  }
  // Point 1 is the second of path 0, and point 6 the third of path 1 (4 + 2).
  g.points[1].spot = 0;
  g.points[6].spot = 1;
  // Both spots name animation 5, which only class 1 has below.
  g.spots = {{{20.0f, 0.0f, 0.0f}, 90.0f, 5, 2, 0}, {{-20.0f, 0.0f, 0.0f}, 270.0f, 5, 0, 0}};
  // Links are indexed like the paths: 0 and 1 join each other, as do 2 and 3. Links 0 and 2 share
  // branch point 0 and junction group 0, while the links back have no branch points and group -1.
  g.links = {{1, 0, 0, 1, 0}, {0, 0, -1, 0, 0}, {3, 0, 0, 1, 0}, {2, 0, -1, 0, 0}};
  g.branchPoints = {{{0.0f, 0.0f, 50.0f}, 0, 0}};
  g.junctions = {{0, 1, 0}};
  g.junctionMembers = {0};
  return g;
}

namespace {

// `frames` frames of a root track moving `step` units forwards each frame
// (the models face -z).
AnimBankSpec rootMotionBank(int frames, float step) {
  // The keys are motions per frame, not running positions, so all frames get the same key and a
  // step of 0 stands still.
  AnimBankSpec bank;
  bank.frameCount = static_cast<uint32_t>(frames);
  AnimTrackSpec root;
  root.id = 1;
  root.name = "root";
  for (int f = 0; f < frames; ++f) root.translations.push_back({0.0f, 0.0f, -step});
  // A track without keys comes before the root, so the root is at index 1, equal to its id.
  bank.tracks = {AnimTrackSpec{0, "empty", {}, {}}, root};
  return bank;
}

}  // namespace

std::vector<AniClassSpec> crowdAnimationClasses() {
  AnimBankSpec const walk = rootMotionBank(OutdoorFixture::kWalkFrames, OutdoorFixture::kWalkStep);
  // The second walk is slower, 8 units a frame against 10, so the two can be told apart by the
  // distance covered.
  AnimBankSpec const stroll = rootMotionBank(OutdoorFixture::kWalkFrames, 0.8f * OutdoorFixture::kWalkStep);
  AnimBankSpec const spot = rootMotionBank(OutdoorFixture::kSpotFrames, 0.0f);
  AniClassSpec one{1, 0, {}, {}};
  one.animations = {{9, 1, walk, {}, {-1, -1}, "walk1"},
                    {3, 5, spot, {}, {-1, -1}, "spot"},
                    {9, 2, stroll, {}, {-1, -1}, "walk1b"}};
  AniClassSpec two{2, 0, {}, {}};
  two.animations = {{9, 1, walk, {}, {-1, -1}, "walk2"}};
  return {one, two};
}

std::vector<AniClassSpec> outdoorAnimationClasses() {
  AnimBankSpec walk;
  walk.frameCount = OutdoorFixture::kWalkFrames;
  AnimTrackSpec root;
  root.id = 1;
  root.name = "root";
  // The motion of each frame, forwards: the models face -z.
  for (int f = 0; f < OutdoorFixture::kWalkFrames; ++f) {
    root.translations.push_back({0.0f, 0.0f, -OutdoorFixture::kWalkStep});
  }
  walk.tracks = {AnimTrackSpec{0, "empty", {}, {}}, root};
  AniClassSpec one{1, 0, {}, {}};
  one.animations = {{9, 1, walk, {}, {-1, -1}, "walk1"},
                    {3, 5, std::nullopt, {}, {-1, -1}, "spot"},
                    {9, 2, std::nullopt, {}, {-1, -1}, "walk1b"}};
  AniClassSpec two{2, 0, {}, {}};
  two.animations = {{9, 1, walk, {}, {-1, -1}, "walk2"}};
  return {one, two};
}

namespace {

ThreeDoNodeFixture skinNode(uint32_t id, std::string name, uint32_t parent, uint32_t child, uint32_t sibling,
                            float radius, int triangles) {
  ThreeDoNodeFixture n;
  n.id = id;
  n.name = std::move(name);
  n.parentId = parent;
  n.childId = child;
  n.siblingId = sibling;
  // The node's values are raw 32-bit words, so the radius goes in as its bit pattern and not as a
  // converted integer.
  n.values[0] = std::bit_cast<uint32_t>(radius);
  if (triangles > 0) {
    // All triangles share the same three corners: their number tells the levels of detail apart,
    // not their shape. A count of 0 leaves the node without geometry.
    n.vertices.resize(3);
    formats::ThreeDoModel::Triangle t;
    t.corners = {0, 1, 2};
    n.triangles.assign(static_cast<std::size_t>(triangles), t);
  }
  return n;
}

}  // namespace

ThreeDoModelFixture skinFixture() {
  constexpr uint32_t kNone = 0xFFFFFFFF;
  ThreeDoModelFixture f;
  // The roots are chained as siblings: the top node 1 leads to 2, whose first child 3 leads to 4.
  // Ids, order and links must be changed together.
  f.nodes = {skinNode(1, "lod1", kNone, kNone, 2, OutdoorFixture::kSecondLevelRadius, 1),
             skinNode(2, "lod0", kNone, 3, kNone, OutdoorFixture::kFirstLevelRadius, 2),
             skinNode(3, "Piedg_l", 2, kNone, 4, 5.0f, 0), skinNode(4, "Piedd_r", 2, kNone, kNone, 5.0f, 0)};
  f.topNodeId = 1;
  return f;
}

formats::Area outdoorArea(uint32_t class1Mask, uint32_t class2Mask, uint16_t sliderMask, uint16_t motoMask) {
  formats::Area area;
  // The name of the graph file without its extension; it must keep matching kGraphName, as the
  // next line must match kAnimationName.
  area.pathGraphName = "OUTDOOR";
  area.animationSetName = "OUTDOOR";
  area.pedestrianSkins = {class1Mask, class2Mask};
  area.vehicleSkins = {sliderMask, motoMask};
  return area;
}

void writeOutdoorArea(TempFolder const& folder, formats::OptGraph const& graph,
                      std::vector<AniClassSpec> const& classes, std::vector<std::string> const& skinNames) {
  folder.write(std::string("TRAJECTOIRES/") + OutdoorFixture::kGraphName, writeOpt(graph).data());
  folder.write(std::string("ANIMS/") + OutdoorFixture::kAnimationName, writeAniFile(classes).bytes);
  // Serialised once and written under each name, so the skins differ in nothing but their file
  // names.
  std::vector<uint8_t> const skin = writeThreeDo(skinFixture()).data();
  for (std::string const& name : skinNames) folder.write("MESHES/PERSOS/" + name + ".3DO", skin);
}

}  // namespace zalvern::testing
