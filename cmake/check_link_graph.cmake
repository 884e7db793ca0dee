# Compares the link graph of a build with the arrows drawn in docs/architecture.md:
#   cmake -DGRAPH=<build>/link_graph.txt -DDOC=docs/architecture.md [-DPARTIAL=ON] -P check_link_graph.cmake
#
# The document lists its arrows in a fenced block marked "arrows", one target a line with the
# targets it links after "->":  orlo_login -> orlo_recognition orlo_core
# Every link of the build must be drawn, and every arrow drawn must be a link of the build.
# A name that is no target of the build is an error too, unless the build leaves layers out
# (PARTIAL), in which case arrows to or from missing targets are not checked.

cmake_minimum_required(VERSION 3.25)

foreach(var GRAPH DOC)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_link_graph: -D${var}=... is missing")
  endif()
endforeach()

file(STRINGS "${GRAPH}" graph_lines)
set(targets)
set(built)
foreach(line IN LISTS graph_lines)
  if(line MATCHES "^targets (.*)$")
    string(REPLACE " " ";" targets "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ ]+) -> ([^ ]+)$")
    list(APPEND built "${CMAKE_MATCH_1} -> ${CMAKE_MATCH_2}")
  endif()
endforeach()

file(READ "${DOC}" doc)
if(NOT doc MATCHES "```arrows\n(.*)")
  message(FATAL_ERROR "${DOC} has no ```arrows block")
endif()
set(rest "${CMAKE_MATCH_1}")
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} block)
string(REPLACE "\n" ";" block_lines "${block}")

set(drawn)
set(problems)
foreach(line IN LISTS block_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([A-Za-z0-9_.-]+) *-> *(.+)$")
    list(APPEND problems "not an arrow line in ${DOC}: '${line}'")
    continue()
  endif()
  set(from "${CMAKE_MATCH_1}")
  string(REGEX REPLACE " +" ";" tos "${CMAKE_MATCH_2}")
  foreach(to IN LISTS tos)
    list(APPEND drawn "${from} -> ${to}")
  endforeach()
endforeach()

foreach(arrow IN LISTS built)
  if(NOT arrow IN_LIST drawn)
    list(APPEND problems "linked in the build but not drawn in ${DOC}: ${arrow}")
  endif()
endforeach()
foreach(arrow IN LISTS drawn)
  string(REPLACE " -> " ";" ends "${arrow}")
  set(known TRUE)
  foreach(name IN LISTS ends)
    if(NOT name IN_LIST targets)
      set(known FALSE)
      if(NOT PARTIAL)
        list(APPEND problems "drawn in ${DOC} but no target of the build: ${name}")
      endif()
    endif()
  endforeach()
  if(known AND NOT arrow IN_LIST built)
    list(APPEND problems "drawn in ${DOC} but not linked in the build: ${arrow}")
  endif()
endforeach()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The link graph and its drawing differ:\n  ${text}\n"
                      "Change the target_link_libraries or the ```arrows block of ${DOC} so they agree.")
endif()
list(LENGTH built count)
message(STATUS "link graph: ${count} links, all drawn in ${DOC}")
