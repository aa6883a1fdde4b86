# The program's version, written once in the top-level project() call, reaches the code
# through a generated header: #include "launcher/version.h".
set(_version_dir ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${_version_dir}/launcher/version.h @ONLY)
target_include_directories(launcher_core PUBLIC ${_version_dir})
target_sources(launcher_core PRIVATE ${_version_dir}/launcher/version.h)
