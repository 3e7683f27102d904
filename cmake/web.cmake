# The browser build (emscripten, WebGL 2). scripts/install-web-deps builds SQLite, SDL2 and
# Bullet for WebAssembly from Debian's source packages into PANROLL_WEB_DEPS; Dear ImGui and
# stb are compiled here from their Debian sources and headers. Every target keeps the name
# the native build finds, so the rest of the build is the same.
set(PANROLL_WEB_DEPS "$ENV{HOME}/.cache/panroll/web-deps" CACHE PATH "Dependencies built for the web")
set(web_prefix "${PANROLL_WEB_DEPS}/prefix")
set(web_src "${PANROLL_WEB_DEPS}/src")
if(NOT EXISTS "${web_prefix}/lib/libSDL2.a")
  message(FATAL_ERROR "${web_prefix}/lib/libSDL2.a is missing: run scripts/install-web-deps")
endif()

# Exceptions are how errors travel in the game; emscripten catches none by default.
# WebAssembly's own exceptions, not emscripten's JavaScript ones: no call goes out through
# JavaScript to be caught, so the code is smaller and faster (docs/benchmarks.md).
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# The solver's SSE2 rows become 128-bit WebAssembly SIMD.
add_compile_options(-msimd128 -msse2)
# emscripten 3.1.6's libc++ has coroutines only as <experimental/coroutine>, which its clang
# calls deprecated; engine/routine.h takes <coroutine> where there is one.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Header-only libraries come from Debian's headers, each through its own folder so that no
# other system header is seen.
set(web_headers "${PANROLL_WEB_DEPS}/include")
file(MAKE_DIRECTORY "${web_headers}")
foreach(dir nlohmann fmt CLI)
  if(NOT EXISTS "${web_headers}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${web_headers}/${dir}" SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${web_headers}")
add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${web_headers}"
  INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${web_headers}")

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${web_prefix}/lib/libsqlite3.a"
  INTERFACE_INCLUDE_DIRECTORIES "${web_prefix}/include")

add_library(SDL2::SDL2 STATIC IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION "${web_prefix}/lib/libSDL2.a"
  INTERFACE_INCLUDE_DIRECTORIES "${web_prefix}/include/SDL2")

set(bullet_build "${web_src}/bullet3-3.24/bld/src")
set(BULLET_INCLUDE_DIRS "${web_src}/bullet3-3.24/src")
set(BULLET_LIBRARIES "${bullet_build}/BulletDynamics/libBulletDynamics.a"
    "${bullet_build}/BulletCollision/libBulletCollision.a"
    "${bullet_build}/LinearMath/libLinearMath.a")

set(imgui_dir "${web_src}/imgui-1.86")
add_library(panroll_web_imgui STATIC
  ${imgui_dir}/imgui.cpp ${imgui_dir}/imgui_draw.cpp ${imgui_dir}/imgui_tables.cpp
  ${imgui_dir}/imgui_widgets.cpp ${imgui_dir}/backends/imgui_impl_sdl.cpp
  ${imgui_dir}/backends/imgui_impl_opengl3.cpp ${imgui_dir}/misc/cpp/imgui_stdlib.cpp)
target_include_directories(panroll_web_imgui SYSTEM PUBLIC ${imgui_dir} ${imgui_dir}/backends
                           ${imgui_dir}/misc/cpp)
target_compile_definitions(panroll_web_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_link_libraries(panroll_web_imgui PUBLIC SDL2::SDL2)
add_library(PkgConfig::IMGUI ALIAS panroll_web_imgui)

add_library(panroll_web_stb STATIC "${CMAKE_SOURCE_DIR}/web/stb_impl.c")
target_include_directories(panroll_web_stb SYSTEM PUBLIC /usr/include/stb)
add_library(PkgConfig::STB ALIAS panroll_web_stb)

set(PANROLL_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(PANROLL_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# What panroll.data packs: assets/ with the sounds as IMA ADPCM, and the console's font cut
# to the glyphs it shows (tools/pack_web_assets.py), at the paths the game reads.
set(web_console_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(web_packed "${CMAKE_BINARY_DIR}/web-packed")
file(GLOB_RECURSE web_asset_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
add_custom_command(OUTPUT "${web_packed}/stamp"
  COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/pack_web_assets.py"
          "${CMAKE_SOURCE_DIR}/assets" "${web_console_font}" "${web_packed}"
  COMMAND ${CMAKE_COMMAND} -E touch "${web_packed}/stamp"
  DEPENDS ${web_asset_files} "${CMAKE_SOURCE_DIR}/tools/pack_web_assets.py" "${web_console_font}"
  COMMENT "Packing the assets for the browser")
add_custom_target(panroll_web_packed DEPENDS "${web_packed}/stamp")

# The game's page: panroll.js and panroll.wasm, the assets packed into panroll.data, and
# web/index.html beside them.
function(panroll_web_app target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=5242880 -sEXIT_RUNTIME=0 -sMINIFY_HTML=0
    -sEXPORTED_RUNTIME_METHODS=FS,ccall -lidbfs.js
    # What SDL2's browser audio and timers call into (emscripten adds it for its own port);
    # in a response file, since the names start with '$'.
    "@${CMAKE_SOURCE_DIR}/web/sdl_library.rsp"
    "SHELL:--preload-file ${web_packed}/assets@/assets"
    "SHELL:--preload-file ${web_packed}/DejaVuSans.ttf@${web_console_font}"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/pre.js"
               "${web_packed}/stamp")
  add_dependencies(${target} panroll_web_packed)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/index.html"
            "$<TARGET_FILE_DIR:${target}>/index.html")
endfunction()
