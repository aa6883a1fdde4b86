# The Windows build: the Win32 half of the services (no Qt) and the services class
# that uses it on top of the Qt implementation (QtServices).
target_sources(launcher_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/winsystem.h ${CMAKE_CURRENT_LIST_DIR}/winsystem.cpp)
target_link_libraries(launcher_core PUBLIC user32 shell32 advapi32 ole32 uuid)
target_sources(launcher_toolkit PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/services_win.h ${CMAKE_CURRENT_LIST_DIR}/services_win.cpp)
target_sources(launcher_toolkit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/systemservices_win.cpp)
