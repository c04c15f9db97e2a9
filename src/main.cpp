// Rotor Duel's entry point: --help and --version answer and end here;
// otherwise the window gets the game's icon and the whole game runs inside
// run_game(), as the options ask.
#include <allegro.h>

#include "frame.h"
#include "options.h"
#include "rotorduel_icon.h"  // rotorduel_icon, made from the desktop icon at build time
#include "window_icon.h"

int main(int argc, char** argv) {
    Options options;
    int status = handle_command_line(argc, argv, options);
    if (status != START_THE_GAME) return status;
    use_window_icon(rotorduel_icon, sizeof rotorduel_icon / sizeof rotorduel_icon[0]);
    return run_game(options);
}
END_OF_MAIN()
