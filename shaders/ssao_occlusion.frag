#version 450
// Ambient occlusion at frame resolution from the view depth (0 where nothing
// was drawn): a normal from the nearer depth neighbours, 16 hemisphere samples
// rotated per 4 x 4 pixel cell, range-checked, and faded out with distance.

layout(location = 0) in vec2 inUv;

layout(location = 0) out vec4 outColor;

// frame: width, height, sample radius, strength. projection: scales, centre
// (pixels). fade: start, end, constant bias, bias per unit of depth.
layout(set = 3, binding = 0) uniform Uniforms {
  vec4 frame;
  vec4 projection;
  vec4 fade;
};

layout(set = 2, binding = 0) uniform sampler2D depth;

float depthAt(ivec2 c) {
  ivec2 size = textureSize(depth, 0);
  return texelFetch(depth, clamp(c, ivec2(0), size - 1), 0).r;
}

vec3 viewAtTexel(ivec2 c, float d) {
  vec2 uv = (vec2(c) + 0.5) / vec2(textureSize(depth, 0));
  vec2 screen = uv * frame.xy;
  return vec3((screen - projection.zw) * d / projection.xy, d);
}

const float kBayer[16] = float[](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);

void main() {
  ivec2 size = textureSize(depth, 0);
  int f = max(1, int(floor(float(size.x) / frame.x + 0.5)));
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  ivec2 c = pixel * f + f / 2;
  float d = depthAt(c);
  if (!(d > 0.0) || d >= fade.y) {
    outColor = vec4(1.0);
    return;
  }
  vec3 p = viewAtTexel(c, d);

  float dr = depthAt(c + ivec2(1, 0));
  float dl = depthAt(c - ivec2(1, 0));
  float dd = depthAt(c + ivec2(0, 1));
  float du = depthAt(c - ivec2(0, 1));
  vec3 ex = abs(dr - d) < abs(d - dl) ? viewAtTexel(c + ivec2(1, 0), dr) - p : p - viewAtTexel(c - ivec2(1, 0), dl);
  vec3 ey = abs(dd - d) < abs(d - du) ? viewAtTexel(c + ivec2(0, 1), dd) - p : p - viewAtTexel(c - ivec2(0, 1), du);
  vec3 n = cross(ex, ey);
  if (!(length(n) > 0.0)) {
    outColor = vec4(1.0);
    return;
  }
  n = normalize(n);
  if (dot(n, p) > 0.0) n = -n;

  ivec2 cell = pixel & 3;
  float angle = 6.28318530718 * (kBayer[cell.y * 4 + cell.x] + 0.5) / 16.0;
  vec3 r = vec3(cos(angle), sin(angle), 0.3);
  vec3 t = normalize(r - n * dot(r, n));
  vec3 b = cross(n, t);

  float slope = min(abs(dr - d), abs(d - dl)) + min(abs(dd - d), abs(d - du));
  float bias = fade.z + fade.w * d + 1.5 * slope;

  float occluded = 0.0;
  for (int i = 0; i < 16; ++i) {
    float fi = float(i) + 0.5;
    float z = mix(0.15, 1.0, 1.0 - fi / 16.0);
    float ring = sqrt(1.0 - z * z);
    float phi = fi * 2.3999631;
    float scale = mix(0.15, 1.0, (fi / 16.0) * (fi / 16.0));
    vec3 k = vec3(cos(phi) * ring, sin(phi) * ring, z) * scale;
    vec3 s = p + (t * k.x + b * k.y + n * k.z) * frame.z;
    if (s.z < 2.0) continue;
    vec2 uv = ((s.xy * projection.xy / s.z) + projection.zw) / frame.xy;
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x >= 1.0 || uv.y >= 1.0) continue;
    float sd = depthAt(ivec2(uv * vec2(size)));
    if (!(sd > 0.0)) continue;
    occluded += (sd <= s.z - bias ? 1.0 : 0.0) * smoothstep(0.0, 1.0, frame.z / abs(p.z - sd));
  }
  float ao = clamp(1.0 - frame.w * occluded / 16.0, 0.0, 1.0);
  outColor = vec4(mix(1.0, ao, 1.0 - smoothstep(fade.x, fade.y, d)));
}
