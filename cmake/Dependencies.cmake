# Third-party code: Debian packages found the usual way, plus Dear ImGui and
# miniaudio, which scripts/setup.sh unpacks into .deps/ and we compile here.
set(TAVI_DEPS_DIR ${CMAKE_SOURCE_DIR}/.deps CACHE PATH "Folder holding the unpacked Dear ImGui and miniaudio")
set(IMGUI_DIR ${TAVI_DEPS_DIR}/imgui)
set(MINIAUDIO_DIR ${TAVI_DEPS_DIR}/miniaudio)

if(NOT EXISTS ${IMGUI_DIR}/imgui.h OR NOT EXISTS ${MINIAUDIO_DIR}/miniaudio.h)
  message(FATAL_ERROR "Dear ImGui or miniaudio missing under ${TAVI_DEPS_DIR}: run scripts/setup.sh first")
endif()

find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)

# Its demo windows (imgui_demo.cpp) are never shown, so they are not compiled.
add_library(imgui STATIC
  ${IMGUI_DIR}/imgui.cpp
  ${IMGUI_DIR}/imgui_draw.cpp
  ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp
  ${IMGUI_DIR}/misc/cpp/imgui_stdlib.cpp
  ${IMGUI_DIR}/backends/imgui_impl_sdl2.cpp
  ${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/backends ${IMGUI_DIR}/misc/cpp)
target_compile_definitions(imgui PUBLIC IMGUI_DISABLE_OBSOLETE_FUNCTIONS)
target_link_libraries(imgui PUBLIC SDL2::SDL2 OpenGL::GL ${CMAKE_DL_LIBS})
target_compile_options(imgui PRIVATE -w)

# miniaudio is one header; its implementation is compiled in one translation unit of ours.
add_library(miniaudio STATIC ${CMAKE_SOURCE_DIR}/cmake/miniaudio_impl.c)
target_include_directories(miniaudio SYSTEM PUBLIC ${MINIAUDIO_DIR})
target_link_libraries(miniaudio PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
target_compile_options(miniaudio PRIVATE -w)

# stb_image from Debian's libstb-dev (header only; the implementation is defined where it is used).
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
