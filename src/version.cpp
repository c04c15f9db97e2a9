// The game's version, set once in CMakeLists.txt and handed to this file alone.
#include "version.h"

#ifndef ROTORDUEL_VERSION
#error "ROTORDUEL_VERSION is set by the build"
#endif

const char GAME_VERSION[] = ROTORDUEL_VERSION;
