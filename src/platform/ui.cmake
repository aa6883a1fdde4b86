target_sources(launcher_toolkit PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/colour.h
    ${CMAKE_CURRENT_LIST_DIR}/form.h
    ${CMAKE_CURRENT_LIST_DIR}/form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/guithread.h
    ${CMAKE_CURRENT_LIST_DIR}/guithread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/afterpaint.h
    ${CMAKE_CURRENT_LIST_DIR}/afterpaint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/freememory.h
    ${CMAKE_CURRENT_LIST_DIR}/freememory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interfacefont.h
    ${CMAKE_CURRENT_LIST_DIR}/interfacefont.cpp
    ${CMAKE_CURRENT_LIST_DIR}/worker.h
    ${CMAKE_CURRENT_LIST_DIR}/worker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound.h
    ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/services.h
    ${CMAKE_CURRENT_LIST_DIR}/qtservices.h
    ${CMAKE_CURRENT_LIST_DIR}/qtservices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/webengine.h
    ${CMAKE_CURRENT_LIST_DIR}/webengine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets.h
    ${CMAKE_CURRENT_LIST_DIR}/widgets/buttons.h ${CMAKE_CURRENT_LIST_DIR}/widgets/buttons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/containers.h ${CMAKE_CURRENT_LIST_DIR}/widgets/containers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/editbox.h ${CMAKE_CURRENT_LIST_DIR}/widgets/editbox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/focusmark.h ${CMAKE_CURRENT_LIST_DIR}/widgets/focusmark.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/htmlviewer.h ${CMAKE_CURRENT_LIST_DIR}/widgets/htmlviewer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/hyperlinker.h ${CMAKE_CURRENT_LIST_DIR}/widgets/hyperlinker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/kitinputs.h ${CMAKE_CURRENT_LIST_DIR}/widgets/kitinputs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/labels.h ${CMAKE_CURRENT_LIST_DIR}/widgets/labels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/picbox.h ${CMAKE_CURRENT_LIST_DIR}/widgets/picbox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/processbar.h ${CMAKE_CURRENT_LIST_DIR}/widgets/processbar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/slidebuttonex.h ${CMAKE_CURRENT_LIST_DIR}/widgets/slidebuttonex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/timer.h ${CMAKE_CURRENT_LIST_DIR}/widgets/timer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/windowex.h ${CMAKE_CURRENT_LIST_DIR}/widgets/windowex.cpp
)
