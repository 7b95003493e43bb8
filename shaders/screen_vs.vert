#version 450
// One triangle covering the screen, from the vertex index (draw 3 vertices).

layout(location = 0) out vec2 outUv;

void main() {
  int i = gl_VertexIndex;
  vec2 p = vec2(float((i << 1) & 2), float(i & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
  outUv = vec2(p.x, 1.0 - p.y);
}
