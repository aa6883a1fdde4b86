# launcher_add_module(NAME <target> SOURCES <files...> [LIBS <libraries...>])
#
# One of the program's own modules: a Qt plugin the program loads on first use
# (core/moduleloader.h), so that the libraries it links cost nothing at start-up.
# The file is named after the target without a "lib" prefix and lands beside the
# program, the first place the loader looks.
function(launcher_add_module)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "SOURCES;LIBS")
    if(NOT arg_NAME OR NOT arg_SOURCES OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "launcher_add_module(NAME <target> SOURCES <files...> [LIBS <libraries...>])")
    endif()
    add_library(${arg_NAME} MODULE ${arg_SOURCES})
    target_include_directories(${arg_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBS} launcher_options)
    set_target_properties(${arg_NAME} PROPERTIES PREFIX "")
endfunction()
