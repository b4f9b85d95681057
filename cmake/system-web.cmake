# The browser build: WebAssembly and WebGL 2 through Emscripten
# (cmake/emscripten.cmake), a static site in site/ that any web server can
# serve without special headers: no threads (they need cross-origin
# isolation), no Emscripten ports (they download at build time).
#
# Like the Windows build, it runs no generator of its own: the built-in
# pictures, the model files, the soundtrack the Windows program plays (Ogg
# Vorbis, decoded by the Windows build's decoders) and the letters' glyph
# meshes come from a host build (build/ beside this one, made first by
# scripts/build --web). The program's GL 1.1 and GLU calls go to the gl11
# layer over WebGL 2 (base/gl.h).
set(INVITE_HOST_BUILD_DIR ${CMAKE_SOURCE_DIR}/build CACHE PATH
  "The host build whose generated pictures and data the browser build takes")
set(INVITE_HOST_PICTURES ${INVITE_HOST_BUILD_DIR}/generated/resources/builtin_pictures_data.cpp)
set(INVITE_HOST_DATA)
foreach(name ${INVITE_MODEL_FILE_NAMES})
  list(APPEND INVITE_HOST_DATA ${INVITE_HOST_BUILD_DIR}/data/${name})
endforeach()
list(APPEND INVITE_HOST_DATA ${INVITE_HOST_BUILD_DIR}/data-web/${INVITE_GLYPH_MESH_FILE_NAME})
set(INVITE_HOST_SOUNDTRACK ${INVITE_HOST_BUILD_DIR}/data-win32/${INVITE_SOUNDTRACK_FILE_NAME} CACHE FILEPATH
  "The soundtrack file the browser build carries as data/data6.dat")
# The page's icon (the program's, as the Windows build carries it) and its
# preview image for shared links (tools/link_preview).
set(INVITE_HOST_SITE_FILES ${INVITE_HOST_BUILD_DIR}/generated/invite.ico
  ${INVITE_HOST_BUILD_DIR}/generated/site/preview.png)
foreach(file ${INVITE_HOST_PICTURES} ${INVITE_HOST_DATA} ${INVITE_HOST_SITE_FILES})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: build the host build ${INVITE_HOST_BUILD_DIR} first (scripts/build --web does)")
  endif()
endforeach()
if(EXISTS ${INVITE_HOST_SOUNDTRACK})
  list(APPEND INVITE_HOST_DATA ${INVITE_HOST_SOUNDTRACK})
else()
  message(WARNING "No Ogg soundtrack at ${INVITE_HOST_SOUNDTRACK}: the page runs silent on the timer clock")
endif()

set(INVITE_SITE_DIR ${CMAKE_BINARY_DIR}/site)
file(MAKE_DIRECTORY ${INVITE_SITE_DIR})
# Optimised and without debug information, whatever the build type: the
# page's download is the program.
foreach(config RELEASE RELWITHDEBINFO MINSIZEREL DEBUG)
  set(CMAKE_C_FLAGS_${config} "-O2 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_${config} "-O2 -DNDEBUG")
endforeach()
add_link_options(-O2)

# The GL 1.1 layer, built here from its sources (its own CMakeLists.txt looks
# for a native libGLESv2; Emscripten's WebGL 2 stands for it).
file(GLOB INVITE_GL11_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/gl11/*.cpp)
add_library(gl11 STATIC ${INVITE_GL11_SOURCES})
target_include_directories(gl11 PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(gl11 PRIVATE ${INVITE_WARNINGS})

# The Windows build's decoders (stb_vorbis through audio/vorbis_wav_reader):
# no tracker-module library is built for the browser either.
add_library(invite_core STATIC ${INVITE_CORE_SOURCES} ${INVITE_HOST_PICTURES}
  ${CMAKE_SOURCE_DIR}/audio/win32/sound_sources.cpp)
target_include_directories(invite_core PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_options(invite_core PRIVATE ${INVITE_WARNINGS})
find_path(STB_VORBIS_DIR stb_vorbis.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
target_include_directories(invite_core SYSTEM PRIVATE ${STB_VORBIS_DIR})
target_link_libraries(invite_core PUBLIC gl11)

# The data the program reads from data/, packed into site/invite.data and
# mounted at /data before main runs.
set(INVITE_DATA_DIR ${CMAKE_BINARY_DIR}/data)
set(INVITE_DATA_FILES)
foreach(file ${INVITE_HOST_DATA})
  get_filename_component(name ${file} NAME)
  add_custom_command(
    OUTPUT ${INVITE_DATA_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${INVITE_DATA_DIR}/${name}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND INVITE_DATA_FILES ${INVITE_DATA_DIR}/${name})
endforeach()
add_custom_target(invite_data ALL DEPENDS ${INVITE_DATA_FILES})

# The page around the program, and the sound device's worklet where it is.
# index.html is written after the program (below).
set(INVITE_PAGE_FILES ${CMAKE_SOURCE_DIR}/shell/web/page.css ${CMAKE_SOURCE_DIR}/shell/web/page.js
  ${CMAKE_SOURCE_DIR}/shell/web/page_loading.js ${CMAKE_SOURCE_DIR}/shell/web/page_controls.js
  ${INVITE_HOST_SITE_FILES})
if(EXISTS ${CMAKE_SOURCE_DIR}/audio/web/sound_worklet.js)
  list(APPEND INVITE_PAGE_FILES ${CMAKE_SOURCE_DIR}/audio/web/sound_worklet.js)
endif()
set(INVITE_SITE_PAGE_FILES)
foreach(file ${INVITE_PAGE_FILES})
  get_filename_component(name ${file} NAME)
  if(name STREQUAL "invite.ico")
    set(name favicon.ico)
  endif()
  add_custom_command(
    OUTPUT ${INVITE_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${INVITE_SITE_DIR}/${name}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND INVITE_SITE_PAGE_FILES ${INVITE_SITE_DIR}/${name})
endforeach()
add_custom_target(invite_page ALL DEPENDS ${INVITE_SITE_PAGE_FILES})

# The program: site/invite.js and site/invite.wasm (the page is our own, so
# no .html is emitted), site/invite.data beside them.
add_executable(invite ${INVITE_PROGRAM_ENTRY})
target_compile_options(invite PRIVATE ${INVITE_WARNINGS})
target_link_libraries(invite PRIVATE invite_core)
add_dependencies(invite invite_data invite_page)
set(INVITE_WEB_LINK_OPTIONS
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXPORTED_FUNCTIONS=_main,_inviteStart,_inviteEnd,_invitePrepareStart,_inviteSoundFailed,_inviteSoundStarted,_inviteHeardMs
  "SHELL:--preload-file ${INVITE_DATA_DIR}@/data")
if(EXISTS ${CMAKE_SOURCE_DIR}/audio/web/web_sound.js)
  list(APPEND INVITE_WEB_LINK_OPTIONS "SHELL:--js-library ${CMAKE_SOURCE_DIR}/audio/web/web_sound.js")
  set_property(TARGET invite APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/audio/web/web_sound.js)
endif()
target_link_options(invite PRIVATE ${INVITE_WEB_LINK_OPTIONS})
set_property(TARGET invite APPEND PROPERTY LINK_DEPENDS ${INVITE_DATA_FILES})
set_target_properties(invite PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${INVITE_SITE_DIR})

# The page, with what it checks the program's files against.
set(INVITE_SITE_URL "" CACHE STRING
  "The address the site is served from, ending in /, for the preview tags (link previews want it whole); empty: relative")
add_custom_command(
  OUTPUT ${INVITE_SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -DPAGE=${CMAKE_SOURCE_DIR}/shell/web/index.html -DSITE=${INVITE_SITE_DIR}
    -DSITE_URL=${INVITE_SITE_URL} -P ${CMAKE_SOURCE_DIR}/cmake/site_page.cmake
  DEPENDS invite ${CMAKE_SOURCE_DIR}/shell/web/index.html ${CMAKE_SOURCE_DIR}/cmake/site_page.cmake
  COMMENT "Writing the site's index.html"
  VERBATIM)
add_custom_target(invite_site_page ALL DEPENDS ${INVITE_SITE_DIR}/index.html)

# The browser half of the frame benchmark, in bench/ beside the site.
add_subdirectory(bench/web)
