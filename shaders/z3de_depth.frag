#version 450
// Scene triangles, single-sampled, with the view depth as a second output.
#define VIEW_DEPTH
#include "z3de_fragment.glsl"
