#version 450
// Untextured 2D triangles: the vertex colour.

layout(location = 0) in vec2 inUv;
layout(location = 1) in vec4 inColor;

layout(location = 0) out vec4 outColor;

void main() {
  outColor = inColor;
}
