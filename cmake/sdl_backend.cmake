# The real window: SDL2 for the window, input and audio device, GL for drawing, Dear ImGui
# for the console overlay, stb for fonts and PNG screenshots.
if(NOT EMSCRIPTEN)  # the browser build defines these targets in cmake/web.cmake
  find_package(SDL2 REQUIRED)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
endif()

file(GLOB_RECURSE ENGINE_SDL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/engine/backend/sdl/*.cpp)
add_library(panroll_engine_sdl STATIC ${ENGINE_SDL_SOURCES})
target_include_directories(panroll_engine_sdl PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_include_directories(panroll_engine_sdl SYSTEM PUBLIC /usr/include/imgui/backends)
target_link_libraries(panroll_engine_sdl PUBLIC panroll_engine SDL2::SDL2 PkgConfig::IMGUI PkgConfig::STB
                      ${CMAKE_DL_LIBS})

# SDL loads ALSA itself; we only hand ALSA a quiet error handler, so that a machine without a
# sound card shows our one warning instead of ALSA's own lines on stderr.
if(NOT EMSCRIPTEN)
  find_package(ALSA)
endif()
if(ALSA_FOUND)
  target_link_libraries(panroll_engine_sdl PRIVATE ALSA::ALSA)
  target_compile_definitions(panroll_engine_sdl PRIVATE PANROLL_HAS_ALSA=1)
endif()
