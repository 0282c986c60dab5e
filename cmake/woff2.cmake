# varno_woff2(OUT_NAMES DIR FONT...): build rules converting each font file (OTF or TTF) to
# DIR/<its stem>.woff2 with woff2_compress; OUT_NAMES receives the WOFF2 file names.
find_program(VARNO_WOFF2_COMPRESS woff2_compress REQUIRED)

function(varno_woff2 out_names dir)
  set(names "")
  foreach(font ${ARGN})
    get_filename_component(stem ${font} NAME_WE)
    get_filename_component(ext ${font} EXT)
    # woff2_compress writes its result next to its input, so it works on a copy in DIR.
    add_custom_command(
      OUTPUT ${dir}/${stem}.woff2
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${font} ${dir}/${stem}${ext}
      COMMAND ${VARNO_WOFF2_COMPRESS} ${dir}/${stem}${ext}
      COMMAND ${CMAKE_COMMAND} -E rm ${dir}/${stem}${ext}
      DEPENDS ${font}
      COMMENT "Converting ${stem} to WOFF2"
      VERBATIM)
    list(APPEND names ${stem}.woff2)
  endforeach()
  set(${out_names} ${names} PARENT_SCOPE)
endfunction()
