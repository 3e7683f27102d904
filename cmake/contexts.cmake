# The entity contexts are declared once each in src/game/core/contexts/*.json; the
# generator writes their typed C++ code into the build tree.
file(GLOB PANROLL_CONTEXT_DECLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/game/core/contexts/*.json)
set(PANROLL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(PANROLL_GENERATED_SOURCES "")
set(PANROLL_GENERATED_OUTPUTS "")
foreach(decl ${PANROLL_CONTEXT_DECLS})
  get_filename_component(ctx ${decl} NAME_WE)
  list(APPEND PANROLL_GENERATED_OUTPUTS
    ${PANROLL_GENERATED_DIR}/game/generated/${ctx}_context.h
    ${PANROLL_GENERATED_DIR}/game/generated/${ctx}_context.cpp)
  list(APPEND PANROLL_GENERATED_SOURCES ${PANROLL_GENERATED_DIR}/game/generated/${ctx}_context.cpp)
endforeach()
if(PANROLL_CONTEXT_DECLS)
  list(APPEND PANROLL_GENERATED_OUTPUTS ${PANROLL_GENERATED_DIR}/game/generated/contexts.h
    ${PANROLL_GENERATED_DIR}/game/generated/contexts.cpp)
  list(APPEND PANROLL_GENERATED_SOURCES ${PANROLL_GENERATED_DIR}/game/generated/contexts.cpp)
  add_custom_command(
    OUTPUT ${PANROLL_GENERATED_OUTPUTS}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_contexts.py
            --out ${PANROLL_GENERATED_DIR}/game/generated ${PANROLL_CONTEXT_DECLS}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_contexts.py ${PANROLL_CONTEXT_DECLS}
    COMMENT "Generating entity context code"
    VERBATIM)
endif()
