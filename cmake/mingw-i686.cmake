# Cross build of the Windows program: 32-bit Windows with Debian's MinGW-w64.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(INVITE_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# SSE2 arithmetic, as on x86-64: the i686 default, x87, rounds through 80-bit
# registers and paints other texels into the sky and the board.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Programs of this build run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
