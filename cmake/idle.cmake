# The desktops' idle signals (src/idle) for the idle mode: the Wayland idle
# protocols (ext-idle-notify from wayland-protocols, org_kde_kwin_idle from
# Debian's plasma-wayland-protocols), GNOME's idle monitor through sd-bus
# (libsystemd) and the X server's IDLETIME through xcb-sync. Included after
# wayland.cmake, whose scanner and protocol folder it uses.
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(XCB_SYNC REQUIRED IMPORTED_TARGET xcb xcb-sync)
find_package(PlasmaWaylandProtocols CONFIG)
if(NOT PlasmaWaylandProtocols_FOUND)
  message(FATAL_ERROR "plasma-wayland-protocols not found (Debian: apt-get install plasma-wayland-protocols)")
endif()

set(idle_generated ${CMAKE_BINARY_DIR}/idle-protocols)
file(MAKE_DIRECTORY ${idle_generated})
set(idle_protocol_sources)
# The inhibitor is for the tests' client that holds idle off.
foreach(xml ${WAYLAND_PROTOCOLS_DIR}/staging/ext-idle-notify/ext-idle-notify-v1.xml
            ${PLASMA_WAYLAND_PROTOCOLS_DIR}/idle.xml
            ${WAYLAND_PROTOCOLS_DIR}/unstable/idle-inhibit/idle-inhibit-unstable-v1.xml)
  if(NOT EXISTS ${xml})
    message(FATAL_ERROR "${xml} not found (Debian: wayland-protocols 1.27 or later, plasma-wayland-protocols)")
  endif()
  get_filename_component(name ${xml} NAME_WE)
  add_custom_command(
    OUTPUT ${idle_generated}/${name}-client-protocol.h ${idle_generated}/${name}-protocol.c
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${idle_generated}/${name}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${idle_generated}/${name}-protocol.c
    DEPENDS ${xml}
    VERBATIM)
  list(APPEND idle_protocol_sources ${idle_generated}/${name}-protocol.c
       ${idle_generated}/${name}-client-protocol.h)
endforeach()

vennark_sources(idle_sources src/idle/*.cpp)
add_library(vennark_idle STATIC ${idle_sources} ${idle_protocol_sources})
target_include_directories(vennark_idle PUBLIC ${idle_generated} ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vennark_idle PUBLIC PkgConfig::WAYLAND_CLIENT PkgConfig::SYSTEMD
                                          PkgConfig::XCB_SYNC)
