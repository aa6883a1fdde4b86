target_sources(launcher_toolkit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/systemservices_posix.cpp)
