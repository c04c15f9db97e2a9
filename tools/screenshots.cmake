# Screenshots: the game's screens drawn by the real game code from the real
# datafiles, saved as PNG pictures for a look at the art.
add_executable(screenshots ${CMAKE_SOURCE_DIR}/tools/screenshots.cpp)
target_link_libraries(screenshots PRIVATE rotorduel_core PkgConfig::CAIRO)
# Beside the datafiles, where the game's loaders look for them.
set_target_properties(screenshots PROPERTIES
  OUTPUT_NAME rotorduel-screenshots
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(screenshots datafiles)

# Needs a display: runs under a virtual X server.
add_custom_target(make-screenshots
  COMMAND xvfb-run -a -s "-screen 0 1024x768x24 -noreset" $<TARGET_FILE:screenshots> ${CMAKE_BINARY_DIR}/screenshots
  COMMAND sh -c "'$<TARGET_FILE:vision>' '${CMAKE_BINARY_DIR}/screenshots/simulated' '${CMAKE_BINARY_DIR}'/screenshots/*.png"
  DEPENDS screenshots vision
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Taking screenshots into ${CMAKE_BINARY_DIR}/screenshots"
  VERBATIM)

# The screenshots as colour-blind players see them (deuteranopia, protanopia,
# tritanopia), to check that the two helicopters can be told apart.
add_executable(vision ${CMAKE_SOURCE_DIR}/tools/vision.cpp)
target_include_directories(vision PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(vision PRIVATE PkgConfig::CAIRO m)
set_target_properties(vision PROPERTIES
  OUTPUT_NAME rotorduel-vision
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
