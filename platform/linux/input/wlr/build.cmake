# The wlroots path needs the client code of these protocols (cmake/wayland_protocols.cmake):
# image copy capture, with its capture sources (and the foreign toplevel list they name), from
# wayland-protocols 1.37 or later, and xdg-output (which KDE Plasma's path shares); the wlr
# virtual pointer and the wlr foreign toplevel management (the toplevels' states and outputs),
# which Debian ships only in its Rust crate's package (librust-wayland-protocols-wlr-dev). Where the machine lacks them (Debian 12:
# wayland-protocols 1.31, no such package), the path is left out of the build: wlr_left_out.cpp
# stands in for its offer, and the refusal says why. Included by platform/linux.
set(wlr_folder ${CMAKE_CURRENT_SOURCE_DIR}/input/wlr)
set(wlr_missing)
if(VERRIMOT_WAYLAND_PROTOCOLS_PACKAGE_VERSION VERSION_LESS 1.37)
    set(wlr_missing "wayland-protocols 1.37 or later (it has ${VERRIMOT_WAYLAND_PROTOCOLS_PACKAGE_VERSION})")
endif()
file(GLOB wlr_virtual_pointer_xml
     /usr/share/cargo/registry/wayland-protocols-wlr-*/wlr-protocols/unstable/wlr-virtual-pointer-unstable-v1.xml)
# The newest crate's, where several are installed.
list(SORT wlr_virtual_pointer_xml COMPARE NATURAL ORDER DESCENDING)
if(wlr_virtual_pointer_xml)
    list(GET wlr_virtual_pointer_xml 0 wlr_virtual_pointer_xml)
else()
    list(APPEND wlr_missing "the wlr virtual pointer protocol (librust-wayland-protocols-wlr-dev)")
endif()

if(wlr_missing)
    list(JOIN wlr_missing " and " wlr_missing)
    message(STATUS "The wlroots input path is left out: this machine lacks ${wlr_missing}")
    set(VERRIMOT_WLR_PATH OFF CACHE INTERNAL "whether the build has the wlroots input path")
    list(FILTER input_path_sources EXCLUDE REGEX "/input/wlr/wlr_(input|wayland)\\.cpp$")
    set_property(SOURCE ${wlr_folder}/wlr_left_out.cpp APPEND PROPERTY COMPILE_DEFINITIONS
                 "VERRIMOT_WLR_LEFT_OUT=\"${wlr_missing}\"")
else()
    list(FILTER input_path_sources EXCLUDE REGEX "/input/wlr/wlr_left_out\\.cpp$")
    set(VERRIMOT_WLR_PATH ON CACHE INTERNAL "whether the build has the wlroots input path")
    set(wlr_staging ${VERRIMOT_WAYLAND_PROTOCOLS_DATA}/staging)
    get_filename_component(wlr_protocols_folder ${wlr_virtual_pointer_xml} DIRECTORY)
    verrimot_wayland_protocol(input_path_sources
        ${wlr_virtual_pointer_xml}
        ${wlr_protocols_folder}/wlr-foreign-toplevel-management-unstable-v1.xml
        ${wlr_staging}/ext-foreign-toplevel-list/ext-foreign-toplevel-list-v1.xml
        ${wlr_staging}/ext-image-capture-source/ext-image-capture-source-v1.xml
        ${wlr_staging}/ext-image-copy-capture/ext-image-copy-capture-v1.xml
        ${VERRIMOT_WAYLAND_PROTOCOLS_DATA}/unstable/xdg-output/xdg-output-unstable-v1.xml)
endif()
# The offer asks the compositor what it offers in either case.
list(APPEND input_path_libraries PkgConfig::VERRIMOT_WAYLAND)
