#pragma once
// OPT graphs: the trajectory graph of the crowds and the traffic. A 76-byte
// header with two node bounds and seven tables of fixed-size rows; the rows
// are copied, not interpreted.

#include <array>
#include <cstdint>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

struct OptGraph {
  struct Path {  // 24-byte row
    std::array<float, 3> startPoint{};
    int16_t firstPoint = 0;
    int16_t firstLink = 0;
    uint8_t linkCount = 0;
    int8_t pointCount = 0;
  };
  struct Point {  // 20-byte row
    std::array<float, 3> segment{};
    int16_t spot = 0;
  };
  struct Spot {  // 20-byte row
    std::array<float, 3> offset{};
    float angle = 0.0f;
    int16_t animationId = 0;
    int8_t waitCount = 0;
    uint8_t byte19 = 0;
  };
  struct Link {  // 12-byte row
    int16_t joinedPath = 0;
    int16_t firstBranchPoint = 0;
    int16_t junctionGroup = 0;
    int8_t branchPointCount = 0;
    uint8_t byte11 = 0;
  };
  struct BranchPoint {  // 16-byte row
    std::array<float, 3> segment{};
    int16_t junctionGroup = 0;
    int16_t value14 = 0;
  };
  struct Junction {  // 4-byte row
    int16_t firstMember = 0;
    int8_t memberCount = 0;
    int8_t lockCount = 0;
  };

  uint32_t firstPasserPath = 0;  // the low node bound
  uint32_t firstSliderPath = 0;  // the high node bound
  uint32_t passerSpacing = 0;
  uint32_t sliderSpacing = 0;
  std::vector<Path> paths;                  // T0
  std::vector<Point> points;                // T1
  std::vector<Spot> spots;                  // T2
  std::vector<Link> links;                  // T3
  std::vector<BranchPoint> branchPoints;    // T4
  std::vector<Junction> junctions;          // T5
  std::vector<uint16_t> junctionMembers;    // T6
};

Result<OptGraph> parseOptGraph(Bytes bytes);

}  // namespace zalvern::formats
