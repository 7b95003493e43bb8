# The GPU programs: GLSL 450 sources under shaders/, compiled by glslc to
# SPIR-V and converted by spirv-cross to MSL (entry point main0), both forms
# embedded into the render library as the named shader table. Each shader's
# reflection is checked against the resource counts and binding slots below,
# during the build and again as a test.
find_program(ZALVERN_GLSLC glslc)
find_program(ZALVERN_SPIRV_CROSS spirv-cross)

# name, source file under shaders/, samplers, storage buffers, uniform buffers;
# in table order.
set(ZALVERN_SHADERS
  "ui_vs|ui_vs.vert|0|0|1"
  "ui_color|ui_color.frag|0|0|0"
  "ui_texture|ui_texture.frag|1|0|0"
  "ui_noise|ui_noise.frag|1|0|0"
  "ui_shift|ui_shift.frag|1|0|1"
  "z3de_vs|z3de_vs.vert|0|0|0"
  "z3de_main|z3de_main.frag|2|1|1"
  "z3de_depth|z3de_depth.frag|2|1|1"
  "z3de_main_ms|z3de_main_ms.frag|2|1|1"
  "z3de_depth_ms|z3de_depth_ms.frag|2|1|1"
  "screen_vs|screen_vs.vert|0|0|0"
  "ssao_occlusion|ssao_occlusion.frag|1|0|1"
  "ssao_composite|ssao_composite.frag|2|0|0"
  "film_grain|film_grain.frag|1|0|1"
  "model_vs|model_vs.vert|0|0|1"
  "model_fs|model_fs.frag|1|0|1")

# zalvern_embed_shaders(TARGET): builds every shader and adds the generated
# table to TARGET.
function(zalvern_embed_shaders target)
  if(NOT ZALVERN_GLSLC OR NOT ZALVERN_SPIRV_CROSS)
    message(FATAL_ERROR "The shaders need glslc and spirv-cross (scripts/setup.sh installs them)")
  endif()
  set(source_dir "${PROJECT_SOURCE_DIR}/shaders")
  set(out_dir "${PROJECT_BINARY_DIR}/shaders")
  file(MAKE_DIRECTORY "${out_dir}")
  file(GLOB includes CONFIGURE_DEPENDS "${source_dir}/*.glsl")
  set(table_args)
  set(outputs)
  foreach(entry ${ZALVERN_SHADERS})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 file)
    list(GET fields 2 samplers)
    list(GET fields 3 storage)
    list(GET fields 4 uniforms)
    set(spv "${out_dir}/${name}.spv")
    set(msl "${out_dir}/${name}.msl")
    set(checked "${out_dir}/${name}.checked")
    add_custom_command(
      OUTPUT "${spv}" "${msl}"
      COMMAND "${ZALVERN_GLSLC}" --target-env=vulkan1.0 -I "${source_dir}" "${source_dir}/${file}" -o "${spv}"
      COMMAND "${ZALVERN_SPIRV_CROSS}" "${spv}" --msl --msl-version 20300 --output "${msl}"
      DEPENDS "${source_dir}/${file}" ${includes}
      COMMENT "Shader ${name}"
      VERBATIM)
    add_custom_command(
      OUTPUT "${checked}"
      COMMAND "${CMAKE_COMMAND}" -DSPIRV_CROSS=${ZALVERN_SPIRV_CROSS} -DNAME=${name} -DSPV=${spv} -DMSL=${msl}
              -DSAMPLERS=${samplers} -DSTORAGE=${storage} -DUNIFORMS=${uniforms} -DSTAMP=${checked}
              -P "${PROJECT_SOURCE_DIR}/cmake/ShaderReflect.cmake"
      DEPENDS "${spv}" "${msl}" "${PROJECT_SOURCE_DIR}/cmake/ShaderReflect.cmake"
      COMMENT "Shader ${name}: checking its resources"
      VERBATIM)
    list(APPEND outputs "${spv}" "${msl}" "${checked}")
    list(APPEND table_args "${name}")
    if(BUILD_TESTING OR ZALVERN_TESTS)
      set_property(GLOBAL APPEND PROPERTY ZALVERN_SHADER_CHECKS
                   "${name}|${spv}|${msl}|${samplers}|${storage}|${uniforms}")
    endif()
  endforeach()
  set(table "${PROJECT_BINARY_DIR}/embedded/gpu_shader_table.cpp")
  string(REPLACE ";" "," names "${table_args}")
  add_custom_command(
    OUTPUT "${table}"
    COMMAND "${CMAKE_COMMAND}" -DNAMES=${names} -DDIR=${out_dir} -DOUTPUT=${table}
            -P "${PROJECT_SOURCE_DIR}/cmake/ShaderTable.cmake"
    DEPENDS ${outputs} "${PROJECT_SOURCE_DIR}/cmake/ShaderTable.cmake"
    COMMENT "Embedding the shader table"
    VERBATIM)
  target_sources(${target} PRIVATE "${table}")
endfunction()

# Registers the reflection check of every shader as a test.
function(zalvern_add_shader_tests)
  get_property(checks GLOBAL PROPERTY ZALVERN_SHADER_CHECKS)
  foreach(entry ${checks})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 spv)
    list(GET fields 2 msl)
    list(GET fields 3 samplers)
    list(GET fields 4 storage)
    list(GET fields 5 uniforms)
    add_test(NAME ShaderReflection.${name}
             COMMAND "${CMAKE_COMMAND}" -DSPIRV_CROSS=${ZALVERN_SPIRV_CROSS} -DNAME=${name} -DSPV=${spv}
                     -DMSL=${msl} -DSAMPLERS=${samplers} -DSTORAGE=${storage} -DUNIFORMS=${uniforms}
                     -P "${PROJECT_SOURCE_DIR}/cmake/ShaderReflect.cmake")
  endforeach()
endfunction()
