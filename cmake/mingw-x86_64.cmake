# Cross build of the Windows program for 64-bit Windows, for testing only: on
# a machine whose kernel cannot run 32-bit programs, 64-bit Wine runs this
# build's tests in place of the 32-bit program's (the release stays 32-bit).
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(INVITE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${INVITE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${INVITE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${INVITE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${INVITE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic is x86-64's own, as on the Linux build. One file that needs
# only Windows' own DLLs, as the 32-bit program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Programs of this build run under 64-bit Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
