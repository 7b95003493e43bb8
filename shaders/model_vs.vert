#version 450
// A textured model lit by one directional light and an ambient level.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;

layout(location = 0) out vec2 outUv;
layout(location = 1) out float outLight;

layout(set = 1, binding = 0) uniform VertexUniforms {
  mat4 mvp;
  vec4 lightDir;
  vec4 params;  // x: ambient level
};

void main() {
  gl_Position = mvp * vec4(inPosition, 1.0);
  outUv = inUv;
  float lit = max(dot(normalize(inNormal), normalize(lightDir.xyz)), 0.0);
  outLight = clamp(params.x + (1.0 - params.x) * lit, 0.0, 1.0);
}
