# The datafile generator, the inspector, and the fuzzers.

# ---- rotorduel-datgen: paints, synthesizes and writes the three datafiles ----
file(GLOB ART_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/art*.cpp)
add_executable(rotorduel-datgen
  ${CMAKE_SOURCE_DIR}/tools/generate.cpp
  ${CMAKE_SOURCE_DIR}/tools/datwriter.cpp
  ${CMAKE_SOURCE_DIR}/tools/font.cpp
  ${CMAKE_SOURCE_DIR}/tools/sounds.cpp
  ${ART_SOURCES})
target_include_directories(rotorduel-datgen PRIVATE ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(rotorduel-datgen PRIVATE PkgConfig::ALLEGRO PkgConfig::CAIRO PkgConfig::FREETYPE m)

set(DATAFILE_OUTPUTS
  "${CMAKE_BINARY_DIR}/Graphics.dat"
  "${CMAKE_BINARY_DIR}/Sfx.dat"
  "${CMAKE_BINARY_DIR}/Menu Graphics.dat"
  "${CMAKE_BINARY_DIR}/rotorduel.png"
  "${CMAKE_BINARY_DIR}/rotorduel.xpm")
# The desktop icon at the sizes of a desktop's icon theme: ICON_FILE_<size>
# for each of ICON_SIZES, 64 being rotorduel.png.
set(ICON_SIZES 16 32 48 64 128 256)
foreach(size ${ICON_SIZES})
  if(size EQUAL 64)
    set(ICON_FILE_${size} "${CMAKE_BINARY_DIR}/rotorduel.png")
  else()
    set(ICON_FILE_${size} "${CMAKE_BINARY_DIR}/rotorduel-${size}.png")
    list(APPEND DATAFILE_OUTPUTS "${ICON_FILE_${size}}")
  endif()
endforeach()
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

# ---- datafile_fuzz: libFuzzer over everything the game does with a datafile (needs clang) ----
# It carries its own sanitizers, so only the plain build makes and runs it;
# both builds replay its corpus in test_data.
if(NOT ROTORDUEL_SANITIZE)
  find_program(CLANGXX_FOR_FUZZ clang++ REQUIRED)
  set(FUZZ_BIN ${CMAKE_BINARY_DIR}/datafile_fuzz)
  set(FUZZ_SOURCES
    ${CMAKE_SOURCE_DIR}/fuzz/datafile_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/fuzz/whole_path.cpp
    ${CMAKE_SOURCE_DIR}/src/datafile_check.cpp
    ${CMAKE_SOURCE_DIR}/src/datafile_load.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/allegro_env.cpp)
  add_custom_command(
    OUTPUT ${FUZZ_BIN}
    COMMAND ${CLANGXX_FOR_FUZZ} -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR}/fuzz -I${CMAKE_SOURCE_DIR}/tests/support
            -DROTORDUEL_BUILD_DIR="${CMAKE_BINARY_DIR}" ${ALLEGRO_CFLAGS}
            ${FUZZ_SOURCES} ${ALLEGRO_LDFLAGS} -o ${FUZZ_BIN}
    DEPENDS ${FUZZ_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/whole_path.h ${CMAKE_SOURCE_DIR}/src/datafile_check.h ${CMAKE_SOURCE_DIR}/src/datafile_load.h
    COMMENT "Building the datafile fuzzer with clang"
    VERBATIM)
  # The target's name differs from the file's: make would otherwise take the
  # file for the target, find it depending on itself, and build it every time.
  add_custom_target(datafile_fuzzer ALL DEPENDS ${FUZZ_BIN})
  # A short fuzzing run from the seeds and the past crashes in fuzz/; new
  # inputs go into a scratch folder. `make fuzz` runs it for longer.
  add_test(NAME fuzz_datafile_whole_path
    COMMAND sh -c "rm -rf fuzz-work && mkdir -p fuzz-work && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp '${FUZZ_BIN}' -max_total_time=20 -max_len=200000 -rss_limit_mb=2048 fuzz-work '${CMAKE_SOURCE_DIR}/fuzz/seeds' '${CMAKE_SOURCE_DIR}/fuzz/corpus'"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz_datafile_whole_path PROPERTIES TIMEOUT 120 COST 500)

  # ---- replay_fuzz: libFuzzer over the recording reader and the matches it reads ----
  # The reader and the match's own bytes are built with the fuzzer's
  # instrumentation; the rest of the game comes from its library as built.
  set(REPLAY_FUZZ_BIN ${CMAKE_BINARY_DIR}/replay_fuzz)
  set(REPLAY_FUZZ_SOURCES
    ${CMAKE_SOURCE_DIR}/fuzz/replay_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/replay.cpp
    ${CMAKE_SOURCE_DIR}/src/dogfight/snapshot.cpp
    ${CMAKE_SOURCE_DIR}/src/dogfight/controls.cpp)
  add_custom_command(
    OUTPUT ${REPLAY_FUZZ_BIN}
    COMMAND ${CLANGXX_FOR_FUZZ} -std=c++17 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR}/src ${ALLEGRO_CFLAGS}
            ${REPLAY_FUZZ_SOURCES} $<TARGET_FILE:rotorduel_core> ${ALLEGRO_LDFLAGS} ${X11_LDFLAGS} -lpthread -lm
            -o ${REPLAY_FUZZ_BIN}
    DEPENDS ${REPLAY_FUZZ_SOURCES} rotorduel_core ${CMAKE_SOURCE_DIR}/src/replay.h ${CMAKE_SOURCE_DIR}/src/dogfight/match.h
    COMMENT "Building the recording fuzzer with clang"
    VERBATIM)
  add_custom_target(replay_fuzzer ALL DEPENDS ${REPLAY_FUZZ_BIN})
  add_test(NAME fuzz_replay_reader
    COMMAND sh -c "rm -rf replay-fuzz-work && mkdir -p replay-fuzz-work && '${REPLAY_FUZZ_BIN}' -max_total_time=15 -max_len=20000 -rss_limit_mb=2048 replay-fuzz-work '${CMAKE_SOURCE_DIR}/fuzz/replay-corpus'"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz_replay_reader PROPERTIES TIMEOUT 120 COST 400)

  # ---- message_fuzz: libFuzzer over the online messages' decoder ----
  # Whatever it takes must encode back to the very same bytes.
  set(MESSAGE_FUZZ_BIN ${CMAKE_BINARY_DIR}/message_fuzz)
  set(MESSAGE_FUZZ_SOURCES
    ${CMAKE_SOURCE_DIR}/fuzz/message_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/online/protocol.cpp)
  add_custom_command(
    OUTPUT ${MESSAGE_FUZZ_BIN}
    COMMAND ${CLANGXX_FOR_FUZZ} -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR}/src ${MESSAGE_FUZZ_SOURCES} -o ${MESSAGE_FUZZ_BIN}
    DEPENDS ${MESSAGE_FUZZ_SOURCES} ${CMAKE_SOURCE_DIR}/src/online/protocol.h
    COMMENT "Building the message fuzzer with clang"
    VERBATIM)
  add_custom_target(message_fuzzer ALL DEPENDS ${MESSAGE_FUZZ_BIN})
  add_test(NAME fuzz_message_decoder
    COMMAND sh -c "rm -rf message-fuzz-work && mkdir -p message-fuzz-work && '${MESSAGE_FUZZ_BIN}' -max_total_time=10 -max_len=512 message-fuzz-work '${CMAKE_SOURCE_DIR}/fuzz/message-corpus'"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz_message_decoder PROPERTIES TIMEOUT 120 COST 300)
endif()
