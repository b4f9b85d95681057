# The Linux release: a tarball and a Debian package of the demo, made by
# CPack (scripts/release runs it).
#
# The program reads data/ from its working folder, so it is installed beside
# its data and started through a launcher that changes into that folder:
#   games/invite                   the launcher (/usr/games/invite)
#   lib/games/invite/invite        the program
#   share/games/invite/data/       the model files and the soundtrack
# The launcher finds the other two from where it lies itself, so the
# unpacked tarball runs from any folder as the installed package does.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/cmake/invite-launcher.sh DESTINATION games RENAME invite)
install(TARGETS invite RUNTIME DESTINATION lib/games/invite)
foreach(name ${INVITE_DATA_FILE_NAMES})
  install(FILES ${INVITE_DATA_DIR}/${name} DESTINATION share/games/invite/data)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/invite)

set(CPACK_PACKAGE_NAME invite)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "invite")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time 3D invitation demo with a chip-music soundtrack")
set(CPACK_PACKAGE_DESCRIPTION
  "A real-time 3D invitation demo: one 512 x 256 OpenGL window, a chip-music
soundtrack, and a scripted minute of scenes locked to the music. Run it as
'invite'; Escape or closing the window ends it.")
set(CPACK_PACKAGE_CONTACT "invite developers <invite@localhost>")
# The Debian package installs under /usr (its default); the tarball holds
# games/, lib/ and share/ at the top of its folder.
set(CPACK_STRIP_FILES ON)

# Tarball: one folder, invite-<version>-linux-<arch>/, with games/invite in it.
set(CPACK_ARCHIVE_FILE_NAME invite-${CPACK_PACKAGE_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PACKAGE_FILE_NAME ${CPACK_ARCHIVE_FILE_NAME})
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

# Debian package: invite_<version>_<arch>.deb. Its dependencies are the
# run-time list of scripts/packages.d/runtime.txt (the libraries, a GL
# driver, the fonts), with the versions of the C and C++ runtimes that
# dpkg-shlibdeps reads off the program.
file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/packages.d/runtime.txt INVITE_RUNTIME_LINES)
set(INVITE_RUNTIME_PACKAGES)
foreach(line ${INVITE_RUNTIME_LINES})
  string(STRIP "${line}" line)
  if(line AND NOT line MATCHES "^#")
    list(APPEND INVITE_RUNTIME_PACKAGES ${line})
  endif()
endforeach()
string(REPLACE ";" ", " INVITE_RUNTIME_DEPENDS "${INVITE_RUNTIME_PACKAGES}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${INVITE_RUNTIME_DEPENDS}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_GENERATOR "TGZ;DEB")
include(CPack)
