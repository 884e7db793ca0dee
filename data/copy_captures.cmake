# Copies the files of the data folder (real captures, a real zk.txt) over the placeholders,
# keeping sub-folders; the build files of the folder stay behind.
# Usage: cmake -DFROM=<data folder> -DTO=<runtime folder> -P copy_captures.cmake
file(COPY ${FROM}/ DESTINATION ${TO}
  PATTERN "CMakeLists.txt" EXCLUDE
  PATTERN "copy_captures.cmake" EXCLUDE
  PATTERN "README.md" EXCLUDE)
