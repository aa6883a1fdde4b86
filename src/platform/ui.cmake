target_sources(launcher_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/colour.h
    ${CMAKE_CURRENT_LIST_DIR}/form.h
    ${CMAKE_CURRENT_LIST_DIR}/form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/guithread.h
    ${CMAKE_CURRENT_LIST_DIR}/guithread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound.h
    ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/services.h
    ${CMAKE_CURRENT_LIST_DIR}/webengine.h
    ${CMAKE_CURRENT_LIST_DIR}/webengine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets.h
    ${CMAKE_CURRENT_LIST_DIR}/widgets.cpp
)
