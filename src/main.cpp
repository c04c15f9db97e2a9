// Rotor Duel's entry point: the command line is ignored and the whole game
// runs inside run_game().
#include <allegro.h>

#include "frame.h"

int main() {
    return run_game();
}
END_OF_MAIN()
