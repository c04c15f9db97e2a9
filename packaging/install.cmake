# `cmake --install build --prefix PREFIX`: the game and its datafiles side by
# side in PREFIX/lib/rotorduel, a launcher in PREFIX/bin, a desktop entry and
# its icon under PREFIX/share.
install(TARGETS rotorduel RUNTIME DESTINATION lib/rotorduel)
install(FILES
  "${CMAKE_BINARY_DIR}/Graphics.dat"
  "${CMAKE_BINARY_DIR}/Sfx.dat"
  "${CMAKE_BINARY_DIR}/Menu Graphics.dat"
  DESTINATION lib/rotorduel)
install(PROGRAMS "${CMAKE_SOURCE_DIR}/packaging/rotorduel.sh"
  DESTINATION bin RENAME rotorduel)
install(FILES "${CMAKE_BINARY_DIR}/rotorduel.png"
  DESTINATION share/icons/hicolor/64x64/apps)
# The desktop entry names the launcher by its installed path, known only at install time.
install(CODE [[
  set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/rotorduel.desktop")
  file(WRITE "${entry}" "[Desktop Entry]
Type=Application
Name=Rotor Duel
Comment=Side-view helicopter dogfight for one or two players
Exec=${CMAKE_INSTALL_PREFIX}/bin/rotorduel
Icon=rotorduel
Terminal=false
Categories=Game;ArcadeGame;
")
  message(STATUS "Installing: ${entry}")
]])
