// The game's version: the one number --version prints, the package carries
// and two online games compare before they play.
#pragma once

extern const char GAME_VERSION[];
