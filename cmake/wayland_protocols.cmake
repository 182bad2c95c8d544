# The client code of Wayland protocols, generated at build time with wayland-scanner from the
# protocol files Debian installs, for the input paths that talk to their compositor over Wayland.
#
#   verrimot_wayland_protocol(<sources-variable> <protocol.xml>...)
#
# generates <name>-client.h and <name>-protocol.c for each file (name: the file's, without .xml)
# into one folder of the build, VERRIMOT_WAYLAND_PROTOCOLS_DIR, and appends to
# <sources-variable> the code of those not asked for before. So two paths that use the same
# protocol (xdg-output, say) share one copy of its code: generated twice into one library, its
# interface tables would be defined twice. The same name from two different files is an error.

pkg_check_modules(VERRIMOT_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(verrimot_wayland_scanner wayland-scanner wayland_scanner)
if(NOT verrimot_wayland_scanner)
    message(FATAL_ERROR "the Wayland paths need wayland-scanner (libwayland-bin)")
endif()
# For the function, wherever it is called from.
set(verrimot_wayland_scanner ${verrimot_wayland_scanner} CACHE INTERNAL "wayland-scanner")
# wayland-protocols' folder, and its version: some protocols came with later releases. The
# folder also for the tests' own Wayland clients.
pkg_get_variable(VERRIMOT_WAYLAND_PROTOCOLS_DATA wayland-protocols pkgdatadir)
set(VERRIMOT_WAYLAND_PROTOCOLS_DATA ${VERRIMOT_WAYLAND_PROTOCOLS_DATA} CACHE INTERNAL
    "wayland-protocols' folder")
pkg_check_modules(VERRIMOT_WAYLAND_PROTOCOLS_PACKAGE QUIET wayland-protocols)
# Where the code goes; also for the tests' own Wayland clients, in other folders of the build.
set(VERRIMOT_WAYLAND_PROTOCOLS_DIR ${PROJECT_BINARY_DIR}/wayland-protocols CACHE INTERNAL
    "the generated Wayland protocol code")
file(MAKE_DIRECTORY ${VERRIMOT_WAYLAND_PROTOCOLS_DIR})

function(verrimot_wayland_protocol sources)
    set(code ${${sources}})
    foreach(xml IN LISTS ARGN)
        if(NOT EXISTS ${xml})
            message(FATAL_ERROR "no Wayland protocol file ${xml}")
        endif()
        get_filename_component(name ${xml} NAME_WLE)
        get_property(known GLOBAL PROPERTY VERRIMOT_WAYLAND_PROTOCOL_${name})
        if(known)
            if(NOT known STREQUAL xml)
                message(FATAL_ERROR "Wayland protocol ${name} asked for from ${xml} and ${known}")
            endif()
            continue()
        endif()
        set_property(GLOBAL PROPERTY VERRIMOT_WAYLAND_PROTOCOL_${name} ${xml})
        set(header ${VERRIMOT_WAYLAND_PROTOCOLS_DIR}/${name}-client.h)
        set(source ${VERRIMOT_WAYLAND_PROTOCOLS_DIR}/${name}-protocol.c)
        add_custom_command(
            OUTPUT ${header} ${source}
            COMMAND ${verrimot_wayland_scanner} client-header ${xml} ${header}
            COMMAND ${verrimot_wayland_scanner} private-code ${xml} ${source}
            DEPENDS ${xml}
            COMMENT "wayland-scanner: ${name}"
            VERBATIM)
        # Generated C, compiled without the program's own warnings.
        set_source_files_properties(${header} ${source} PROPERTIES COMPILE_OPTIONS -w)
        list(APPEND code ${header} ${source})
    endforeach()
    set(${sources} ${code} PARENT_SCOPE)
endfunction()
