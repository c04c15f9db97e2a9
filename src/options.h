// The command line: --help and --version answer on the terminal and end the
// program before Allegro or the display is touched; with no option the game runs.
#pragma once

// handle_command_line's answer when the game is to start.
constexpr int START_THE_GAME = -1;

// Reads the options. --help prints the usage, the keys and pad buttons and
// where the datafiles are looked for on standard output; --version prints the
// version; both answer 0. An unknown option or a stray argument prints what
// is wrong and the usage on standard error and answers 2. With no argument it
// prints nothing and answers START_THE_GAME.
int handle_command_line(int argc, char** argv);
