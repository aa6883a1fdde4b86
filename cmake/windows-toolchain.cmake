# The Windows cross build (the "windows" preset): Debian's MinGW-w64 with posix threads and a
# Qt for MinGW-w64 prefix. The prefix is LAUNCHER_WIN_PREFIX (a cache or environment variable);
# without it scripts/windows-prefix.sh unpacks the one beside the clone once and names it.
# The prefix's own toolchain.cmake sets the compilers, Qt's host tools and the search paths.
if(NOT LAUNCHER_WIN_PREFIX AND DEFINED ENV{LAUNCHER_WIN_PREFIX} AND NOT "$ENV{LAUNCHER_WIN_PREFIX}" STREQUAL "")
    set(LAUNCHER_WIN_PREFIX "$ENV{LAUNCHER_WIN_PREFIX}")
endif()
if(NOT LAUNCHER_WIN_PREFIX)
    execute_process(COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-prefix.sh"
                    OUTPUT_VARIABLE LAUNCHER_WIN_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _launcher_prefix_result)
    if(NOT _launcher_prefix_result EQUAL 0)
        message(FATAL_ERROR "No Qt for MinGW-w64 prefix: set LAUNCHER_WIN_PREFIX (see the README's Windows section)")
    endif()
endif()
if(NOT EXISTS "${LAUNCHER_WIN_PREFIX}/toolchain.cmake")
    message(FATAL_ERROR "LAUNCHER_WIN_PREFIX=${LAUNCHER_WIN_PREFIX} holds no toolchain.cmake")
endif()
set(LAUNCHER_WIN_PREFIX "${LAUNCHER_WIN_PREFIX}" CACHE PATH "Qt for MinGW-w64 prefix of the Windows build" FORCE)
# try_compile projects read the toolchain again in this process: they find the prefix here.
set(ENV{LAUNCHER_WIN_PREFIX} "${LAUNCHER_WIN_PREFIX}")
include("${LAUNCHER_WIN_PREFIX}/toolchain.cmake")

# pkg-config looks at the prefix's .pc files only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${LAUNCHER_WIN_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Qt's own translations are the same files on every platform: the prefix has none, so they
# come from the machine's Qt of the same version, as its build tools do.
if(NOT LAUNCHER_QTBASE_ZH_CN AND EXISTS "${QT_HOST_PATH}/share/qt6/translations/qtbase_zh_CN.qm")
    set(LAUNCHER_QTBASE_ZH_CN "${QT_HOST_PATH}/share/qt6/translations/qtbase_zh_CN.qm"
        CACHE FILEPATH "Qt's Chinese translation of its own texts (qtbase_zh_CN.qm)" FORCE)
endif()
