# varno_embed(TARGET BUNDLE FILE... [GENERATED DIR FILE...]): a static library defining the
# EmbeddedBundle BUNDLE with the given files of the current source folder, Brotli-compressed.
# Files after GENERATED are read from DIR, a build folder, under the same naming ("/" + FILE);
# they must be outputs of custom commands of the same folder.
function(varno_embed target bundle)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "GENERATED")
  set(sources "")
  foreach(f ${arg_UNPARSED_ARGUMENTS})
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  set(generated_args "")
  if(arg_GENERATED)
    list(POP_FRONT arg_GENERATED generated_dir)
    set(generated_args --root ${generated_dir} ${arg_GENERATED})
    foreach(f ${arg_GENERATED})
      list(APPEND sources ${generated_dir}/${f})
    endforeach()
  endif()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${bundle}.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND embed-page ${generated} ${bundle} ${CMAKE_CURRENT_SOURCE_DIR} ${arg_UNPARSED_ARGUMENTS}
            ${generated_args}
    DEPENDS embed-page ${sources}
    COMMENT "Embedding ${bundle}"
    VERBATIM)
  add_library(${target} STATIC ${generated})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()
