#version 450
// 2D draw list: pixel positions to clip space, texture coordinates and colour
// passed through.

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUv;
layout(location = 2) in vec4 inColor;

layout(location = 0) out vec2 outUv;
layout(location = 1) out vec4 outColor;

layout(set = 1, binding = 0) uniform VertexUniforms {
  vec2 size;
};

void main() {
  gl_Position = vec4(inPosition.x / size.x * 2.0 - 1.0, 1.0 - inPosition.y / size.y * 2.0, 0.0, 1.0);
  outUv = inUv;
  outColor = inColor;
}
