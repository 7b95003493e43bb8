# Dear ImGui is compiled from the sources that scripts/setup.sh fetched, with its
# SDL 3 platform backend and SDL GPU renderer backend.
set(ZALVERN_IMGUI_DIR "${ZALVERN_DEPS_PREFIX}/imgui" CACHE PATH "Dear ImGui sources")
if(NOT EXISTS "${ZALVERN_IMGUI_DIR}/imgui.cpp")
  message(FATAL_ERROR "Dear ImGui sources not found in ${ZALVERN_IMGUI_DIR}: run scripts/setup.sh")
endif()
add_library(zalvern_imgui STATIC
  ${ZALVERN_IMGUI_DIR}/imgui.cpp
  ${ZALVERN_IMGUI_DIR}/imgui_draw.cpp
  ${ZALVERN_IMGUI_DIR}/imgui_tables.cpp
  ${ZALVERN_IMGUI_DIR}/imgui_widgets.cpp
  ${ZALVERN_IMGUI_DIR}/imgui_demo.cpp
  ${ZALVERN_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp
  ${ZALVERN_IMGUI_DIR}/backends/imgui_impl_sdlgpu3.cpp)
target_include_directories(zalvern_imgui SYSTEM PUBLIC ${ZALVERN_IMGUI_DIR} ${ZALVERN_IMGUI_DIR}/backends)
target_link_libraries(zalvern_imgui PUBLIC SDL3::SDL3)
if(ZALVERN_SANITIZE)
  target_compile_options(zalvern_imgui PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
endif()
