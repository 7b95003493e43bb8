// Helpers shared by several shaders.

uint roundUp(float x) {
  return uint(floor(x + 0.5));
}

vec3 gray(vec3 c) {
  return vec3(dot(c, vec3(0.299, 0.587, 0.114)));
}

// 5-6-5 components to colour: 5-bit v becomes (v << 3) | (v >> 2), 6-bit v
// becomes (v << 2) | (v >> 4), each over 255.
vec3 expand565(uint r5, uint g6, uint b5) {
  return vec3(float((r5 << 3) | (r5 >> 2)), float((g6 << 2) | (g6 >> 4)), float((b5 << 3) | (b5 >> 2))) / 255.0;
}
