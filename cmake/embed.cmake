# varno_embed(TARGET BUNDLE FILE...): a static library defining the EmbeddedBundle BUNDLE
# with the given files of the current source folder, Brotli-compressed.
function(varno_embed target bundle)
  set(sources "")
  foreach(f ${ARGN})
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${bundle}.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND embed-page ${generated} ${bundle} ${CMAKE_CURRENT_SOURCE_DIR} ${ARGN}
    DEPENDS embed-page ${sources}
    COMMENT "Embedding ${bundle}"
    VERBATIM)
  add_library(${target} STATIC ${generated})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()
