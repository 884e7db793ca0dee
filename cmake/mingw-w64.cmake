# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX threads: std::thread and
# std::jthread need them). Programs are linked statically, so they need no DLLs beside them,
# and ctest runs the Windows test programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ORLO_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ORLO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORLO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ORLO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORLO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")


find_program(ORLO_WINE NAMES wine wine64)
if(ORLO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORLO_WINE})
endif()
