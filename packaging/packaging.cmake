# How the program installs and packs: a Debian package on Linux (CPack DEB), an
# installer on Windows (CPack NSIS, see windows.cmake). Included from the top level.
#
# Installed layout (prefix /usr on Debian):
#   bin/launcher, bin/launcher-get
#   lib/<multiarch>/launcher/launcher_{net,sound,web}.so   (the program looks here, see plugin.cpp)
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1, share/doc/launcher

include(GNUInstallDirs)

option(LAUNCHER_PACKAGED "Install the marker that tells the program a package manager owns it" OFF)
# The program's reverse-DNS id: the name of its desktop entry, AppStream component and
# icons, and the application id the program gives the window system (so that a Wayland
# desktop finds the entry and icon of its windows). It must start with a domain its
# publisher holds, reversed.
set(LAUNCHER_APP_ID "org.softwarelauncher.Launcher"
    CACHE STRING "Reverse-DNS id of the program (desktop entry, AppStream component, icons)")
if(NOT LAUNCHER_APP_ID MATCHES "^[a-z][a-z0-9]*(\\.[a-z_][a-z0-9_]*)+\\.[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "LAUNCHER_APP_ID '${LAUNCHER_APP_ID}' is no reverse-DNS id such as org.example.Name")
endif()
target_compile_definitions(launcher_app PRIVATE LAUNCHER_APP_ID="${LAUNCHER_APP_ID}")
set(LAUNCHER_SCREENSHOT_URL "https://example.org/launcher/screenshot-main.png"
    CACHE STRING "Public address of the main-window screenshot named by the AppStream data")
set(LAUNCHER_PACKAGE_MAINTAINER "Launcher developers <launcher@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(LAUNCHER_MODULE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/launcher")
# The program finds its modules relative to its own folder, so the install can move.
file(RELATIVE_PATH _launcher_module_rel "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBDIR}/launcher")
target_compile_definitions(launcher_core PRIVATE LAUNCHER_MODULE_DIR_FROM_BIN="${_launcher_module_rel}")

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
    return()
endif()

set(_pkg ${CMAKE_CURRENT_LIST_DIR})
set(_gen ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_gen})

install(TARGETS launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET launcher-get)
    install(TARGETS launcher-get RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
foreach(_module launcher_net launcher_sound launcher_web)
    if(TARGET ${_module})
        install(TARGETS ${_module} LIBRARY DESTINATION ${LAUNCHER_MODULE_INSTALL_DIR})
    endif()
endforeach()
if(LAUNCHER_PACKAGED)
    file(WRITE ${_gen}/packaged "This copy of the launcher is updated by the system's package manager.\n")
    install(FILES ${_gen}/packaged DESTINATION ${LAUNCHER_MODULE_INSTALL_DIR})
endif()

# Desktop integration, every file named by the program's id.
configure_file(${_pkg}/launcher.desktop.in ${_gen}/${LAUNCHER_APP_ID}.desktop @ONLY)
install(FILES ${_gen}/${LAUNCHER_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${_pkg}/launcher.metainfo.xml.in ${_gen}/${LAUNCHER_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_gen}/${LAUNCHER_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_pkg}/icons/launcher.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${LAUNCHER_APP_ID}.svg)

# The PNG icons are drawn from the SVG at build time.
find_program(RSVG_CONVERT rsvg-convert)
set(_icon_outputs)
if(RSVG_CONVERT)
    foreach(_size 16 22 24 32 48 64 128 256)
        set(_png ${_gen}/icons/${_size}x${_size}/${LAUNCHER_APP_ID}.png)
        add_custom_command(OUTPUT ${_png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}/icons/${_size}x${_size}
            COMMAND ${RSVG_CONVERT} -w ${_size} -h ${_size} -o ${_png} ${_pkg}/icons/launcher.svg
            DEPENDS ${_pkg}/icons/launcher.svg VERBATIM)
        list(APPEND _icon_outputs ${_png})
        install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
    endforeach()
else()
    message(STATUS "rsvg-convert not found: only the scalable icon is installed")
endif()

# Manual pages and the package's documentation, compressed as Debian expects.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_doc_outputs)
foreach(_page launcher.1 launcher-get.1)
    # The pages name the program's version, taken from the project.
    configure_file(${_pkg}/man/${_page}.in ${_gen}/${_page} @ONLY)
    add_custom_command(OUTPUT ${_gen}/${_page}.gz
        COMMAND ${GZIP_PROGRAM} -9nc ${_gen}/${_page} > ${_gen}/${_page}.gz
        DEPENDS ${_gen}/${_page} VERBATIM)
    list(APPEND _doc_outputs ${_gen}/${_page}.gz)
    install(FILES ${_gen}/${_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_command(OUTPUT ${_gen}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${_pkg}/changelog > ${_gen}/changelog.gz
    DEPENDS ${_pkg}/changelog VERBATIM)
list(APPEND _doc_outputs ${_gen}/changelog.gz)
install(FILES ${_gen}/changelog.gz ${_pkg}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(launcher_package_files ALL DEPENDS ${_icon_outputs} ${_doc_outputs})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME launcher)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the launcher developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "software catalogue with downloads and small media tools")
# CPack puts the summary on the first line; this is the long description under it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "One window from which to fetch the software you need: a catalogue of thirteen\n"
    "categories of installers, archives and disk images, plus a few small picture,\n"
    "video and music tools, a settings window and an update window.\n"
    "\n"
    "launcher-get fetches one file with the same download component from the\n"
    "command line.")
set(CPACK_PACKAGE_CONTACT "${LAUNCHER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LAUNCHER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from the binaries themselves; what they load at run time by name is added.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# (Qt WebEngine's helper program comes through its library's own dependencies.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei, xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
include(CPack)
