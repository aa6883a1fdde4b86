# The header-only libraries of the Windows build come from the build machine's Debian packages
# (libtomlplusplus-dev, libcpp-httplib-dev). The cross compiler must never see the machine's
# /usr/include as a whole (its C library headers would shadow MinGW's), so each library's own
# headers are linked into a folder of this build and only that folder is searched.
set(LAUNCHER_HOST_INCLUDE /usr/include CACHE PATH "Where the build machine's header-only libraries live")
set(_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_headers})
foreach(_entry toml++/toml.h:toml++ httplib.h:httplib.h)
    string(REPLACE ":" ";" _parts ${_entry})
    list(GET _parts 0 _probe)
    list(GET _parts 1 _link)
    if(NOT EXISTS ${LAUNCHER_HOST_INCLUDE}/${_probe})
        message(FATAL_ERROR "${LAUNCHER_HOST_INCLUDE}/${_probe} missing: install libtomlplusplus-dev and libcpp-httplib-dev")
    endif()
    if(NOT EXISTS ${_headers}/${_link})
        file(CREATE_LINK ${LAUNCHER_HOST_INCLUDE}/${_link} ${_headers}/${_link} SYMBOLIC)
    endif()
endforeach()

# Same name as the Linux build's pkg-config target, so the code links it alike.
add_library(PkgConfig::TOMLPP INTERFACE IMPORTED)
target_include_directories(PkgConfig::TOMLPP SYSTEM INTERFACE ${_headers})
target_compile_definitions(PkgConfig::TOMLPP INTERFACE TOML_HEADER_ONLY=1)
# cpp-httplib, for the test servers; the Windows prefix has no OpenSSL, so plain HTTP only.
add_library(launcher_httplib INTERFACE)
target_include_directories(launcher_httplib SYSTEM INTERFACE ${_headers})
target_link_libraries(launcher_httplib INTERFACE ws2_32 crypt32)
