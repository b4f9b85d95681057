# Cross build of the Windows program: 32-bit Windows with Debian's MinGW-w64,
# the posix thread model (the win32 one has no std::thread or std::mutex).
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(INVITE_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${INVITE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${INVITE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${INVITE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${INVITE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic, as on x86-64: the i686 default, x87, rounds through 80-bit
# registers and paints other texels into the sky and the board.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
# One file that needs only Windows' own DLLs: the C++ runtime, libgcc and
# winpthreads linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Programs of this build run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
