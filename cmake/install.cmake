# Installs the Linux program the way a desktop uses a screen saver:
#   bin/vennark                                  the program
#   libexec/xscreensaver/vennark                 link to it, where Debian's XScreenSaver runs modules
#   share/xscreensaver/config/vennark.xml        its entry in XScreenSaver's settings dialog
#   share/man/man6/vennark.6                     the manual page
#   share/applications/vennark.desktop           the menu entry
#   share/icons/hicolor/NxN/apps/vennark.png     the icon at 16, 32, 48 and 256 pixels
# vennark-render stays in the build tree: it is a tool for working on the saver.
include(GNUInstallDirs)

set(VENNARK_XSCREENSAVER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver
    CACHE STRING "Where XScreenSaver looks for its modules, below the prefix")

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
foreach(size 16 32 48 256)
  install(FILES ${resources}/vennark-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME vennark.png)
endforeach()
