# `make package`: a Debian package of what install.cmake installs, built by
# CPack under the prefix /usr into the build folder as rotorduel_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rotorduel)
set(CPACK_PACKAGE_VENDOR "Rotor Duel Studio")
set(CPACK_PACKAGE_CONTACT "${ROTORDUEL_MAINTAINER}")
# Installed as DESTDIR plus the prefix /usr, so that the desktop entry, made
# at install time, names /usr/games/rotorduel.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "side-view helicopter dogfight for one or two players")
# The extended description, as the package's control file shows it (lines under 80 characters).
set(CPACK_PACKAGE_DESCRIPTION "Rotor Duel is a small arcade game: two helicopters fight it out over a
single 800x600 window. Fly against a computer pilot, or share one keyboard
with a friend. Every match is played in one of three random sceneries: clear
sky, rain with thunder, or snow.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ROTORDUEL_MAINTAINER}")
# Dependencies from the libraries the game links, found by dpkg-shlibdeps,
# and libnice, which the game loads itself when it first plays online by
# code (dpkg-shlibdeps cannot see it): 0.1.16 brought nice_agent_new_full
# and nice_agent_close_async, the newest functions it calls.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libnice10 (>= 0.1.16)")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
