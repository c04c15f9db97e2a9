// Allegro's timer for tests on the bare system driver: the game's own timer
// thread, started by install_timer as at the game's start-up.
#pragma once

#include <allegro.h>

// Lends the bare system driver (which has neither) the Unix mutexes Allegro's
// timer queue is kept with and the pthreads timer driver the X system driver
// lists, puts the game's timer thread in that driver, and installs the
// timer; false when that fails. Allegro must have been started headless.
bool start_game_timer();

// Removes the timer and gives the bare system driver back its own methods.
void stop_game_timer();
