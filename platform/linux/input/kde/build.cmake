# KDE Plasma's path needs the client code of KWin's protocols (cmake/wayland_protocols.cmake):
# fake input and the output order from plasma-wayland-protocols, xdg-output from
# wayland-protocols. Included by platform/linux.
find_package(PlasmaWaylandProtocols REQUIRED)
if(NOT VERRIMOT_WAYLAND_PROTOCOLS_DATA)
    message(FATAL_ERROR "KDE Plasma's path needs wayland-protocols")
endif()
verrimot_wayland_protocol(input_path_sources
    ${PLASMA_WAYLAND_PROTOCOLS_DIR}/fake-input.xml
    ${PLASMA_WAYLAND_PROTOCOLS_DIR}/kde-output-order-v1.xml
    ${VERRIMOT_WAYLAND_PROTOCOLS_DATA}/unstable/xdg-output/xdg-output-unstable-v1.xml)
list(APPEND input_path_libraries PkgConfig::VERRIMOT_WAYLAND)
