# The picture tools' refresh benchmark. Built only on request (bench/pictures/run.sh).
find_package(OpenSSL REQUIRED)
add_executable(bench_pictures_refresh EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/refresh.cpp)
target_link_libraries(bench_pictures_refresh PRIVATE launcher_app launcher_options launcher_testserver)
target_compile_definitions(bench_pictures_refresh PRIVATE LAUNCHER_BENCH_CERTS="${PROJECT_SOURCE_DIR}/tests/fixtures/tls")
# cpp-httplib's header trips our strict warnings; it is not our code.
target_compile_options(bench_pictures_refresh PRIVATE -Wno-error=deprecated-declarations)
