# The datafile generator, the inspector, and the checker's fuzzer.

# ---- rotorduel-datgen: paints, synthesizes and writes the three datafiles ----
file(GLOB ART_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/art*.cpp)
add_executable(rotorduel-datgen
  ${CMAKE_SOURCE_DIR}/tools/generate.cpp
  ${CMAKE_SOURCE_DIR}/tools/datwriter.cpp
  ${CMAKE_SOURCE_DIR}/tools/font.cpp
  ${CMAKE_SOURCE_DIR}/tools/sounds.cpp
  ${ART_SOURCES})
target_include_directories(rotorduel-datgen PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(rotorduel-datgen PRIVATE PkgConfig::ALLEGRO PkgConfig::CAIRO PkgConfig::FREETYPE m)

set(DATAFILE_OUTPUTS
  "${CMAKE_BINARY_DIR}/Graphics.dat"
  "${CMAKE_BINARY_DIR}/Sfx.dat"
  "${CMAKE_BINARY_DIR}/Menu Graphics.dat"
  "${CMAKE_BINARY_DIR}/rotorduel.png")
# In the sanitizer build the tools run instrumented; Allegro, Cairo and
# fontconfig keep a few blocks to the end of the process, so leak reports
# are off while they run at build time.
add_custom_command(
  OUTPUT ${DATAFILE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:rotorduel-datgen> ${CMAKE_BINARY_DIR}
  DEPENDS rotorduel-datgen
  COMMENT "Generating the game's datafiles"
  VERBATIM)
add_custom_target(datafiles ALL DEPENDS ${DATAFILE_OUTPUTS})
add_dependencies(rotorduel datafiles)

# ---- dattool: lists, exports and unpacks datafiles ----
add_executable(dattool ${CMAKE_SOURCE_DIR}/tools/dattool.cpp)
target_link_libraries(dattool PRIVATE PkgConfig::ALLEGRO PkgConfig::CAIRO m)
set_target_properties(dattool PROPERTIES OUTPUT_NAME dattool RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Whatever needs the datafiles (the game, the data tests) gets the inspector built too.
add_dependencies(datafiles dattool)

# ---- datafile_fuzz: libFuzzer over the datafile checker (needs clang) ----
find_program(CLANGXX_FOR_FUZZ clang++)
if(CLANGXX_FOR_FUZZ)
  set(FUZZ_BIN ${CMAKE_BINARY_DIR}/datafile_fuzz)
  set(FUZZ_CORPUS ${CMAKE_BINARY_DIR}/fuzz-corpus)
  add_custom_command(
    OUTPUT ${FUZZ_BIN}
    COMMAND ${CLANGXX_FOR_FUZZ} -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR}/src ${ALLEGRO_CFLAGS}
            ${CMAKE_SOURCE_DIR}/fuzz/datafile_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/datafile_check.cpp
            ${ALLEGRO_LDFLAGS} -o ${FUZZ_BIN}
    DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/datafile_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/datafile_check.cpp
            ${CMAKE_SOURCE_DIR}/src/datafile_check.h
    COMMENT "Building the datafile fuzzer with clang"
    VERBATIM)
  # The seed corpus: each generated datafile's bytes after decompression.
  add_custom_command(
    OUTPUT ${FUZZ_CORPUS}/graphics ${FUZZ_CORPUS}/sfx ${FUZZ_CORPUS}/menu
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FUZZ_CORPUS}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:dattool> unpack ${CMAKE_BINARY_DIR}/Graphics.dat ${FUZZ_CORPUS}/graphics
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:dattool> unpack ${CMAKE_BINARY_DIR}/Sfx.dat ${FUZZ_CORPUS}/sfx
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:dattool> unpack "${CMAKE_BINARY_DIR}/Menu Graphics.dat" ${FUZZ_CORPUS}/menu
    DEPENDS dattool ${DATAFILE_OUTPUTS}
    COMMENT "Unpacking the datafiles into the fuzzer's seed corpus"
    VERBATIM)
  add_custom_target(datafile_fuzz ALL DEPENDS ${FUZZ_BIN} ${FUZZ_CORPUS}/graphics ${FUZZ_CORPUS}/sfx ${FUZZ_CORPUS}/menu)
  # A bounded fuzzing run; new inputs go into a scratch directory and the seed
  # corpus stays as generated. The fuzzer carries its own sanitizers, so the
  # sanitizer build's test run skips it (label nosan).
  enable_testing()
  add_test(NAME fuzz_datafile_check
    COMMAND sh -c "rm -rf fuzz-work && mkdir -p fuzz-work && '${FUZZ_BIN}' -max_total_time=20 -rss_limit_mb=2048 fuzz-work '${FUZZ_CORPUS}'"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz_datafile_check PROPERTIES TIMEOUT 120 LABELS nosan)
endif()
