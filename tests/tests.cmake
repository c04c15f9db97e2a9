# Unit and end-to-end tests. Every folder under tests/ (but support/) is one
# GoogleTest binary, test_<folder>; tests/support/ holds helpers they share.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
if(TEST_SUPPORT_SOURCES)
  add_library(test_support STATIC ${TEST_SUPPORT_SOURCES})
  target_link_libraries(test_support PUBLIC rotorduel_core GTest::gtest)
  target_include_directories(test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(test_support PRIVATE ROTORDUEL_BUILD_DIR="${CMAKE_BINARY_DIR}")
endif()

foreach(area data frame menu dogfight)
  file(GLOB AREA_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${area}/*.cpp)
  if(NOT AREA_SOURCES)
    continue()
  endif()
  add_executable(test_${area} ${AREA_SOURCES})
  target_link_libraries(test_${area} PRIVATE rotorduel_core GTest::gtest GTest::gtest_main GTest::gmock)
  if(TARGET test_support)
    target_link_libraries(test_${area} PRIVATE test_support)
  endif()
  # Tests find the game, the tools and the generated datafiles in the build directory.
  target_compile_definitions(test_${area} PRIVATE
    ROTORDUEL_BUILD_DIR="${CMAKE_BINARY_DIR}"
    ROTORDUEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(TARGET datafiles)
    add_dependencies(test_${area} datafiles)
  endif()
  if(area STREQUAL "data")
    # The datafile fuzzer's whole path, replayed on its seeds and past crashes.
    target_sources(test_data PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/whole_path.cpp)
    target_include_directories(test_data PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  endif()
  gtest_discover_tests(test_${area}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 600)
endforeach()

# Shell-driven end-to-end tests: tests/e2e/<name>.sh, run with the build directory as argument.
file(GLOB E2E_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
foreach(script ${E2E_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e_${name} COMMAND bash ${script} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(e2e_${name} PROPERTIES TIMEOUT 900)
  set_tests_properties(e2e_${name} PROPERTIES RESOURCE_LOCK display)
endforeach()

# The layers of the game's code, read from its compiled objects: no circle
# between the modules of src/, and nothing uses the program frame.
add_test(NAME module_layers
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/check_layers.py ${CMAKE_BINARY_DIR}/CMakeFiles/rotorduel_core.dir/src)
