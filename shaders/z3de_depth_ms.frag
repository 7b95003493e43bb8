#version 450
// Scene triangles, multisampled, with the view depth as a second output.
#define MULTISAMPLE
#define VIEW_DEPTH
#include "z3de_fragment.glsl"
