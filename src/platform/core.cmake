target_sources(launcher_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/text.h ${CMAKE_CURRENT_LIST_DIR}/text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ini.h ${CMAKE_CURRENT_LIST_DIR}/ini.cpp
    ${CMAKE_CURRENT_LIST_DIR}/http.h ${CMAKE_CURRENT_LIST_DIR}/http.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netmodule.h ${CMAKE_CURRENT_LIST_DIR}/netmodule.cpp
    ${CMAKE_CURRENT_LIST_DIR}/signeddata.h ${CMAKE_CURRENT_LIST_DIR}/signeddata.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin.h ${CMAKE_CURRENT_LIST_DIR}/plugin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/moduleloader.h
    ${CMAKE_CURRENT_LIST_DIR}/registrystore.h ${CMAKE_CURRENT_LIST_DIR}/registrystore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config.h ${CMAKE_CURRENT_LIST_DIR}/config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings.h ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exitroutines.h ${CMAKE_CURRENT_LIST_DIR}/exitroutines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/timednotice.h ${CMAKE_CURRENT_LIST_DIR}/timednotice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/services.h)
