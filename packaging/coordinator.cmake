# The coordinator's files, an install component of their own left out of
# `make install` (a player's install wants no server); `make
# install-coordinator` installs them, and `make package` packs them as
# rotorduel-coordinator_VERSION_ARCH.deb beside the game's:
#   sbin/rotorduel-coordinator
#   lib/systemd/system/rotorduel-coordinator.service
#   share/man/man8/rotorduel-coordinator.8.gz
#   share/doc/rotorduel-coordinator/   copyright, changelog, examples/rotorduel-coordinator.conf
#                                      and examples/turnserver.conf (a relay for it, with coturn)
set(COORDINATOR_DOC share/doc/rotorduel-coordinator)
install(TARGETS rotorduel-coordinator RUNTIME DESTINATION sbin COMPONENT coordinator EXCLUDE_FROM_ALL)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/rotorduel-coordinator.service" DESTINATION lib/systemd/system
  COMPONENT coordinator EXCLUDE_FROM_ALL)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/rotorduel-coordinator.conf" DESTINATION ${COORDINATOR_DOC}/examples
  COMPONENT coordinator EXCLUDE_FROM_ALL)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/turnserver.conf.sample" DESTINATION ${COORDINATOR_DOC}/examples
  RENAME turnserver.conf COMPONENT coordinator EXCLUDE_FROM_ALL)

configure_file(${CMAKE_SOURCE_DIR}/packaging/rotorduel-coordinator.8.in "${CMAKE_BINARY_DIR}/rotorduel-coordinator.8" @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/coordinator-changelog.in "${CMAKE_BINARY_DIR}/coordinator-changelog/changelog" @ONLY)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/rotorduel-coordinator.8.gz" "${CMAKE_BINARY_DIR}/coordinator-changelog/changelog.gz"
  COMMAND gzip -9nfk "${CMAKE_BINARY_DIR}/rotorduel-coordinator.8"
  COMMAND gzip -9nfk "${CMAKE_BINARY_DIR}/coordinator-changelog/changelog"
  DEPENDS "${CMAKE_BINARY_DIR}/rotorduel-coordinator.8" "${CMAKE_BINARY_DIR}/coordinator-changelog/changelog"
  VERBATIM)
add_custom_target(coordinator_docs ALL DEPENDS "${CMAKE_BINARY_DIR}/rotorduel-coordinator.8.gz"
  "${CMAKE_BINARY_DIR}/coordinator-changelog/changelog.gz")
install(FILES "${CMAKE_BINARY_DIR}/rotorduel-coordinator.8.gz" DESTINATION share/man/man8 COMPONENT coordinator EXCLUDE_FROM_ALL)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" "${CMAKE_BINARY_DIR}/coordinator-changelog/changelog.gz"
  DESTINATION ${COORDINATOR_DOC} COMPONENT coordinator EXCLUDE_FROM_ALL)

# The coordinator's package: a CPack configuration of its own beside the
# game's CPackConfig.cmake, packing the coordinator component alone.
configure_file(${CMAKE_SOURCE_DIR}/packaging/CPackCoordinatorConfig.cmake.in
  "${CMAKE_BINARY_DIR}/CPackCoordinatorConfig.cmake" @ONLY)
