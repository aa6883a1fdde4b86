# The tests of the Windows build (MinGW-w64), run under Wine by scripts/wine-run.sh as CTest's
# emulator. The ones chosen need neither an X display nor a TLS server: the test servers use
# OpenSSL, which the Windows prefix does not have (its TLS is the system's Schannel). They prove
# what differs on Windows: GBK through code page 936 (also on a non-Chinese Windows), the
# configuration and INI readers on Windows paths, the download component's part files on the
# Win32 file API, the module loader with a real DLL, and the worker threads.
# The real program (window, pages, downloads, self-update) is driven under Wine by
# scripts/wine-package-check.sh and scripts/wine-e2e.sh.

set(LAUNCHER_TEST_FIXTURES ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)
# Helpers every test may use (tests/support), such as whole files in and out.
set(LAUNCHER_TEST_SUPPORT ${CMAKE_CURRENT_SOURCE_DIR}/support)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wine-tests ${LAUNCHER_WIN_PREFIX})

function(launcher_add_test)
    cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test launcher_options ${T_LIBS})
    target_include_directories(${T_NAME} PRIVATE ${LAUNCHER_TEST_SUPPORT})
    target_compile_definitions(${T_NAME} PRIVATE LAUNCHER_TEST_FIXTURES="${LAUNCHER_TEST_FIXTURES}")
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(env "no_proxy=127.0.0.1,localhost")
    if(T_GUI)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT} LABELS "windows;${T_LABELS}")
endfunction()

launcher_add_test(NAME test_text SOURCES core/test_text.cpp LIBS launcher_core)
# The same GBK bytes on a Windows whose ANSI code page is not 936.
add_test(NAME test_text_western_windows COMMAND test_text)
set_tests_properties(test_text_western_windows PROPERTIES ENVIRONMENT "WINE_LANG=C.UTF-8" TIMEOUT 300
    LABELS windows)
launcher_add_test(NAME test_ini SOURCES core/test_ini.cpp LIBS launcher_core)
launcher_add_test(NAME test_ini_profile_fixtures SOURCES platform/win/test_ini_profile_fixtures.cpp
    LIBS launcher_core)
launcher_add_test(NAME test_config SOURCES core/test_config.cpp LIBS launcher_core)
launcher_add_test(NAME test_download_parts SOURCES download/test_download_parts.cpp LIBS launcher_download)
launcher_add_module(NAME launcher_testmodule SOURCES core/testmodule.cpp core/testmodule.h LIBS Qt6::Core)
add_executable(test_moduleloader core/test_moduleloader.cpp core/testmodule.h)
target_link_libraries(test_moduleloader PRIVATE Qt6::Test launcher_options launcher_core)
add_dependencies(test_moduleloader launcher_testmodule)
add_test(NAME test_moduleloader COMMAND test_moduleloader)
set_tests_properties(test_moduleloader PROPERTIES ENVIRONMENT "no_proxy=127.0.0.1,localhost" TIMEOUT 300
    LABELS windows)
launcher_add_test(NAME test_worker SOURCES core/test_worker.cpp LIBS launcher_core Qt6::Widgets GUI)

# The widget tests with the recording services double (no servers): the settings window and
# the music browser without a web module.
add_library(launcher_testsupport STATIC support/recordingservices.h support/recordingservices.cpp)
target_include_directories(launcher_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(launcher_testsupport PUBLIC launcher_platform PRIVATE launcher_options)
launcher_add_test(NAME test_music SOURCES music/test_music.cpp LIBS launcher_music launcher_testsupport GUI)
