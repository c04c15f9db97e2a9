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

# `rotorduel-coordinator-bench`: the coordinator's memory for 100,000 codes
# and its lookups a second on one core (`make bench-coordinator`).
add_executable(coordinator-bench ${CMAKE_SOURCE_DIR}/bench/coordinator/coordinator_bench.cpp)
target_link_libraries(coordinator-bench PRIVATE rotorduel_coordinator benchmark::benchmark)
set_target_properties(coordinator-bench PROPERTIES OUTPUT_NAME rotorduel-coordinator-bench RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
