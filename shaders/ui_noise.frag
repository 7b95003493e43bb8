#version 450
// Noise rectangles: the sampled frame reduced to 5-6-5, with the bit masks the
// vertex colour carries OR-ed into each component. A vertex alpha below 0.5
// draws the plain vertex colour.
#include "common.glsl"

layout(location = 0) in vec2 inUv;
layout(location = 1) in vec4 inColor;

layout(location = 0) out vec4 outColor;

layout(set = 2, binding = 0) uniform sampler2D tex;

void main() {
  if (inColor.a < 0.5) {
    outColor = vec4(inColor.rgb, 1.0);
    return;
  }
  vec4 t = texture(tex, inUv);
  uint r = roundUp(t.r * 255.0);
  uint g = roundUp(t.g * 255.0);
  uint b = roundUp(t.b * 255.0);
  uint r5 = (r >> 3) | roundUp(inColor.r);
  uint g6 = (g >> 2) | roundUp(inColor.g);
  uint b5 = (b >> 3) | roundUp(inColor.b);
  outColor = vec4(expand565(r5, g6, b5), 1.0);
}
