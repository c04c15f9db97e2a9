// Rotor Duel's entry point: the standard descriptors are made safe first;
// --help and --version answer and end here;
// otherwise the window gets the game's icon and the whole game runs inside
// run_game(), as the options ask.
#include <allegro.h>

#include "app/program.h"
#include "app/command_line.h"
#include "rotorduel_icon.h"  // rotorduel_icon, made from the desktop icon at build time
#include "platform/standard_streams.h"
#include "platform/window_icon.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build unwinds every allocation's stack in full: Allegro's
// sound driver module is unloaded before the leak check, and a quick unwind
// stops at it, so what it keeps for itself could not be told from a leak of
// the game's (tests/lsan.supp names it by install_sound).
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif

int main(int argc, char** argv) {
    const int closed = open_standard_streams();
    Options options;
    int status = handle_command_line(argc, argv, options, (closed & STDOUT_WAS_CLOSED) != 0);
    if (status != START_THE_GAME) return status;
    use_window_icon(rotorduel_icon, sizeof rotorduel_icon / sizeof rotorduel_icon[0]);
    return run_game(options);
}
END_OF_MAIN()
