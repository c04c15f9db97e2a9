// The command line: --help and --version answer on the terminal and end the
// program before Allegro or the display is touched; --record, --replay and
// --verify say what the game does with recordings, --host and --join start
// an online match and --online opens the Online screen, --coordinator names
// where invite codes meet, --fullscreen and --scale choose the display; with
// no option the game runs. Options holds what they ask.
#pragma once

#include <cstdint>
#include <string>

// handle_command_line's answer when the game is to start.
constexpr int START_THE_GAME = -1;

// What the command line asks of a run of the game.
struct Options {
    std::string record;      // --record FILE: every match of the session is written to FILE
    std::string replay;      // --replay FILE: the matches recorded in FILE are shown instead of the menu
    bool verify = false;     // --verify (with --replay): they are run and checked without a window
    bool host = false;       // --host [PORT]: wait for an opponent to join an online match
    std::string join;        // --join CODE or CODE@HOST[:PORT], whole: join the match of that code
    bool online = false;     // --online: open on the Online screen's code field
    std::string coordinator; // --coordinator HOST[:PORT], or "none"; "" when not given
    uint16_t port = 0;       // the port of --host; the default port when none is given
    bool fullscreen = false; // --fullscreen: start fullscreen
    int scale = 0;           // --scale N: a window N times the field's size; 0 when not given
};

// Reads the options. --help prints the usage, the keys and pad buttons and
// where the datafiles are looked for on standard output; --version prints the
// version; both answer 0. An unknown option, a missing file name, a stray
// argument or options that do not go together print what is wrong and the
// usage on standard error and answer 2. Otherwise it fills options, prints
// nothing and answers START_THE_GAME. A help or version that cannot be
// written (stdout_closed: standard output was closed when the game started)
// says so on standard error and answers 1.
int handle_command_line(int argc, char** argv, Options& options, bool stdout_closed = false);
