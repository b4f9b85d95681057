# Toolchain of the browser build: Debian's Emscripten (emcc, with its clang,
# lld and binaryen), through the CMake platform file it ships. The build it
# makes is INVITE_SYSTEM web (cmake/system-web.cmake).
#
# emcc runs on node and needs Debian's node modules: scripts/build sets
# NODE_PATH=/usr/share/nodejs for the configure and the build alike.
set(INVITE_EMSCRIPTEN_PLATFORM /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${INVITE_EMSCRIPTEN_PLATFORM})
  message(FATAL_ERROR "No Emscripten at ${INVITE_EMSCRIPTEN_PLATFORM}: scripts/setup installs Debian's emscripten")
endif()
include(${INVITE_EMSCRIPTEN_PLATFORM})
set(INVITE_SYSTEM web CACHE STRING "The system to build for: linux, win32 or web")
