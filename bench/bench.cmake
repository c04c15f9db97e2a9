# `rotorduel-bench`: Google Benchmark figures of the game's drawing and logic,
# each also printed as a ratio to one full-screen memory copy.
find_package(benchmark REQUIRED)
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
add_executable(rotorduel-bench ${BENCH_SOURCES})
target_link_libraries(rotorduel-bench PRIVATE rotorduel_core benchmark::benchmark)
add_dependencies(rotorduel-bench datafiles)

# The start-up probe timed by bench/startup.sh (`make bench-startup`).
add_executable(startup-probe ${CMAKE_SOURCE_DIR}/bench/startup/probe.cpp)
target_link_libraries(startup-probe PRIVATE rotorduel_core)
# The window icon, rotorduel_icon.h, made by the datafile generator, as the game has it.
target_include_directories(startup-probe PRIVATE ${CMAKE_BINARY_DIR})
set_target_properties(startup-probe PROPERTIES OUTPUT_NAME rotorduel-startup-probe RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(startup-probe datafiles)
