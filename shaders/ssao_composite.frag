#version 450
// Blurs the occlusion image over 4 x 4 cells, weighting each by how close its
// depth is to this pixel's, at the full resolution of the view depth. Pixels
// where nothing was drawn stay at 1.

layout(location = 0) in vec2 inUv;

layout(location = 0) out vec4 outColor;

layout(set = 2, binding = 0) uniform sampler2D occlusion;
layout(set = 2, binding = 1) uniform sampler2D depth;

// Defined after main, which reads the occlusion texture first: the MSL
// conversion numbers textures in the order they are first used.
float depthAt(ivec2 c);

void main() {
  ivec2 occlusionSize = textureSize(occlusion, 0);
  ivec2 c = ivec2(gl_FragCoord.xy);
  float d0 = depthAt(c);
  if (!(d0 > 0.0)) {
    outColor = vec4(1.0);
    return;
  }
  int f = max(1, int(floor(float(textureSize(depth, 0).x) / float(occlusionSize.x) + 0.5)));
  ivec2 cell = c / f;
  float sum = 0.0;
  float weight = 0.0;
  for (int y = -2; y <= 1; ++y) {
    for (int x = -2; x <= 1; ++x) {
      ivec2 o = clamp(cell + ivec2(x, y), ivec2(0), occlusionSize - 1);
      float d = depthAt(o * f + f / 2);
      float w = d > 0.0 ? exp(-abs(d - d0) / (0.05 * d0)) : 0.0;
      sum += texelFetch(occlusion, o, 0).r * w;
      weight += w;
    }
  }
  float ao = weight > 0.0 ? sum / weight : 1.0;
  outColor = vec4(ao, ao, ao, 1.0);
}

float depthAt(ivec2 c) {
  ivec2 size = textureSize(depth, 0);
  return texelFetch(depth, clamp(c, ivec2(0), size - 1), 0).r;
}
