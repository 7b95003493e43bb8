# Shader compilers used by the renderer (GLSL to SPIR-V, SPIR-V to MSL).
find_program(ZALVERN_GLSLC glslc)
find_program(ZALVERN_SPIRV_CROSS spirv-cross)
