# What the Debian package of the Linux build installs, and how CPack's DEB generator makes it:
# the executable, its desktop entry, its icons in the hicolor theme, its manual page and the
# copyright file. tools/package.sh builds it; `cpack -G DEB` in a build folder makes it.
include(GNUInstallDirs)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging/linux)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/verrimot)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS verrimot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (CPack's) also drops the compiler's version notes, as Debian's own
# packaging does.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/verrimot\"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()")
# Exec= names the package's executable by its absolute path: KDE Plasma grants its fake input
# to the program a desktop entry names so.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(VERRIMOT_INSTALLED ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/verrimot)
configure_file(${packaging_dir}/verrimot.desktop ${PROJECT_BINARY_DIR}/packaging/verrimot.desktop
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/verrimot.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# One icon per size that resources/assetgen writes: icons/verrimot-<size>.png.
file(GLOB icons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/verrimot-*.png)
foreach(icon ${icons})
    string(REGEX REPLACE ".*/verrimot-([0-9]+)\\.png$" "\\1" size ${icon})
    install(FILES ${icon} RENAME verrimot.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian ships manual pages and changelogs compressed, without a name or time stamp inside
# (gzip -n), so that the same sources give the same package.
set(generated ${PROJECT_BINARY_DIR}/packaging)
find_program(VERRIMOT_GZIP gzip REQUIRED)
add_custom_command(
    OUTPUT ${generated}/verrimot.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
    COMMAND ${VERRIMOT_GZIP} -9nc ${packaging_dir}/verrimot.1 > ${generated}/verrimot.1.gz
    DEPENDS ${packaging_dir}/verrimot.1
    COMMENT "Compressing the manual page")
add_custom_command(
    OUTPUT ${generated}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
    COMMAND ${VERRIMOT_GZIP} -9nc ${packaging_dir}/changelog > ${generated}/changelog.gz
    DEPENDS ${packaging_dir}/changelog
    COMMENT "Compressing the changelog")
add_custom_target(verrimot_package_docs ALL
    DEPENDS ${generated}/verrimot.1.gz ${generated}/changelog.gz)
install(FILES ${generated}/verrimot.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated}/changelog.gz DESTINATION ${doc_dir})

# The copyright file in Debian's machine-readable format, its licence text taken from LICENSE:
# MIT's is the licence Debian calls Expat, and a blank line of it is written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) [^\n]*\n\n" "" license_body "${license}")
string(REGEX REPLACE "\n+$" "" license_body "${license_body}")
string(REPLACE "\n\n" "\n.\n" license_body "${license_body}")
string(REPLACE "\n" "\n " license_body "${license_body}")
file(CONFIGURE OUTPUT ${generated}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Verrimot

Files: *
Copyright: 2026 the Verrimot developers
License: Expat
 ${license_body}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${generated}/copyright DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME verrimot)
set(CPACK_PACKAGE_VENDOR "the Verrimot developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Neither text may hold ASCII quotation marks: CPack mangles them in the synopsis and writes the
# description file's as XML entities.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps a streaming video playing by clicking its still-watching button")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${packaging_dir}/description)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "the Verrimot developers <maintainers@users.noreply.c-seed-fa201562.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# In Wayland sessions the boxes are X11 windows, shown through Xwayland; sway and labwc do not
# pull it in themselves.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xwayland)
include(CPack)
