# The link graph between Orlo's own targets (the libraries and programs under src/), written
# at configure time for the LinkGraph tests, which compare it with the arrows drawn in
# docs/architecture.md (cmake/check_link_graph.cmake).
#
# The file holds one line "targets <name>..." with every target of the graph, then one line
# "<target> -> <dependency>" per direct link between two of them, sorted.

function(_orlo_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _orlo_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# orlo_write_link_graph(FILE dirs...): the targets defined in `dirs` (and below them).
function(orlo_write_link_graph file)
  set(targets)
  foreach(dir IN LISTS ARGN)
    _orlo_targets_below(${dir} found)
    foreach(target IN LISTS found)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "LIBRARY$|^EXECUTABLE$")
        list(APPEND targets ${target})
      endif()
    endforeach()
  endforeach()
  list(SORT targets)

  set(arrows)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link IN_LIST targets)
        list(APPEND arrows "${target} -> ${link}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES arrows)
  list(SORT arrows)

  list(JOIN targets " " names)
  list(JOIN arrows "\n" lines)
  file(CONFIGURE OUTPUT ${file} CONTENT "targets ${names}\n${lines}\n" @ONLY)
endfunction()
