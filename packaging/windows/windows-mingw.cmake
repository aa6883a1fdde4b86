# Install rules of the MinGW-w64 build: the folder a user runs the program from (portable
# zip) and the installer packs. Every DLL and plugin is named here, so the folder holds what
# the program loads and nothing else; scripts/windows-package.sh checks the imports of every
# file against it and starts the program from the folder alone.
#
#   launcher.exe launcher-get.exe launcher-publish.exe
#   launcher-update.exe                              the swap helper of a portable copy's update
#   launcher_net.dll launcher_sound.dll              the program's modules, loaded on first use
#   Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll            Qt (no Network: HTTP goes through libcurl)
#   libcurl-4.dll                                    the network module's HTTP(S)/FTP, Schannel TLS
#   libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll   the MinGW runtime
#   platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/q{gif,ico,jpeg}.dll

set(LAUNCHER_WIN_DISPLAY_NAME "软件助手" CACHE STRING "Name of the program in Windows' menus and programs list")
set(LAUNCHER_WIN_PUBLISHER "the launcher developers" CACHE STRING "Publisher shown in Windows' programs list")
set(_win ${CMAKE_CURRENT_LIST_DIR})
set(_gen ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_gen})

# The icon, drawn from the same SVG as the Linux icons, and the version resource.
enable_language(RC)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(LAUNCHER_ICO ${_gen}/launcher.ico)
set(_pngs)
foreach(_size 16 24 32 48 64 256)
    list(APPEND _pngs ${_gen}/ico-${_size}.png)
endforeach()
add_custom_command(OUTPUT ${LAUNCHER_ICO}
    COMMAND ${RSVG_CONVERT} -w 16 -h 16 -o ${_gen}/ico-16.png ${PROJECT_SOURCE_DIR}/packaging/icons/launcher.svg
    COMMAND ${RSVG_CONVERT} -w 24 -h 24 -o ${_gen}/ico-24.png ${PROJECT_SOURCE_DIR}/packaging/icons/launcher.svg
    COMMAND ${RSVG_CONVERT} -w 32 -h 32 -o ${_gen}/ico-32.png ${PROJECT_SOURCE_DIR}/packaging/icons/launcher.svg
    COMMAND ${RSVG_CONVERT} -w 48 -h 48 -o ${_gen}/ico-48.png ${PROJECT_SOURCE_DIR}/packaging/icons/launcher.svg
    COMMAND ${RSVG_CONVERT} -w 64 -h 64 -o ${_gen}/ico-64.png ${PROJECT_SOURCE_DIR}/packaging/icons/launcher.svg
    COMMAND ${RSVG_CONVERT} -w 256 -h 256 -o ${_gen}/ico-256.png ${PROJECT_SOURCE_DIR}/packaging/icons/launcher.svg
    COMMAND Python3::Interpreter ${_win}/make_ico.py ${LAUNCHER_ICO} ${_pngs}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/icons/launcher.svg ${_win}/make_ico.py VERBATIM)
configure_file(${_win}/launcher.rc.in ${_gen}/launcher.rc @ONLY)
target_sources(launcher PRIVATE ${_gen}/launcher.rc)
set_source_files_properties(${_gen}/launcher.rc PROPERTIES OBJECT_DEPENDS ${LAUNCHER_ICO})
# windres reads the resource script as UTF-8 so the Chinese names reach the string table.
target_compile_options(launcher PRIVATE $<$<COMPILE_LANGUAGE:RC>:-c65001>)

# The program and its tools.
install(TARGETS launcher RUNTIME DESTINATION .)
foreach(_tool launcher-get launcher-publish launcher-update)
    if(TARGET ${_tool})
        install(TARGETS ${_tool} RUNTIME DESTINATION .)
    endif()
endforeach()
# Modules beside the program, where the loader looks first.
foreach(_module launcher_net launcher_sound launcher_web)
    if(TARGET ${_module})
        install(TARGETS ${_module} LIBRARY DESTINATION . RUNTIME DESTINATION .)
    endif()
endforeach()

# The libraries from the prefix, by name.
set(_prefix_bin ${LAUNCHER_WIN_PREFIX}/bin)
set(_prefix_plugins ${LAUNCHER_WIN_PREFIX}/plugins)
set(LAUNCHER_WIN_DLLS Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libcurl-4.dll
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
set(LAUNCHER_WIN_PLUGINS platforms/qwindows.dll styles/qwindowsvistastyle.dll
    imageformats/qgif.dll imageformats/qico.dll imageformats/qjpeg.dll)
foreach(_dll ${LAUNCHER_WIN_DLLS})
    if(NOT EXISTS ${_prefix_bin}/${_dll})
        message(FATAL_ERROR "${_prefix_bin}/${_dll} missing: the Windows prefix is incomplete")
    endif()
    install(FILES ${_prefix_bin}/${_dll} DESTINATION .)
endforeach()
foreach(_plugin ${LAUNCHER_WIN_PLUGINS})
    if(NOT EXISTS ${_prefix_plugins}/${_plugin})
        message(FATAL_ERROR "${_prefix_plugins}/${_plugin} missing: the Windows prefix is incomplete")
    endif()
    get_filename_component(_dir ${_plugin} DIRECTORY)
    install(FILES ${_prefix_plugins}/${_plugin} DESTINATION ${_dir})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION . RENAME copyright.txt)

# What scripts/windows-package.sh needs to know about this build.
file(WRITE ${_gen}/windows-package.env
    "VERSION='${PROJECT_VERSION}'\n"
    "DISPLAY_NAME='${LAUNCHER_WIN_DISPLAY_NAME}'\n"
    "PUBLISHER='${LAUNCHER_WIN_PUBLISHER}'\n"
    "ICON='${LAUNCHER_ICO}'\n"
    "PREFIX='${LAUNCHER_WIN_PREFIX}'\n")
