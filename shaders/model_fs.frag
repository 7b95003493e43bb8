#version 450
// The model's texel times its light, optionally alpha-keyed.

layout(location = 0) in vec2 inUv;
layout(location = 1) in float inLight;

layout(location = 0) out vec4 outColor;

layout(set = 3, binding = 0) uniform FragmentUniforms {
  vec4 params;  // x: alpha key on when > 0.5
};

layout(set = 2, binding = 0) uniform sampler2D tex;

void main() {
  vec4 c = texture(tex, inUv);
  if (params.x > 0.5 && c.a < 0.5) discard;
  outColor = vec4(c.rgb * inLight, 1.0);
}
