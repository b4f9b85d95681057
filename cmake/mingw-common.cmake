# What both MinGW-w64 cross builds share, included by their toolchain files
# once they have set CMAKE_SYSTEM_PROCESSOR and INVITE_MINGW_PREFIX: Debian's
# compilers of the posix thread model (the win32 one has no std::thread or
# std::mutex), the target's own libraries and headers, and one program file
# that needs only Windows' own DLLs (the C++ runtime, libgcc and winpthreads
# linked in).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${INVITE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${INVITE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${INVITE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${INVITE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
