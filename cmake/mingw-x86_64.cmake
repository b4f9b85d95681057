# Cross build of the Windows program for 64-bit Windows, for testing only: on
# a machine whose kernel cannot run 32-bit programs, 64-bit Wine runs this
# build's tests in place of the 32-bit program's (the release stays 32-bit).
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(INVITE_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# SSE2 arithmetic is x86-64's own, as on the Linux build.

# Programs of this build run under 64-bit Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
