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
