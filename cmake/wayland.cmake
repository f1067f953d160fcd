# The Wayland client (src/wayland) and its bindings (src/*/wayland): libwayland-client
# and the protocol code that wayland-scanner makes from Debian's wayland-protocols.
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-protocols not found (Debian: apt-get install wayland-protocols)")
endif()
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

set(wayland_generated ${CMAKE_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${wayland_generated})
set(wayland_protocol_sources)
foreach(protocol stable/xdg-shell/xdg-shell stable/viewporter/viewporter
                 staging/fractional-scale/fractional-scale-v1)
  get_filename_component(name ${protocol} NAME)
  set(xml ${WAYLAND_PROTOCOLS_DIR}/${protocol}.xml)
  add_custom_command(
    OUTPUT ${wayland_generated}/${name}-client-protocol.h ${wayland_generated}/${name}-protocol.c
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${wayland_generated}/${name}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${wayland_generated}/${name}-protocol.c
    DEPENDS ${xml}
    VERBATIM)
  list(APPEND wayland_protocol_sources ${wayland_generated}/${name}-protocol.c
       ${wayland_generated}/${name}-client-protocol.h)
endforeach()

# The client in src/wayland/, and the seams' bindings over it in src/*/wayland/.
vennark_sources(wayland_sources src/wayland/*.cpp src/*/wayland/*.cpp)
add_library(vennark_wayland STATIC ${wayland_sources} ${wayland_protocol_sources})
target_include_directories(vennark_wayland PUBLIC ${wayland_generated})
target_link_libraries(vennark_wayland PUBLIC vennark_memory vennark_core PkgConfig::WAYLAND_CLIENT)
