// Rotor Duel's entry point: --help and --version answer and end here;
// otherwise the window gets the game's icon and the whole game runs inside
// run_game(), as the options ask.
#include <allegro.h>

#include "frame.h"
#include "options.h"
#include "rotorduel.xpm"  // rotorduel_xpm, made from the desktop icon at build time

// Allegro's X11 port gives the window this XPM as its icon, read when the
// window is made; it is Allegro's own logo unless set before allegro_init.
extern "C" void* allegro_icon;

int main(int argc, char** argv) {
    Options options;
    int status = handle_command_line(argc, argv, options);
    if (status != START_THE_GAME) return status;
    allegro_icon = const_cast<char**>(rotorduel_xpm);
    return run_game(options);
}
END_OF_MAIN()
