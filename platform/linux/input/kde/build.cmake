# KDE Plasma's path needs the client code of KWin's protocols, generated at build time with
# wayland-scanner from the files Debian installs: fake input and the output order from
# plasma-wayland-protocols, xdg-output from wayland-protocols. Included by platform/linux.
find_package(PlasmaWaylandProtocols REQUIRED)
pkg_check_modules(VERRIMOT_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(verrimot_wayland_scanner wayland-scanner wayland_scanner)
pkg_get_variable(verrimot_wayland_protocols wayland-protocols pkgdatadir)
if(NOT verrimot_wayland_scanner OR NOT verrimot_wayland_protocols)
    message(FATAL_ERROR "KDE Plasma's path needs wayland-scanner and wayland-protocols "
                        "(libwayland-bin, wayland-protocols)")
endif()

set(kde_generated ${CMAKE_CURRENT_BINARY_DIR}/input/kde/protocols)
file(MAKE_DIRECTORY ${kde_generated})
set(kde_protocol_code)
foreach(protocol IN ITEMS
        "fake-input|${PLASMA_WAYLAND_PROTOCOLS_DIR}/fake-input.xml"
        "kde-output-order-v1|${PLASMA_WAYLAND_PROTOCOLS_DIR}/kde-output-order-v1.xml"
        "xdg-output-unstable-v1|${verrimot_wayland_protocols}/unstable/xdg-output/xdg-output-unstable-v1.xml")
    string(REPLACE "|" ";" protocol "${protocol}")
    list(GET protocol 0 name)
    list(GET protocol 1 xml)
    add_custom_command(
        OUTPUT ${kde_generated}/${name}-client.h ${kde_generated}/${name}-protocol.c
        COMMAND ${verrimot_wayland_scanner} client-header ${xml} ${kde_generated}/${name}-client.h
        COMMAND ${verrimot_wayland_scanner} private-code ${xml} ${kde_generated}/${name}-protocol.c
        DEPENDS ${xml}
        COMMENT "wayland-scanner: ${name}")
    list(APPEND kde_protocol_code ${kde_generated}/${name}-client.h
                                  ${kde_generated}/${name}-protocol.c)
endforeach()
# Generated C, compiled without the program's own warnings.
set_source_files_properties(${kde_protocol_code} PROPERTIES COMPILE_OPTIONS -w)
list(APPEND input_path_sources ${kde_protocol_code})
list(APPEND input_path_include_directories ${kde_generated})
list(APPEND input_path_libraries PkgConfig::VERRIMOT_WAYLAND)
