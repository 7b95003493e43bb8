// The fragment stage of scene triangles, in four forms chosen by defines:
// VIEW_DEPTH adds the view-depth output that ambient occlusion reads, and
// MULTISAMPLE resolves alpha-keyed texels per covered sample. The texel is
// multiplied by the vertex colour or by per-pixel lighting, optionally by the
// environment texture, fogged by view depth, and the depth is quantised to 24
// bits so that every depth format orders surfaces alike.
//
// Two specialisation constants, on by default, keep the per-pixel lights and
// the environment texture in the program; the renderer also makes its
// pipelines for draws that need neither from copies of this shader with them
// off (see GpuShaders::create). The picture is the same; a driver that runs
// both sides of every branch, as lavapipe does, then skips that work.
#include "common.glsl"

layout(constant_id = 0) const bool kPerPixelLights = true;
layout(constant_id = 1) const bool kEnvironment = true;

#ifdef MULTISAMPLE
#define VARYING centroid in
#else
#define VARYING in
#endif

layout(location = 0) in vec2 inUv;
layout(location = 1) VARYING vec2 inUv2;
layout(location = 2) VARYING vec4 inColor;
layout(location = 3) VARYING float inDepth;
layout(location = 4) VARYING vec3 inViewPos;
layout(location = 5) VARYING vec3 inNormal;
layout(location = 6) VARYING vec4 inAmbient;
layout(location = 7) flat in vec2 inLight;

layout(location = 0) out vec4 outColor;
#ifdef VIEW_DEPTH
layout(location = 1) out float outViewDepth;
#endif

// fog: start, end, on (> 0.5), sample count. fogColor: rgb, w divides keyed
// texels by their alpha. flags: alpha key, texture alpha, environment, grayscale.
layout(set = 3, binding = 0) uniform FragmentUniforms {
  vec4 fog;
  vec4 fogColor;
  vec4 flags;
};

struct Light {
  vec4 position;   // xyz, w outer radius squared
  vec4 direction;  // xyz, w inner radius squared
  vec4 color;      // rgb, w intensity
  vec4 radii;      // x outer radius, y inner radius
};

layout(std430, set = 2, binding = 2) readonly buffer Lights {
  Light lights[];
};

layout(set = 2, binding = 0) uniform sampler2D tex;
layout(set = 2, binding = 1) uniform sampler2D env;

// Defined after main: the uniform block is referenced first, so the MSL
// conversion numbers it buffer 0 and the light buffer 1.
vec3 enhancedLighting();

#ifdef MULTISAMPLE
// The standard sample positions inside the pixel (1, 2, 4 and 8 samples).
vec2 samplePosition(int count, int i) {
  if (count == 2) {
    const vec2 p2[2] = vec2[](vec2(0.75, 0.75), vec2(0.25, 0.25));
    return p2[i];
  }
  if (count == 4) {
    const vec2 p4[4] = vec2[](vec2(0.375, 0.125), vec2(0.875, 0.375), vec2(0.125, 0.625), vec2(0.625, 0.875));
    return p4[i];
  }
  if (count == 8) {
    const vec2 p8[8] = vec2[](vec2(0.5625, 0.3125), vec2(0.4375, 0.6875), vec2(0.8125, 0.5625),
                              vec2(0.3125, 0.1875), vec2(0.1875, 0.8125), vec2(0.0625, 0.4375),
                              vec2(0.6875, 0.9375), vec2(0.9375, 0.0625));
    return p8[i];
  }
  return vec2(0.5);
}
#endif

void main() {
#ifdef MULTISAMPLE
  // The device runs without sample-rate shading, so texture coordinates at a
  // sample are extrapolated from the pixel centre along the screen-space
  // derivatives; the centroid is the mean of the covered sample positions.
  vec2 uvDx = dFdx(inUv);
  vec2 uvDy = dFdy(inUv);
  int sampleCount = clamp(int(fog.w), 1, 8);
  uint coverage = uint(gl_SampleMaskIn[0]);
  vec2 centreOffset = vec2(0.0);
  float covered = 0.0;
  for (int i = 0; i < sampleCount; ++i) {
    if ((coverage & (1u << uint(i))) == 0u) continue;
    centreOffset += samplePosition(sampleCount, i) - vec2(0.5);
    covered += 1.0;
  }
  if (covered > 0.0) centreOffset /= covered;
  vec4 t = texture(tex, inUv + uvDx * centreOffset.x + uvDy * centreOffset.y);
  if (flags.x > 0.5) {
    uint kept = 0u;
    vec4 sum = vec4(0.0);
    float keptCount = 0.0;
    for (int i = 0; i < sampleCount; ++i) {
      if ((coverage & (1u << uint(i))) == 0u) continue;
      vec2 p = samplePosition(sampleCount, i) - vec2(0.5);
      vec4 s = textureLod(tex, inUv + uvDx * p.x + uvDy * p.y, 0.0);
      if (s.a < 0.5) continue;
      kept |= 1u << uint(i);
      sum += s;
      keptCount += 1.0;
    }
    if (kept == 0u) discard;
    if (t.a < 0.5) t = sum / max(keptCount, 1.0);
    if (fogColor.w > 0.5) t.rgb = min(t.rgb / max(t.a, 0.5), vec3(1.0));
    coverage = kept;
  }
#else
  vec4 t = texture(tex, inUv);
  if (flags.x > 0.5 && t.a < 0.5) discard;
#endif

  vec3 diffuse = kPerPixelLights && inLight.y > 0.5 ? enhancedLighting() : inColor.rgb;
  bool grayscale = flags.w > 0.5;
  if (grayscale) {
    t.rgb = gray(t.rgb);
    diffuse = gray(diffuse);
  }
  vec3 rgb = t.rgb * diffuse;
  if (kEnvironment && flags.z > 0.5) {
    vec3 e = texture(env, inUv2).rgb;
    rgb *= grayscale ? gray(e) : e;
  }
  float alpha = flags.y > 0.5 ? t.a * inColor.a : inColor.a;
  if (fog.z > 0.5) {
    float f = clamp((fog.y - inDepth) / (fog.y - fog.x), 0.0, 1.0);
    rgb = mix(fogColor.rgb, rgb, f);
  }
  outColor = vec4(rgb, alpha);
#ifdef VIEW_DEPTH
  outViewDepth = inDepth;
#endif
#ifdef MULTISAMPLE
  gl_SampleMask[0] = int(coverage);
#endif
  gl_FragDepth = roundEven(gl_FragCoord.z * 16777216.0) * exp2(-24.0);
}

vec3 softSaturate(vec3 x) {
  return min(x, vec3(0.75)) + (vec3(1.0) - exp(-max(x - vec3(0.75), vec3(0.0)) / 0.25)) * 0.25;
}

vec3 enhancedLighting() {
  vec3 n = inNormal;
  if (length(n) > 1e-6) n = normalize(n);
  vec3 sum = inAmbient.rgb;
  uint first = uint(inLight.x);
  uint count = uint(inLight.y);
  for (uint i = first; i < first + count; ++i) {
    Light light = lights[i];
    vec3 d = inViewPos - light.position.xyz;
    float dist2 = dot(d, d);
    if (!(dist2 <= light.position.w)) continue;
    float att = 1.0;
    if (light.direction.w < dist2) {
      att = 1.0 - (sqrt(dist2) - light.radii.y) / (light.radii.x - light.radii.y);
    }
    float s = -dot(n, light.direction.xyz) * light.color.w * att;
    if (s > 0.0) sum += light.color.rgb * s;
  }
  return softSaturate(sum);
}
