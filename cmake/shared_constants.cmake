# The constants the host shares with the page are written once, in the page's module
# ui/shared_constants.js. varno_shared_constants() reads its `export const` lines and writes them
# as the C++ header shared/constants.hpp of an interface target: NAME_OF_IT becomes kNameOfIt,
# an integer an int, a list of texts a std::array of std::string_view. A line it cannot read
# stops the configuration, so the two sides never drift apart.

function(varno_constant_name out raw)
  string(TOLOWER "${raw}" lower)
  string(REPLACE "_" ";" words "${lower}")
  set(name "k")
  foreach(word IN LISTS words)
    string(SUBSTRING "${word}" 0 1 first)
    string(TOUPPER "${first}" first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(APPEND name "${first}${rest}")
  endforeach()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(varno_shared_constants target source)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  # One list item a line; the semicolons that end the lines would split them otherwise.
  string(REPLACE ";" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(body "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^export ")
      continue()
    endif()
    if(line MATCHES "^export const ([A-Z][A-Z0-9_]*) = ([0-9]+)$")
      varno_constant_name(name ${CMAKE_MATCH_1})
      string(APPEND body "inline constexpr int ${name} = ${CMAKE_MATCH_2};\n")
    elseif(line MATCHES "^export const ([A-Z][A-Z0-9_]*) = \\[('[^'\"\\\\]*'(, '[^'\"\\\\]*')*)\\]$")
      varno_constant_name(name ${CMAKE_MATCH_1})
      string(REGEX MATCHALL "'[^']*'" items "${CMAKE_MATCH_2}")
      list(LENGTH items count)
      list(TRANSFORM items REPLACE "^'(.*)'$" "\"\\1\"")
      list(JOIN items ", " joined)
      string(APPEND body
             "inline constexpr std::array<std::string_view, ${count}> ${name} = {${joined}};\n")
    else()
      message(FATAL_ERROR "${source}: a shared constant must be an integer or a list of texts "
                          "on one line: ${line}")
    endif()
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/generated/shared)
  file(CONFIGURE OUTPUT ${dir}/shared/constants.hpp CONTENT
"#pragma once

// Made by the build from ui/shared_constants.js, which the page reads too: change them there.

#include <array>
#include <string_view>

namespace varno {

${body}
}  // namespace varno
")
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${dir})
endfunction()
