# Copies the files of the data folder (real captures, a real zk.txt) over the placeholders,
# keeping sub-folders; the build files of the folder stay behind. Every file is copied whatever
# its time stamp, so a capture always wins over a placeholder written just before.
# Usage: cmake -DFROM=<data folder> -DTO=<runtime folder> -P copy_captures.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${FROM} ${FROM}/*)
foreach(f IN LISTS files)
  if(f MATCHES "^(CMakeLists\\.txt|copy_captures\\.cmake|README\\.md)$")
    continue()
  endif()
  get_filename_component(dir ${TO}/${f} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${FROM}/${f} ${TO}/${f})
endforeach()
