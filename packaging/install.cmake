# `cmake --install build --prefix PREFIX` (what `make install` runs) and the
# Debian package (`make package`, prefix /usr) install the same files:
#   games/rotorduel                       the launcher
#   lib/games/rotorduel/                  the game and its three datafiles side by side
#   share/applications/ID.desktop         the desktop entry, starting the launcher
#   share/metainfo/ID.metainfo.xml        AppStream metadata
#   share/icons/hicolor/SIZE/apps/rotorduel.png   the icon at each of ICON_SIZES
#   share/man/man6/rotorduel.6.gz         the manual page
#   share/doc/rotorduel/                  copyright and changelog
# ID is ROTORDUEL_APP_ID; ICON_SIZES and ICON_FILE_<size> come from tools/tools.cmake.

# Release date of this version, for the AppStream release, the manual page and the changelog.
set(ROTORDUEL_RELEASE_DATE 2026-12-16)
# The component id of the desktop entry and the AppStream metadata, in reverse-domain form.
set(ROTORDUEL_APP_ID io.github.rotorduel.RotorDuel)
set(ROTORDUEL_MAINTAINER "Rotor Duel Studio <rotorduel@example.org>")

set(GAME_DIR lib/games/rotorduel)
install(TARGETS rotorduel RUNTIME DESTINATION ${GAME_DIR})
install(FILES
  "${CMAKE_BINARY_DIR}/Graphics.dat"
  "${CMAKE_BINARY_DIR}/Sfx.dat"
  "${CMAKE_BINARY_DIR}/Menu Graphics.dat"
  DESTINATION ${GAME_DIR})
install(PROGRAMS "${CMAKE_SOURCE_DIR}/packaging/rotorduel.sh" DESTINATION games RENAME rotorduel)
foreach(size ${ICON_SIZES})
  install(FILES "${ICON_FILE_${size}}" DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME rotorduel.png)
endforeach()

# ---- Made at build time: metadata, manual page, changelog ----
configure_file(${CMAKE_SOURCE_DIR}/packaging/metainfo.xml.in "${CMAKE_BINARY_DIR}/rotorduel.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/rotorduel.metainfo.xml" DESTINATION share/metainfo
  RENAME ${ROTORDUEL_APP_ID}.metainfo.xml)

add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/rotorduel.6" "${CMAKE_BINARY_DIR}/rotorduel.6.gz"
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:rotorduel> -DTEMPLATE=${CMAKE_SOURCE_DIR}/packaging/rotorduel.6.in
          -DOUTPUT=${CMAKE_BINARY_DIR}/rotorduel.6 -DPROJECT_VERSION=${PROJECT_VERSION}
          -DROTORDUEL_RELEASE_DATE=${ROTORDUEL_RELEASE_DATE} -P ${CMAKE_SOURCE_DIR}/packaging/manpage.cmake
  DEPENDS rotorduel ${CMAKE_SOURCE_DIR}/packaging/rotorduel.6.in ${CMAKE_SOURCE_DIR}/packaging/manpage.cmake
  COMMENT "Writing the manual page"
  VERBATIM)
add_custom_target(manpage ALL DEPENDS "${CMAKE_BINARY_DIR}/rotorduel.6.gz")
install(FILES "${CMAKE_BINARY_DIR}/rotorduel.6.gz" DESTINATION share/man/man6)

# The Debian changelog's date is the release date at noon, in RFC 2822 form.
execute_process(COMMAND date -u -R -d "${ROTORDUEL_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE ROTORDUEL_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in "${CMAKE_BINARY_DIR}/changelog" @ONLY)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/changelog.gz"
  COMMAND gzip -9nfk "${CMAKE_BINARY_DIR}/changelog"
  DEPENDS "${CMAKE_BINARY_DIR}/changelog"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/changelog.gz")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" "${CMAKE_BINARY_DIR}/changelog.gz"
  DESTINATION share/doc/rotorduel)

# The desktop entry names the launcher by its installed path, known only at
# install time (the package's is /usr/games/rotorduel). A path with a space
# or another reserved character is quoted as the desktop entry format asks.
install(CODE "set(ROTORDUEL_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/packaging/rotorduel.desktop.in\")
              set(ROTORDUEL_APP_ID \"${ROTORDUEL_APP_ID}\")")
install(CODE [[
  set(launcher "${CMAKE_INSTALL_PREFIX}/games/rotorduel")
  if(launcher MATCHES "[] \t\n\"'\\><~|&;$*?#()`[]")
    string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" launcher "${launcher}")
    set(launcher "\"${launcher}\"")
  endif()
  string(REPLACE "\\" "\\\\" DESKTOP_EXEC "${launcher}")
  string(REPLACE "%" "%%" DESKTOP_EXEC "${DESKTOP_EXEC}")
  set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${ROTORDUEL_APP_ID}.desktop")
  configure_file("${ROTORDUEL_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
  message(STATUS "Installing: ${entry}")
]])

include(${CMAKE_SOURCE_DIR}/packaging/package.cmake)
