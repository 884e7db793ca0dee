# The table of every picture name in the string literals of the task sources (library
# orlo_picture_names, header orlo/app/picture_names.h), regenerated whenever one of those
# sources changes (or a file is added). Behind `orlo-tool pictures` and the console's template
# kit, which gets the list from the program and links no task code.
set(ORLO_PICTURE_SOURCE_DIRS
  ${CMAKE_SOURCE_DIR}/src/recognition ${CMAKE_SOURCE_DIR}/src/login
  ${CMAKE_SOURCE_DIR}/src/tasks ${CMAKE_SOURCE_DIR}/src/standin)
set(_orlo_picture_sources)
foreach(dir IN LISTS ORLO_PICTURE_SOURCE_DIRS)
  file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.cc ${dir}/*.h ${dir}/*.hpp)
  list(APPEND _orlo_picture_sources ${_found})
endforeach()

add_executable(orlo_picture_scan
  ${CMAKE_CURRENT_LIST_DIR}/picture_scan/scan_main.cpp ${CMAKE_CURRENT_LIST_DIR}/picture_scan/picture_literals.cpp)
target_link_libraries(orlo_picture_scan PRIVATE orlo_vision)
set_target_properties(orlo_picture_scan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

# A cross build lists them with the scanner of the machine it builds on (ORLO_HOST_PICTURE_SCAN,
# passed in by the native build), so that building runs no Windows program.
set(ORLO_HOST_PICTURE_SCAN "" CACHE FILEPATH "A native orlo_picture_scan for a cross build (empty: this build's own)")
if(ORLO_HOST_PICTURE_SCAN)
  set(_orlo_picture_scan ${ORLO_HOST_PICTURE_SCAN})
else()
  set(_orlo_picture_scan orlo_picture_scan)
endif()
set(_orlo_picture_table ${CMAKE_CURRENT_BINARY_DIR}/picture_names_table.cpp)
add_custom_command(OUTPUT ${_orlo_picture_table}
  COMMAND ${_orlo_picture_scan} --out ${_orlo_picture_table} ${ORLO_PICTURE_SOURCE_DIRS}
  DEPENDS ${_orlo_picture_scan} ${_orlo_picture_sources}
  COMMENT "Listing the picture names the task code uses")
add_library(orlo_picture_names STATIC ${_orlo_picture_table} ${CMAKE_CURRENT_SOURCE_DIR}/include/orlo/app/picture_names.h)
target_include_directories(orlo_picture_names PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(orlo-tool PRIVATE orlo_picture_names)
if(TARGET orlo_template_kit)
  target_link_libraries(orlo-tool PRIVATE orlo_template_kit)
endif()
