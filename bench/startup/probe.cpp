// Start-up probe: the game's own start-up and first frame, or a bare program
// making the same library calls and copying one frame, then an immediate end,
// or with "hold" a wait until it is killed, the window left showing the frame.
// bench/startup.sh times the two side by side, and the bare program against
// the game itself.
//   rotorduel-startup-probe game [hold]   the game's start-up, with its window icon, then its first frame
//   rotorduel-startup-probe bare [hold]   Allegro, keyboard, joystick, timer, sound, window, one copied frame
#include <allegro.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "app/program.h"
#include "rotorduel_icon.h"
#include "platform/window_icon.h"

static volatile int ticks = 0;
static void tick() { ticks = ticks + 1; }

int main(int argc, char** argv) {
    const bool hold = argc == 3 && std::strcmp(argv[2], "hold") == 0;
    if (argc != 2 && !hold) return 2;
    if (std::strcmp(argv[1], "game") == 0) {
        use_window_icon(rotorduel_icon, sizeof rotorduel_icon / sizeof rotorduel_icon[0]);
        start_up();
        run_logic_steps();
        draw_frame();
    } else if (std::strcmp(argv[1], "bare") == 0) {
        allegro_init();
        install_keyboard();
        install_joystick(JOY_TYPE_AUTODETECT);
        install_timer();
        if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) != 0) install_sound(DIGI_NONE, MIDI_NONE, nullptr);
        install_int_ex(tick, BPS_TO_TIMER(60));
        set_window_title("Rotor Duel");
        set_color_depth(32);
        set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0);
        BITMAP* frame = create_bitmap(800, 600);
        clear_to_color(frame, makecol(40, 90, 160));
        blit(frame, screen, 0, 0, 0, 0, 800, 600);
    } else {
        return 2;
    }
    // The frame is on its way to the X server; what comes after it is not
    // start-up. Held, the window stays as an idle Allegro program keeps it,
    // until SIGTERM ends the program at once (Allegro's own handler would
    // shut the library down inside the signal, beside its input thread).
    if (hold) {
        signal(SIGTERM, [](int) { _exit(0); });
        for (;;) pause();
    }
    _exit(0);
}
END_OF_MAIN()
