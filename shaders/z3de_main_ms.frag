#version 450
// Scene triangles, multisampled.
#define MULTISAMPLE
#include "z3de_fragment.glsl"
