# Installs the Linux program the way a desktop uses a screen saver, and packs the
# same files into a Debian package (make package):
#   bin/vennark                                  the program
#   libexec/xscreensaver/vennark                 link to it, where Debian's XScreenSaver runs modules
#   share/xscreensaver/config/vennark.xml        its entry in XScreenSaver's settings dialog
#   share/man/man6/vennark.6                     the manual page
#   share/applications/vennark.desktop           the menu entry
#   share/vennark/vennark-idle.desktop           the idle mode's autostart entry, which does
#                                                nothing until a user links it into
#                                                ~/.config/autostart
#   share/icons/hicolor/NxN/apps/vennark.png     the icon at 16, 32, 48 and 256 pixels
# vennark-render stays in the build tree: it is a tool for working on the saver.
# The package compresses the manual page and adds share/doc/vennark/copyright
# and changelog.gz (cmake/debian_files.cmake).
include(GNUInstallDirs)

set(VENNARK_XSCREENSAVER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver
    CACHE STRING "Where XScreenSaver looks for its modules, below the prefix")
set(VENNARK_MAINTAINER "Vennark developers <vennark@example.org>"
    CACHE STRING "The Debian package's maintainer")

set(resources ${CMAKE_SOURCE_DIR}/src/resources)

install(TARGETS vennark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A relative link, so that it resolves under any prefix and in a staging folder.
file(RELATIVE_PATH module_target /${VENNARK_XSCREENSAVER_DIR} /${CMAKE_INSTALL_BINDIR}/vennark)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/xscreensaver)
file(CREATE_LINK ${module_target} ${CMAKE_BINARY_DIR}/xscreensaver/vennark SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/xscreensaver/vennark DESTINATION ${VENNARK_XSCREENSAVER_DIR})

install(FILES ${resources}/vennark.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

configure_file(${resources}/vennark.6.in ${CMAKE_BINARY_DIR}/man/vennark.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/man/vennark.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

install(FILES ${resources}/vennark.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Not in /etc/xdg/autostart: installing must not turn the idle mode on for everyone.
install(FILES ${resources}/vennark-idle.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/vennark)
foreach(size 16 32 48 256)
  install(FILES ${resources}/vennark-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME vennark.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vennark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VENNARK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The first line is the summary; CPack indents the rest, line by line, which
# must stay under 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "full-screen screen saver of coloured rings
A ring grows from a random centre while a second ring in another colour
shrinks towards it, and every frame the picture of all rings drawn so far
is laid over the screen at a low intensity, so new rings fade in softly.

It runs on its own in a full-screen window (Escape ends it) or as an
XScreenSaver module.")
# Dependencies come from the libraries the program links against (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The copyright file, the changelog and the compressed manual page.
set(CPACK_VENNARK_DEBIAN_DIR ${CMAKE_SOURCE_DIR}/packaging/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian_files.cmake)
include(CPack)
