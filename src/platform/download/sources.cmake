# The download component's sources, added to the launcher_download target.
target_sources(launcher_download PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/addressing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asciitext.h ${CMAKE_CURRENT_LIST_DIR}/addressing.h
    ${CMAKE_CURRENT_LIST_DIR}/download.cpp
    ${CMAKE_CURRENT_LIST_DIR}/download.h
    ${CMAKE_CURRENT_LIST_DIR}/partfile.h
    ${CMAKE_CURRENT_LIST_DIR}/partfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resumestate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resumestate.h
    ${CMAKE_CURRENT_LIST_DIR}/taskstate.h
    ${CMAKE_CURRENT_LIST_DIR}/transfer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transfer.h
    # What every request may do: the HTTP reads of the network module apply the same rules.
    ${CMAKE_CURRENT_LIST_DIR}/../netpolicy.h
    ${CMAKE_CURRENT_LIST_DIR}/../netpolicy.cpp)
if(WIN32)
    target_sources(launcher_download PRIVATE ${CMAKE_CURRENT_LIST_DIR}/partfile_win.cpp)
else()
    target_sources(launcher_download PRIVATE ${CMAKE_CURRENT_LIST_DIR}/partfile_posix.cpp)
endif()
