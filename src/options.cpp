// The command line: help, version, and the usage for anything else.
#include "options.h"

#include <getopt.h>

#include <cstdio>
#include <string>

#include "assets.h"
#include "catalogue.h"
#include "state.h"

// The game's version, set once in CMakeLists.txt.
#ifndef ROTORDUEL_VERSION
#error "ROTORDUEL_VERSION is set by the build"
#endif

// What the pads do: the same in a match for either player, and in the menu.
static const char PADS_TEXT[] =
    "Pads (plugged in before the game starts; the first flies Player 1, the second Player 2):\n"
    "  stick or d-pad steers, face buttons fire, Start pauses, Back or Select leaves the match;\n"
    "  in menus the stick/d-pad moves, the first button chooses, the second goes back.\n";

// The keys of a match and of the menu, as the Controls screen and the README give them.
static const char KEYS_TEXT[] =
    "Keys in a match:\n"
    "  Player 1 (green)  arrow keys fly; Enter, Space or Right Ctrl fires\n"
    "  Player 2 (red)    W, A, S, D fly; Left Ctrl or Left Shift fires\n"
    "  P pauses and resumes, F5 restarts as a two-player match, F6 restarts\n"
    "  against the computer, Esc goes back to the menu.\n"
    "Keys in the menu:\n"
    "  the arrow keys move, Enter chooses, Esc goes back; on the main menu\n"
    "  Esc moves to Exit and a second Esc quits.\n";

// The usage line and the options, the start of the help and of every usage error.
static void print_usage(FILE* out) {
    std::fprintf(out,
                 "Usage: rotorduel [--help | --version]\n"
                 "With no option, Rotor Duel starts in an 800x600 window.\n"
                 "\n"
                 "  -h, --help     print this help and exit\n"
                 "  -V, --version  print the version and exit\n");
}

// The whole help: usage, keys, pads, and the three datafiles' full paths.
static void print_help() {
    std::printf("Rotor Duel: a side-view helicopter dogfight for one or two players.\n\n");
    print_usage(stdout);
    std::printf("\n%s%s\n", KEYS_TEXT, PADS_TEXT);
    std::printf("Data files, looked for beside the game's executable:\n");
    for (const DatafileCatalogue* catalogue : {&GRAPHICS_FILE, &SOUND_FILE, &MENU_FILE})
        std::printf("  %s\n", data_file_path(catalogue->file).c_str());
}

int handle_command_line(int argc, char** argv) {
    static const option long_options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the messages below name the program as its users call it
    bool help = false, version = false;
    for (int choice; (choice = getopt_long(argc, argv, "hV", long_options, nullptr)) != -1;) {
        if (choice == 'h') {
            help = true;
        } else if (choice == 'V') {
            version = true;
        } else {
            const char* given = argv[optind - 1];
            if (given[0] == '-' && given[1] == '-')  // a long option, or --help or --version given a value
                std::fprintf(stderr, "rotorduel: unknown option '%s'\n", given);
            else
                std::fprintf(stderr, "rotorduel: unknown option '-%c'\n", optopt);
            print_usage(stderr);
            return 2;
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "rotorduel: unexpected argument '%s'\n", argv[optind]);
        print_usage(stderr);
        return 2;
    }
    if (help)
        print_help();
    else if (version)
        std::printf("%s %s\n", GAME_NAME, ROTORDUEL_VERSION);
    else
        return START_THE_GAME;
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
