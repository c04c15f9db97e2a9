# Unit and end-to-end tests. Every folder under tests/ (but support/ and e2e/)
# is one GoogleTest binary, test_<folder>; tests/support/ holds helpers they share.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(test_support STATIC ${TEST_SUPPORT_SOURCES})
target_link_libraries(test_support PUBLIC rotorduel_core GTest::gtest)
target_include_directories(test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
target_compile_definitions(test_support PRIVATE ROTORDUEL_BUILD_DIR="${CMAKE_BINARY_DIR}")
# The test code itself is compiled without optimisation: GoogleTest's macros
# take two to three times as long to compile optimised, more so with the
# sanitizers. The game's code under test (rotorduel_core, the game and the
# tools) keeps the build's own level; the game's headers hold next to no code.
target_compile_options(test_support PRIVATE -O0)

foreach(area common platform data dogfight menu replay coordinator online app)
  file(GLOB AREA_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${area}/*.cpp)
  add_executable(test_${area} ${AREA_SOURCES})
  target_link_libraries(test_${area} PRIVATE rotorduel_core test_support GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_options(test_${area} PRIVATE -O0)
  # Tests find the game, the tools and the generated datafiles in the build directory.
  target_compile_definitions(test_${area} PRIVATE
    ROTORDUEL_BUILD_DIR="${CMAKE_BINARY_DIR}"
    ROTORDUEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(test_${area} datafiles)
  gtest_discover_tests(test_${area}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 600)
endforeach()
# The datafile fuzzer's whole path, replayed on its seeds and past crashes;
# the generator is run again to compare its output.
target_sources(test_data PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/whole_path.cpp)
target_include_directories(test_data PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
add_dependencies(test_data rotorduel-datgen dattool)
# The colour measures the generator's art is judged by.
target_include_directories(test_data PRIVATE ${CMAKE_SOURCE_DIR}/tools)
# The recording tests give --verify a terminal of its own (openpty).
target_link_libraries(test_replay PRIVATE util)
# The coordinator's tests: its library, and the coordinator itself, started
# and stopped, with a real TURN server (coturn's turnserver) where there is one.
target_link_libraries(test_coordinator PRIVATE rotorduel_coordinator)
add_dependencies(test_coordinator rotorduel-coordinator)
# The handshake tests start the game itself, the rendezvous tests the coordinator.
add_dependencies(test_online rotorduel rotorduel-coordinator)

# What the end-to-end scripts start: the game with its datafiles. They are
# tests, not targets, so `make test` builds these (part of `all`) first, and
# ctest leaves a script out ("Not Run") while one is missing.
set(E2E_NEEDS
  $<TARGET_FILE:rotorduel>
  "${CMAKE_BINARY_DIR}/Graphics.dat"
  "${CMAKE_BINARY_DIR}/Sfx.dat"
  "${CMAKE_BINARY_DIR}/Menu Graphics.dat")

# Shell-driven end-to-end tests: tests/e2e/<name>.sh, run with the build and
# source directories as arguments. Each runs on an X server of its own, so
# they run side by side with each other and with the unit tests.
file(GLOB E2E_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
foreach(script ${E2E_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e_${name} COMMAND bash ${script} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(e2e_${name} PROPERTIES TIMEOUT 900 REQUIRED_FILES "${E2E_NEEDS}")
endforeach()

# The layers of the game's code, the folders of src/, read from its includes
# and its compiled objects: nothing reaches up a layer, and no circle.
add_test(NAME module_layers
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/check_layers.py ${CMAKE_SOURCE_DIR}/src
          ${CMAKE_BINARY_DIR}/CMakeFiles/rotorduel_core.dir/src ${CMAKE_BINARY_DIR}/CMakeFiles/rotorduel_coordinator.dir/src)
# The check itself, on small trees with a fault of each kind.
add_test(NAME module_layers_check COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/tools/check_layers_test.py)

# The longest tests start first (ctest has no timings of its own in a fresh build).
set_tests_properties(e2e_soak e2e_online PROPERTIES COST 1000)
set_tests_properties(e2e_session e2e_install_folders e2e_replay e2e_display PROPERTIES COST 500)
set_tests_properties(e2e_low_memory e2e_signals e2e_frontend_menu e2e_frontend_close PROPERTIES COST 200)
set_tests_properties(e2e_allegro_config e2e_away_from_the_window e2e_stalled_sound e2e_closed_streams
  PROPERTIES COST 200)
# The installed layout and desktop entry are the same in both builds, and
# install_folders already starts an installed sanitizer build through its
# launcher: the sanitizer build's run (which leaves out the label nosan)
# skips this one.
set_tests_properties(e2e_install PROPERTIES LABELS nosan)
# The package is built from the plain build only: it is what `make package`
# makes, and CPack would strip and pack the sanitizer build's game as well.
set_tests_properties(e2e_package PROPERTIES LABELS nosan COST 500)
set_tests_properties(e2e_coordinator_package PROPERTIES LABELS nosan COST 200)

# The scripted ENet peer the online end-to-end tests set against a real
# hosting game: the invited joiner, or one of the hostile peers.
add_executable(rotorduel-online-peer ${CMAKE_SOURCE_DIR}/tests/e2e/online_peer.cpp)
target_link_libraries(rotorduel-online-peer PRIVATE rotorduel_core test_support)
add_dependencies(rotorduel-online-peer datafiles)
set_target_properties(rotorduel-online-peer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The network lab (tests/lab/) makes network namespaces, which needs root:
# without, its scripts say so and are counted skipped (status 77). The check
# of the lab itself is the same in both builds (the sanitizer run leaves it
# out); online play across it runs in both, the two labs side by side.
set_tests_properties(e2e_nat_lab_check e2e_nat_lab PROPERTIES SKIP_RETURN_CODE 77)
set_tests_properties(e2e_nat_lab_check PROPERTIES LABELS "lab;nosan" TIMEOUT 300 COST 300)
set_tests_properties(e2e_nat_lab PROPERTIES LABELS lab TIMEOUT 480 COST 1000
  REQUIRED_FILES "${E2E_NEEDS};$<TARGET_FILE:rotorduel-coordinator>")
