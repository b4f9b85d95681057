# The Windows build: Win32, WGL and GDI for the window, the GL context and the
# letters, winmm for the clock and the sound device. Cross-built with
# cmake/mingw-i686.cmake (scripts/build --win32).
#
# The generators under tools/ run on the build machine, not here: this build
# takes the built-in pictures, the model files, the soundtrack and the icon
# from a host build (build/ beside this one, made first by scripts/build).
set(INVITE_HOST_BUILD_DIR ${CMAKE_SOURCE_DIR}/build CACHE PATH
  "The host build whose generated pictures and data the Windows build takes")
set(INVITE_HOST_PICTURES ${INVITE_HOST_BUILD_DIR}/generated/resources/builtin_pictures_data.cpp)
set(INVITE_HOST_ICON ${INVITE_HOST_BUILD_DIR}/generated/invite.ico)
set(INVITE_HOST_MODELS)
foreach(name ${INVITE_MODEL_FILE_NAMES})
  list(APPEND INVITE_HOST_MODELS ${INVITE_HOST_BUILD_DIR}/data/${name})
endforeach()
# The soundtrack the Windows program plays as data6.dat: the host build's
# rendering of the module as Ogg Vorbis where it makes one.
set(INVITE_HOST_SOUNDTRACK ${INVITE_HOST_BUILD_DIR}/data-win32/${INVITE_SOUNDTRACK_FILE_NAME} CACHE FILEPATH
  "The soundtrack file the Windows build carries as data/data6.dat")
foreach(file ${INVITE_HOST_PICTURES} ${INVITE_HOST_ICON} ${INVITE_HOST_MODELS})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: build the host build ${INVITE_HOST_BUILD_DIR} first (scripts/build --win32 does)")
  endif()
endforeach()

add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

add_library(invite_core STATIC ${INVITE_CORE_SOURCES} ${INVITE_HOST_PICTURES})
target_include_directories(invite_core PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_options(invite_core PRIVATE ${INVITE_WARNINGS})
# The Ogg Vorbis decoder is one header of source (Debian's libstb-dev): only
# its folder is searched, not the build machine's /usr/include.
find_path(STB_VORBIS_DIR stb_vorbis.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
target_include_directories(invite_core SYSTEM PRIVATE ${STB_VORBIS_DIR})
target_link_libraries(invite_core PUBLIC opengl32 glu32 gdi32 user32 winmm)

# The data folder beside the program.
set(INVITE_DATA_DIR ${CMAKE_BINARY_DIR}/data)
set(INVITE_DATA_FILES)
foreach(name ${INVITE_MODEL_FILE_NAMES})
  add_custom_command(
    OUTPUT ${INVITE_DATA_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${INVITE_HOST_BUILD_DIR}/data/${name} ${INVITE_DATA_DIR}/${name}
    DEPENDS ${INVITE_HOST_BUILD_DIR}/data/${name}
    VERBATIM)
  list(APPEND INVITE_DATA_FILES ${INVITE_DATA_DIR}/${name})
endforeach()
if(EXISTS ${INVITE_HOST_SOUNDTRACK})
  add_custom_command(
    OUTPUT ${INVITE_DATA_DIR}/${INVITE_SOUNDTRACK_FILE_NAME}
    COMMAND ${CMAKE_COMMAND} -E copy ${INVITE_HOST_SOUNDTRACK} ${INVITE_DATA_DIR}/${INVITE_SOUNDTRACK_FILE_NAME}
    DEPENDS ${INVITE_HOST_SOUNDTRACK}
    VERBATIM)
  list(APPEND INVITE_DATA_FILES ${INVITE_DATA_DIR}/${INVITE_SOUNDTRACK_FILE_NAME})
else()
  message(WARNING "No Windows soundtrack at ${INVITE_HOST_SOUNDTRACK}: the Windows program runs silent on the timer clock")
endif()
add_custom_target(invite_data ALL DEPENDS ${INVITE_DATA_FILES})

# The program: a GUI program with the icon as resource 101.
configure_file(${CMAKE_SOURCE_DIR}/platform/win32/invite.rc.in ${CMAKE_BINARY_DIR}/generated/invite.rc @ONLY)
add_executable(invite WIN32 ${INVITE_PROGRAM_ENTRY} ${CMAKE_BINARY_DIR}/generated/invite.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/invite.rc PROPERTIES OBJECT_DEPENDS ${INVITE_HOST_ICON})
target_compile_options(invite PRIVATE ${INVITE_WARNINGS})
target_link_libraries(invite PRIVATE invite_core)
add_dependencies(invite invite_data)

enable_testing()
add_subdirectory(tests/win32)
