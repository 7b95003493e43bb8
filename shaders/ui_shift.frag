#version 450
// Shift effect: each vertex channel is a packed code (mask in the low 16 bits,
// shift + 32 in bits 16-21, bit 22 reads the texel to the left). The masked,
// shifted 5-6-5 values of the frame are OR-ed together.
#include "common.glsl"

layout(location = 0) in vec2 inUv;
layout(location = 1) flat in vec4 inColor;

layout(location = 0) out vec4 outColor;

layout(set = 2, binding = 0) uniform sampler2D tex;

layout(set = 3, binding = 0) uniform ShiftUniforms {
  vec2 texel;
};

void main() {
  uint value = 0u;
  for (int k = 0; k < 4; ++k) {
    uint code = roundUp(inColor[k]);
    uint mask = code & 0xFFFFu;
    if (mask == 0u) continue;
    int shift = int((code >> 16) & 63u) - 32;
    vec2 at = (code & (1u << 22)) != 0u ? inUv - vec2(texel.x, 0.0) : inUv;
    vec4 t = texture(tex, at);
    uint r8 = roundUp(t.r * 255.0);
    uint g8 = roundUp(t.g * 255.0);
    uint b8 = roundUp(t.b * 255.0);
    uint v = ((r8 >> 3) << 11) | ((g8 >> 2) << 5) | (b8 >> 3);
    v = shift >= 0 ? (v << uint(shift)) : (v >> uint(-shift));
    value |= v & mask;
  }
  outColor = vec4(expand565((value >> 11) & 31u, (value >> 5) & 63u, value & 31u), 1.0);
}
