# Common compile settings and the one-library-per-folder rule of the layout.

add_library(zalvern_common INTERFACE)
target_include_directories(zalvern_common INTERFACE "${PROJECT_SOURCE_DIR}")
target_compile_options(zalvern_common INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
  # Replays compare frames bit for bit: every float operation is rounded as written.
  -ffp-contract=off -fno-fast-math)
if(ZALVERN_SANITIZE)
  # A target whose ZALVERN_UNINSTRUMENTED property is on (the benchmarks, which
  # the sanitizer build compiles but never runs) keeps its own code free of
  # the checks; it still links the sanitizers' runtime.
  set(instrumented "$<NOT:$<BOOL:$<TARGET_PROPERTY:ZALVERN_UNINSTRUMENTED>>>")
  target_compile_options(zalvern_common INTERFACE
    "$<${instrumented}:-fsanitize=address,undefined;-fno-omit-frame-pointer;-fno-sanitize-recover=undefined>")
  target_link_options(zalvern_common INTERFACE -fsanitize=address,undefined)
endif()
if(ZALVERN_FUZZ)
  target_compile_options(zalvern_common INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                  -fno-sanitize-recover=undefined -g -O1)
  target_link_options(zalvern_common INTERFACE -fsanitize=address,undefined)
endif()

# zalvern_library(NAME FOLDER [DEPS...]): a static library zalvern_NAME of the
# .cpp files directly in FOLDER, or an interface library while it has none.
# DEPS are the libraries the folder may include and link: all of them, not
# only the nearest (scripts/test.sh checks the includes against these lines).
# A dependency must be declared by an earlier zalvern_library line; one whose
# folder does not exist yet has no target and is left out.
function(zalvern_library name folder)
  set_property(GLOBAL APPEND PROPERTY ZALVERN_DECLARED_LIBRARIES ${name})
  set(deps)
  foreach(dep ${ARGN})
    get_property(declared GLOBAL PROPERTY ZALVERN_DECLARED_LIBRARIES)
    if(NOT dep IN_LIST declared)
      message(FATAL_ERROR "zalvern_library(${name}): no zalvern_library line declares the dependency '${dep}'")
    endif()
    if(TARGET zalvern_${dep})
      list(APPEND deps zalvern_${dep})
    endif()
  endforeach()
  if(NOT IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${folder}")
    return()
  endif()
  set_property(GLOBAL PROPERTY ZALVERN_LIBRARY_OF_${folder} zalvern_${name})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  if(sources)
    add_library(zalvern_${name} STATIC ${sources})
    target_link_libraries(zalvern_${name} PUBLIC zalvern_common ${deps})
    target_link_libraries(zalvern_${name} PUBLIC spdlog::spdlog fmt::fmt)
    # A folder's files are compiled a few at a time in one unit: most of their
    # compile time goes to the headers they share.
    set_target_properties(zalvern_${name} PROPERTIES UNITY_BUILD ${ZALVERN_UNITY_LIBRARIES}
                                                     UNITY_BUILD_BATCH_SIZE ${ZALVERN_UNITY_BATCH})
    # The fuzz build compiles only the libraries that its targets link.
    if(ZALVERN_FUZZ)
      set_target_properties(zalvern_${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  else()
    add_library(zalvern_${name} INTERFACE)
    target_link_libraries(zalvern_${name} INTERFACE zalvern_common ${deps})
  endif()
endfunction()

# The library of a folder of the layout ("game/scene" -> zalvern_scene) in
# VAR; empty when the folder has none.
function(zalvern_library_of folder var)
  get_property(library GLOBAL PROPERTY ZALVERN_LIBRARY_OF_${folder})
  set(${var} "${library}" PARENT_SCOPE)
endfunction()

# zalvern_embed_text(TARGET FILE FUNCTION): compiles the text of FILE (relative
# to the source folder) into TARGET as `std::string_view FUNCTION()` in
# namespace zalvern::game. Editing the file configures the build again.
function(zalvern_embed_text target file function)
  set(source "${PROJECT_SOURCE_DIR}/${file}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  file(READ "${source}" text)
  string(FIND "${text}" ")zalvern_text\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the delimiter of the embedded text")
  endif()
  get_filename_component(stem "${file}" NAME_WE)
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}_text.cpp")
  file(CONFIGURE OUTPUT "${generated}" CONTENT
"// Generated from ${file}; edit that file instead.
#include <string_view>

namespace zalvern::game {

std::string_view ${function}() {
  static constexpr char kText[] = R\"zalvern_text(@text@)zalvern_text\";
  return std::string_view(kText, sizeof(kText) - 1);
}

}  // namespace zalvern::game
" @ONLY)
  if(TARGET ${target})
    target_sources(${target} PRIVATE "${generated}")
  endif()
endfunction()
