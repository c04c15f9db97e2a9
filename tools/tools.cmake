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
  "${CMAKE_BINARY_DIR}/rotorduel_icon.h")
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

# ---- The fuzzers: libFuzzer binaries built with clang (needs clang) ----
# Each carries its own sanitizers, so only the plain build makes and runs
# them; both builds replay their corpora in the unit tests.
if(NOT ROTORDUEL_SANITIZE)
  find_program(CLANGXX_FOR_FUZZ clang++ REQUIRED)

  # add_fuzzer(NAME TARGET ... SOURCES ... [HEADERS ...] [FLAGS ...] [LIBS ...]
  #            [CORPORA ...] SECONDS s MAX_LEN n COST c [ENV ...] COMMENT text)
  # builds build/NAME from SOURCES (rebuilt when they or HEADERS change),
  # made by `all` through the target TARGET (named apart from the file: make
  # would otherwise take the file for the target, find it depending on
  # itself, and build it every time), and adds the test fuzz_NAME: a short
  # run from CORPORA, its new inputs in a scratch folder.
  function(add_fuzzer name)
    cmake_parse_arguments(F "" "TARGET;SECONDS;MAX_LEN;COST;COMMENT;TEST"
                          "SOURCES;HEADERS;FLAGS;LIBS;DEPENDS;CORPORA;ENV" ${ARGN})
    set(bin ${CMAKE_BINARY_DIR}/${name})
    add_custom_command(
      OUTPUT ${bin}
      COMMAND ${CLANGXX_FOR_FUZZ} -std=c++17 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined
              -I${CMAKE_SOURCE_DIR}/src ${F_FLAGS} ${F_SOURCES} ${F_LIBS} -o ${bin}
      DEPENDS ${F_SOURCES} ${F_HEADERS} ${F_DEPENDS}
      COMMENT "${F_COMMENT}"
      VERBATIM)
    add_custom_target(${F_TARGET} ALL DEPENDS ${bin})
    set(corpora "")
    foreach(corpus ${F_CORPORA})
      string(APPEND corpora " '${CMAKE_SOURCE_DIR}/fuzz/${corpus}'")
    endforeach()
    add_test(NAME ${F_TEST}
      COMMAND sh -c "rm -rf ${name}-work && mkdir -p ${name}-work && ${F_ENV} '${bin}' -max_total_time=${F_SECONDS} -max_len=${F_MAX_LEN} -rss_limit_mb=2048 ${name}-work${corpora}"
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${F_TEST} PROPERTIES TIMEOUT 120 COST ${F_COST})
  endfunction()

  # Everything the game does with a datafile (check, load, look-ups,
  # drawing, unload), from the seeds and the past crashes. `make fuzz` runs
  # it for longer.
  add_fuzzer(datafile_fuzz TARGET datafile_fuzzer TEST fuzz_datafile_whole_path
    SOURCES ${CMAKE_SOURCE_DIR}/fuzz/datafile_fuzz.cpp ${CMAKE_SOURCE_DIR}/fuzz/whole_path.cpp
            ${CMAKE_SOURCE_DIR}/src/data/datafile_check.cpp ${CMAKE_SOURCE_DIR}/src/data/datafile_objects.cpp
            ${CMAKE_SOURCE_DIR}/src/data/datafile_load.cpp ${CMAKE_SOURCE_DIR}/tests/support/allegro_env.cpp
    HEADERS ${CMAKE_SOURCE_DIR}/fuzz/whole_path.h ${CMAKE_SOURCE_DIR}/src/data/datafile_check.h
            ${CMAKE_SOURCE_DIR}/src/data/datafile_objects.h ${CMAKE_SOURCE_DIR}/src/data/datafile_load.h
            ${CMAKE_SOURCE_DIR}/src/bytes.h
    FLAGS -I${CMAKE_SOURCE_DIR}/fuzz -I${CMAKE_SOURCE_DIR}/tests/support
          -DROTORDUEL_BUILD_DIR="${CMAKE_BINARY_DIR}" ${ALLEGRO_CFLAGS}
    LIBS ${ALLEGRO_LDFLAGS}
    ENV ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp
    CORPORA seeds corpus SECONDS 20 MAX_LEN 200000 COST 500
    COMMENT "Building the datafile fuzzer with clang")

  # The recording reader and the matches it reads: the reader and the
  # match's own bytes are built with the fuzzer's instrumentation, the rest
  # of the game comes from its library as built.
  add_fuzzer(replay_fuzz TARGET replay_fuzzer TEST fuzz_replay_reader
    SOURCES ${CMAKE_SOURCE_DIR}/fuzz/replay_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/replay/replay.cpp
            ${CMAKE_SOURCE_DIR}/src/replay/recording_reader.cpp ${CMAKE_SOURCE_DIR}/src/replay/recorder.cpp
            ${CMAKE_SOURCE_DIR}/src/dogfight/snapshot.cpp ${CMAKE_SOURCE_DIR}/src/dogfight/controls.cpp
    HEADERS ${CMAKE_SOURCE_DIR}/src/replay/replay.h ${CMAKE_SOURCE_DIR}/src/dogfight/match.h
    DEPENDS rotorduel_core
    FLAGS ${ALLEGRO_CFLAGS}
    LIBS $<TARGET_FILE:rotorduel_core> ${ALLEGRO_LDFLAGS} ${X11_LDFLAGS} ${ENET_LDFLAGS} ${SODIUM_LDFLAGS} -lpthread -lm
    CORPORA replay-corpus SECONDS 15 MAX_LEN 20000 COST 400
    COMMENT "Building the recording fuzzer with clang")

  # The online messages' decoder: whatever it takes must encode back to the
  # very same bytes.
  add_fuzzer(message_fuzz TARGET message_fuzzer TEST fuzz_message_decoder
    SOURCES ${CMAKE_SOURCE_DIR}/fuzz/message_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/online/protocol.cpp
    HEADERS ${CMAKE_SOURCE_DIR}/src/online/protocol.h
    LIBS ${SODIUM_LDFLAGS}
    CORPORA message-corpus SECONDS 10 MAX_LEN 512 COST 300
    COMMENT "Building the message fuzzer with clang")

  # The coordinator's decoder and its answers: whatever the decoder takes
  # must encode back to the very same bytes, and no answer may be longer
  # than the datagram that asked.
  file(GLOB COORDINATOR_FUZZ_SOURCES ${CMAKE_SOURCE_DIR}/src/coordinator/*.cpp)
  list(REMOVE_ITEM COORDINATOR_FUZZ_SOURCES ${CMAKE_SOURCE_DIR}/src/coordinator/main.cpp
       ${CMAKE_SOURCE_DIR}/src/coordinator/server.cpp)
  file(GLOB COORDINATOR_FUZZ_HEADERS ${CMAKE_SOURCE_DIR}/src/coordinator/*.h)
  add_fuzzer(coordinator_fuzz TARGET coordinator_fuzzer TEST fuzz_coordinator_decoder
    SOURCES ${CMAKE_SOURCE_DIR}/fuzz/coordinator_fuzz.cpp ${COORDINATOR_FUZZ_SOURCES}
    HEADERS ${COORDINATOR_FUZZ_HEADERS} ${CMAKE_SOURCE_DIR}/src/bytes.h
    LIBS -lsodium -lnettle
    CORPORA coordinator-corpus SECONDS 10 MAX_LEN 1300 COST 300
    COMMENT "Building the coordinator's fuzzer with clang")
endif()
