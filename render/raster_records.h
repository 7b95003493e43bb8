#pragma once
// The records of the CPU raster stage: a transformed model vertex
// (ClipVertex), a stored screen-space triangle (RasterTriangle with three
// RasterVertex) and what the renderer uploads (DrawVertex, DrawBucket), with
// the options of the conversion (DrawListSettings). Depths are kept both as
// view z and as fixed point (view z x 16384).

#include <array>
#include <cstdint>
#include <vector>

#include "render/scene_lights.h"

namespace zalvern::render {

struct ClipVertex {
  float viewX = 0.0f;
  float viewY = 0.0f;
  float viewZ = 0.0f;
  float inverseZ = 0.0f;
  int32_t depth = 0;
  float screenX = 0.0f;
  float screenY = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
  float secondU = 0.0f;
  float secondV = 0.0f;
  uint32_t colour = 0;      // 0x00RRGGBB after colouring and lighting
  uint32_t baseColour = 0;  // the model vertex colour word
  std::array<float, 3> normal{};  // view space; only for per-pixel lights
  uint32_t unlitColour = 0;
  int32_t lightSet = -1;
};

struct RasterVertex {
  float screenX = 0.0f;
  float screenY = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
  float secondU = 0.0f;
  float secondV = 0.0f;
  float viewZ = 0.0f;
  float inverseZ = 0.0f;
  uint32_t colour = 0;
  uint32_t baseColour = 0;
  float viewX = 0.0f;
  float viewY = 0.0f;
  std::array<float, 3> normal{};
  uint32_t unlitColour = 0;
  int32_t lightSet = -1;
};

struct RasterTriangle {
  std::array<RasterVertex, 3> vertices{};
  int32_t alpha = 255;
  uint32_t page = 0;
  uint32_t key = 0;
  int32_t next = -1;        // the previous head of the same key
  int32_t sourceNode = -1;  // the tree node of a model face
};

struct DrawVertex {
  float x = 0.0f;
  float y = 0.0f;
  float w1 = 0.0f;
  float w2 = 0.0f;
  uint32_t colour = 0;  // alpha << 24 | 0xRRGGBB
  uint32_t fog = 0;
  float u = 0.0f;
  float v = 0.0f;
  float secondU = 0.0f;
  float secondV = 0.0f;
  uint32_t base = 0;
  float z = 0.0f;
  float viewX = 0.0f;
  float viewY = 0.0f;
  std::array<float, 3> normal{};
  uint32_t unlit = 0;
  uint32_t lightFirst = 0;
  uint32_t lightCount = 0;
};

struct DrawBucket {
  uint32_t key = 0;
  std::vector<DrawVertex> vertices;  // three per triangle
  std::vector<RasterLight> lights;   // the light sets the vertices use, each once
};

struct DrawListSettings {
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  uint8_t mirror = 0;
  uint8_t whiteVertices = 0;
  uint8_t noFog = 1;
  uint8_t fogR = 0;
  uint8_t fogG = 0;
  uint8_t fogB = 0;
  float width = 0.0f;
  uint8_t grayscale = 0;
};

}  // namespace zalvern::render
