# cmake -DGRAPH=<link_graph.txt> -DDOC=<architecture.md> -DCHECK=<check_link_graph.cmake> -DWORK=<folder> -P this
# Draws this build's graph into documents (with the ranks of DOC), exactly, with one arrow left
# out, with one arrow too many and with an unknown target, and runs the check on each. Then runs
# it on a small hand-made build of three targets, high -> mid -> low: as made, with an upward
# link, a link within one rank, a target without a rank, an include without its link (in a
# source and in a private header), a needless PUBLIC link, a PRIVATE link a public header needs,
# and a header two targets' include folders hold.

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${GRAPH}" lines)
set(arrows)
foreach(line IN LISTS lines)
  if(line MATCHES "^[^ ]+ -> [^ ]+$")
    list(APPEND arrows "${line}")
  endif()
endforeach()
list(LENGTH arrows count)
if(count LESS 2)
  message(FATAL_ERROR "the graph ${GRAPH} holds fewer than two links")
endif()
list(GET arrows 0 first)
set(but_first ${arrows})
list(REMOVE_AT but_first 0)
# An arrow between two real targets that no build has: the base library needs nothing of Orlo.
string(REGEX REPLACE " -> .*" "" some_target "${first}")
set(extra "orlo_base -> ${some_target}")

# name | arrows drawn | expected result | text the output must hold
set(cases exact missing extra unknown)
set(exact_arrows ${arrows})
set(exact_fails FALSE)
set(exact_says "all drawn")
set(missing_arrows ${but_first})
set(missing_fails TRUE)
set(missing_says "not drawn in .*: ${first}")
set(extra_arrows ${arrows} "${extra}")
set(extra_fails TRUE)
set(extra_says "not linked in the build: ${extra}")
set(unknown_arrows ${arrows} "orlo_no_such_layer -> orlo_base")
set(unknown_fails TRUE)
set(unknown_says "no target of the build: orlo_no_such_layer")

file(READ "${DOC}" real_doc)
if(NOT real_doc MATCHES "(```ranks\n[^`]*```)")
  message(FATAL_ERROR "${DOC} has no ```ranks block")
endif()
set(ranks_block "${CMAKE_MATCH_1}")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failures)
foreach(case IN LISTS cases)
  list(JOIN ${case}_arrows "\n" block)
  set(doc "${WORK}/${case}.md")
  file(WRITE "${doc}" "# Layers\n\n```arrows\n${block}\n```\n\n${ranks_block}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DGRAPH=${GRAPH} -DDOC=${doc} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(failed FALSE)
  if(NOT result EQUAL 0)
    set(failed TRUE)
  endif()
  if(NOT failed STREQUAL ${case}_fails)
    list(APPEND failures "${case}: the check ${result}, expected it to fail: ${${case}_fails}\n${out}${err}")
  elseif(NOT "${out}${err}" MATCHES "${${case}_says}")
    list(APPEND failures "${case}: the output does not say '${${case}_says}':\n${out}${err}")
  endif()
endforeach()

# The hand-made build. Each case starts from these files, graph lines, arrows and ranks, and
# changes some of them; <case>_files holds "path|content" pairs written over the defaults.
set(base_files
  "low/include/orlo/low/low.h|#pragma once\n"
  "mid/include/orlo/mid/mid.h|#pragma once\n"
  "mid/mid.cpp|#include \"orlo/mid/mid.h\"\n#include \"orlo/low/low.h\"\n"
  "high/high.cpp|#include \"orlo/mid/mid.h\"\n#include \"detail.h\"\n"
  "high/detail.h|#pragma once\n#include <vector>\n")
set(base_graph "targets high low mid" "high -> mid" "mid -> low"
  "includes low @W@/low/include" "includes mid @W@/mid/include"
  "sources mid @W@/mid/mid.cpp" "sources high @W@/high/high.cpp")
set(base_arrows "high -> mid" "mid -> low")
set(base_ranks "2 high" "1 mid" "0 low")

# name | what it changes | expected result | text the output must hold
set(made_cases layered upward same_rank unranked include_without_link private_header_include
  needless_public private_but_exposed shared_folder)
set(layered_fails FALSE)
set(layered_says "all downward, every include linked")
set(upward_graph "low -> high")
set(upward_arrows "low -> high")
set(upward_fails TRUE)
set(upward_says "links upward \\(rank 0 to rank 2\\): low -> high")
set(same_rank_ranks "1 high mid" "0 low")
set(same_rank_fails TRUE)
set(same_rank_says "links upward \\(rank 1 to rank 1\\): high -> mid")
set(unranked_ranks "2 high" "1 mid")
set(unranked_fails TRUE)
set(unranked_says "no rank in .*: low")
set(include_without_link_files "high/high.cpp|#include \"orlo/mid/mid.h\"\n#include \"orlo/low/low.h\"\n")
set(include_without_link_fails TRUE)
set(include_without_link_says "high includes orlo/low/low.h of low but does not link it \\(in [^)]*high.cpp\\)")
set(private_header_include_files "high/detail.h|#pragma once\n#include \"orlo/low/low.h\"\n")
set(private_header_include_fails TRUE)
set(private_header_include_says "high includes orlo/low/low.h of low but does not link it \\(in [^)]*detail.h\\)")
set(needless_public_graph "public mid -> low")
set(needless_public_fails TRUE)
set(needless_public_says "mid links low PUBLIC, but none of its public headers")
set(private_but_exposed_files "mid/include/orlo/mid/mid.h|#pragma once\n#include \"orlo/low/low.h\"\n")
set(private_but_exposed_fails TRUE)
set(private_but_exposed_says "mid links low PRIVATE, but its public header [^ ]*mid.h includes one of low's")
set(shared_folder_graph "includes high @W@/mid/include")
set(shared_folder_fails TRUE)
set(shared_folder_says "mid.h is in the include folders of high mid")

foreach(case IN LISTS made_cases)
  set(w "${WORK}/${case}")
  foreach(pair IN LISTS base_files ${case}_files)
    string(FIND "${pair}" "|" bar)
    string(SUBSTRING "${pair}" 0 ${bar} path)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${pair}" ${bar} -1 content)
    file(WRITE "${w}/${path}" "${content}")
  endforeach()
  set(ranks ${base_ranks})
  if(DEFINED ${case}_ranks)
    set(ranks ${${case}_ranks})
  endif()
  list(JOIN base_graph "\n" graph)
  list(JOIN ${case}_graph "\n" more)
  string(REPLACE "@W@" "${w}" graph "${graph}\n${more}\n")
  file(WRITE "${w}/link_graph.txt" "${graph}")
  set(arrows ${base_arrows} ${${case}_arrows})
  list(JOIN arrows "\n" arrows)
  list(JOIN ranks "\n" ranks)
  file(WRITE "${w}/layers.md" "# Layers\n\n```arrows\n${arrows}\n```\n\n```ranks\n${ranks}\n```\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DGRAPH=${w}/link_graph.txt -DDOC=${w}/layers.md -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(failed FALSE)
  if(NOT result EQUAL 0)
    set(failed TRUE)
  endif()
  # CMake wraps long error lines; the expected texts are matched on the output joined again.
  string(REGEX REPLACE "\n +" " " said "${out}${err}")
  if(NOT failed STREQUAL ${case}_fails)
    list(APPEND failures "${case}: the check ${result}, expected it to fail: ${${case}_fails}\n${out}${err}")
  elseif(NOT said MATCHES "${${case}_says}")
    list(APPEND failures "${case}: the output does not say '${${case}_says}':\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "the link graph check passed the exact drawing and the layered build, and caught the "
               "three wrong drawings and the eight broken builds")
