#version 450
// Film grain: hashed noise per pixel, or smoothly interpolated over cells of
// `cell` pixels, strongest in the mid-tones.
#include "common.glsl"

layout(location = 0) in vec2 inUv;

layout(location = 0) out vec4 outColor;

layout(set = 3, binding = 0) uniform Uniforms {
  float strength;
  float cell;
  uint seed;
  uint pad;
};

layout(set = 2, binding = 0) uniform sampler2D scene;

uvec3 pcg3d(uvec3 v) {
  v = v * 1664525u + 1013904223u;
  v.x += v.y * v.z;
  v.y += v.z * v.x;
  v.z += v.x * v.y;
  v ^= v >> 16u;
  v.x += v.y * v.z;
  v.y += v.z * v.x;
  v.z += v.x * v.y;
  return v;
}

float grainAt(ivec2 c) {
  uvec3 h = pcg3d(uvec3(uint(c.x), uint(c.y), seed));
  return float(h.x >> 8u) / 16777216.0 + float(h.y >> 8u) / 16777216.0 - 1.0;
}

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec4 colour = texelFetch(scene, pixel, 0);
  float n;
  if (cell <= 1.0) {
    n = grainAt(pixel);
  } else {
    vec2 g = gl_FragCoord.xy / cell;
    ivec2 i = ivec2(floor(g));
    vec2 f = fract(g);
    f = f * f * (3.0 - 2.0 * f);
    n = mix(mix(grainAt(i), grainAt(i + ivec2(1, 0)), f.x), mix(grainAt(i + ivec2(0, 1)), grainAt(i + ivec2(1, 1)), f.x),
            f.y) * 1.4;
  }
  float luma = gray(colour.rgb).x;
  float response = mix(0.25, 1.0, clamp(4.0 * luma * (1.0 - luma), 0.0, 1.0));
  outColor = vec4(clamp(colour.rgb + n * strength * response, 0.0, 1.0), colour.a);
}
