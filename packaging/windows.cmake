# The Windows program. Two builds:
#  - MinGW-w64 cross build on Linux (the "windows" preset): windows-mingw.cmake names every
#    DLL and plugin the program needs; scripts/windows-package.sh lays the folder out, zips
#    it and makes the per-user NSIS installer.
#  - MSVC on Windows (the "windows-msvc" preset): the rules below, with windeployqt and CPack.
if(MINGW)
    include(${CMAKE_CURRENT_LIST_DIR}/windows/windows-mingw.cmake)
    return()
endif()

# The Windows installer (CPack NSIS): the program, its modules beside it (where the
# program looks first), the Qt libraries and plugins that windeployqt gathers, and a
# Start-menu entry. Build it on Windows with the "windows-msvc" preset, then
#   cmake --build --preset windows-msvc --config Release
#   cpack --config build/windows-msvc/CPackConfig.cmake -C Release
# (NSIS 3 must be on PATH; WiX works as well with -G WIX and the GUID below.)

install(TARGETS launcher RUNTIME DESTINATION .)
foreach(_module launcher_net launcher_sound launcher_web)
    if(TARGET ${_module})
        install(TARGETS ${_module} LIBRARY DESTINATION . RUNTIME DESTINATION .)
    endif()
endforeach()
# The C libraries the modules link (libcurl, libsodium, toml++'s runtime) come from vcpkg
# and are copied beside the program by vcpkg's applocal step; install them too.
install(DIRECTORY $<TARGET_FILE_DIR:launcher>/ DESTINATION . FILES_MATCHING PATTERN "*.dll")

# windeployqt copies the Qt libraries, plugins (platforms, styles, imageformats,
# multimedia) and, for the web module, QtWebEngineProcess and its resources.
get_target_property(_qmake Qt6::qmake IMPORTED_LOCATION)
get_filename_component(_qt_bin "${_qmake}" DIRECTORY)
find_program(WINDEPLOYQT windeployqt HINTS "${_qt_bin}")
if(WINDEPLOYQT)
    install(CODE "
        execute_process(COMMAND \"${WINDEPLOYQT}\" --release --no-translations --no-system-d3d-compiler
                        --dir \"\${CMAKE_INSTALL_PREFIX}\"
                        \"\${CMAKE_INSTALL_PREFIX}/launcher.exe\"
                        COMMAND_ERROR_IS_FATAL ANY)
        foreach(_m launcher_web launcher_sound launcher_net)
            if(EXISTS \"\${CMAKE_INSTALL_PREFIX}/\${_m}.dll\")
                execute_process(COMMAND \"${WINDEPLOYQT}\" --release --no-translations
                                --dir \"\${CMAKE_INSTALL_PREFIX}\" \"\${CMAKE_INSTALL_PREFIX}/\${_m}.dll\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endforeach()
    ")
else()
    message(WARNING "windeployqt not found: the installer would lack the Qt libraries")
endif()

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME launcher)
set(CPACK_PACKAGE_VENDOR "the launcher developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "software catalogue with downloads and small media tools")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "launcher")
# Start-menu entry: program name, then the entry's caption.
set(CPACK_PACKAGE_EXECUTABLES "launcher;软件助手 (Software Launcher)")
set(CPACK_CREATE_DESKTOP_LINKS launcher)
set(CPACK_NSIS_DISPLAY_NAME "软件助手 (Software Launcher)")
set(CPACK_NSIS_PACKAGE_NAME "launcher")
set(CPACK_NSIS_INSTALLED_ICON_NAME "launcher.exe")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MUI_FINISHPAGE_RUN "launcher.exe")
# For -G WIX: keeps upgrades replacing the earlier install.
set(CPACK_WIX_UPGRADE_GUID "6F1C3B52-8E2A-4C39-9D7E-2A4B5C6D7E81")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
include(CPack)
