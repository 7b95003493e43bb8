#version 450
// Scene triangles, single-sampled.
#include "z3de_fragment.glsl"
