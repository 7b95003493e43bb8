# Common compile settings and the one-library-per-folder rule of the layout.

add_library(zalvern_common INTERFACE)
target_include_directories(zalvern_common INTERFACE "${PROJECT_SOURCE_DIR}")
target_compile_options(zalvern_common INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
  # Replays compare frames bit for bit: every float operation is rounded as written.
  -ffp-contract=off -fno-fast-math)
if(ZALVERN_SANITIZE)
  target_compile_options(zalvern_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
  target_link_options(zalvern_common INTERFACE -fsanitize=address,undefined)
endif()
if(ZALVERN_FUZZ)
  target_compile_options(zalvern_common INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                  -fno-sanitize-recover=undefined -g -O1)
  target_link_options(zalvern_common INTERFACE -fsanitize=address,undefined)
endif()

# zalvern_library(NAME FOLDER [DEPS...]): a static library zalvern_NAME of the
# .cpp files directly in FOLDER, or an interface library while it has none.
function(zalvern_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  set(deps)
  foreach(dep ${ARGN})
    if(TARGET zalvern_${dep})
      list(APPEND deps zalvern_${dep})
    endif()
  endforeach()
  if(sources)
    add_library(zalvern_${name} STATIC ${sources})
    target_link_libraries(zalvern_${name} PUBLIC zalvern_common ${deps})
    target_link_libraries(zalvern_${name} PUBLIC spdlog::spdlog fmt::fmt)
  else()
    add_library(zalvern_${name} INTERFACE)
    target_link_libraries(zalvern_${name} INTERFACE zalvern_common ${deps})
  endif()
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
  target_sources(${target} PRIVATE "${generated}")
endfunction()
