// Parses arbitrary 3DO models; a parsed model's ranges and links must lie
// inside its own tables.
#include <cstddef>
#include <cstdint>

#include "formats/three_do_model.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern::formats;
  auto header = parseThreeDoHeader({data, size});
  auto result = parseThreeDoModel({data, size});
  if (!result.ok()) return 0;
  // A model that parses implies that its header, read alone from the same bytes, parses too.
  if (!header.ok()) __builtin_trap();
  ThreeDoModel const& model = result.value();
  auto const nodeCount = static_cast<int64_t>(model.nodes.size());
  for (auto const& node : model.nodes) {
    // Widened to 64 bits before the addition, so that a first index near the top of a 32-bit range
    // cannot wrap round to a small sum and pass.
    if (uint64_t{node.firstVertex} + node.vertexCount > model.vertices.size()) __builtin_trap();
    if (uint64_t{node.firstTriangle} + node.triangleCount > model.triangles.size()) __builtin_trap();
    if (uint64_t{node.firstQuad} + node.quadCount > model.quads.size()) __builtin_trap();
    // A negative link passes: only the upper end is tested here.
    if (node.parent >= nodeCount || node.child >= nodeCount || node.sibling >= nodeCount) __builtin_trap();
  }
  // The top node has to exist, so a model without nodes must be refused by the parser.
  if (model.topNode < 0 || model.topNode >= nodeCount) __builtin_trap();
  for (auto const& light : model.lights) {
    std::array<float, 3> min{}, max{};
    light.bounds(min, max);
  }
  (void)findLightEffectNodes(model);
  return 0;
}
