// The program's spine: start-up, the fixed-rate main loop with its screen
// states, and shutdown, with quit signals and a lost display handled.
#include "frame.h"

#include <X11/Xlib.h>
#include <xalleg.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "assets.h"
#include "dogfight/match.h"
#include "menu/menu.h"
#include "pads.h"
#include "sound.h"

std::atomic<int> tick_count{0};        // timer ticks not yet run as logic steps; +1 on the timer thread, -1 here
std::atomic<bool> close_requested{false};  // the window's close button was pressed

static const int WINDOW_W = 800;        // window width, pixels
static const int WINDOW_H = 600;        // window height, pixels
static const int COLOUR_DEPTH = 32;     // bits per pixel of the window and every bitmap
static const char WINDOW_NAME[] = "rotorduel";  // the window's class name, as the program is called
static const char WINDOW_CLASS[] = "RotorDuel";  // the window's class, StartupWMClass of the desktop entry

// Timer callback: one more logic step is due.
void timer_tick() { tick_count.fetch_add(1); }

// Close-button callback: the loop quits at its next pass, as the menu's Exit item does.
void close_button_pressed() { close_requested.store(true); }

volatile sig_atomic_t quit_signal = 0;  // SIGINT, SIGTERM or SIGHUP received, 0 before

// Signal handler: only notes the signal; the main loop leaves as Exit does.
static void note_quit_signal(int sig) { quit_signal = sig; }

// Ctrl+C in the terminal, a desktop session's SIGTERM and a closed terminal
// end the game through the main loop, so the window, the sounds and the files
// are let go in order. Allegro's own handlers would tear the library down
// inside the signal, while another thread may hold the display's lock.
void catch_quit_signals() {
    struct sigaction action = {};
    action.sa_handler = note_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

// Xlib calls this when the connection to the display is gone. Nothing can be
// drawn or closed any more, and Allegro's exit handler would wait on the dead
// connection, so the game says so on the terminal and ends at once.
static int display_lost(Display*) {
    int why = errno;
    std::fprintf(stderr, "%s: the connection to the display was lost (%s).\n", GAME_NAME, std::strerror(why));
    std::fflush(stderr);
    _exit(EXIT_FAILURE);
}

// One logic step of the current state, with the pads read first (when there
// are any). A match state first sets up its match when one was just started;
// the main menu first lays itself out at start-up.
void logic_step() {
    read_pads();
    if (GameState == STATE_ONE_PLAYER || GameState == STATE_TWO_PLAYER) {
        if (reset_pending) {
            new_match();
            reset_pending = false;
        }
        update_match();
    } else {
        if (GameState == STATE_MENU && reset_pending) {
            reset_menu();
            reset_pending = false;
        }
        update_menu();
    }
}

// Every pending tick becomes one logic step, with no cap, each reading
// GameState afresh so a state change takes effect at the very next tick.
void run_logic_steps() {
    while (tick_count.load() > 0) {
        logic_step();
        tick_count.fetch_sub(1);
    }
}

// One frame of whatever screen GameState shows; each routine ends the frame itself.
void draw_frame() {
    if (GameState == STATE_ONE_PLAYER || GameState == STATE_TWO_PLAYER)
        draw_match();
    else
        draw_menu();
}

// One pass: the logic steps due, the close button, a 1 ms rest, one frame.
void main_loop_pass() {
    run_logic_steps();
    if (close_requested.load() || quit_signal) {
        stop_match_sounds();
        GameState = STATE_QUIT;
    }
    rest(1);
    draw_frame();
}

// Passes until the game is left; the quit state gets its one last frame.
void main_loop() {
    while (GameState != STATE_QUIT) main_loop_pass();
}

// Allegro, the data files' check, keyboard, pads, timer, sound, window, back
// buffer and data, in that order; every step that can fail is reported and
// ends the game.
void start_up() {
    srand(time(NULL));
    XSetIOErrorHandler(display_lost);
    // The window's class, which desktops match to the desktop entry's
    // StartupWMClass so that the running game shows under its entry. Allegro
    // gives it to its window when it makes it, in allegro_init; set later,
    // it would reach only an inner window.
    xwin_set_window_name(WINDOW_NAME, WINDOW_CLASS);

    if (allegro_init() != 0) {
        // No system driver would start, which on this platform means no
        // display. The bare driver still lets the files be checked and the
        // message be printed on the terminal.
        std::string why = allegro_error[0] ? std::string(allegro_error) : "no X display could be opened (is DISPLAY set?)";
        install_allegro(SYSTEM_NONE, &errno, atexit);
        check_data_files();
        fail("cannot open the game window", "The graphics system could not start: " + why);
    }
    catch_quit_signals();
    check_data_files();

    if (install_keyboard() != 0) fail("cannot use the keyboard", allegro_error);
    install_pads();  // pads are optional: none, or none that work, changes nothing
    if (install_timer() != 0) fail("cannot start the timer", allegro_error);
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, NULL) != 0) {
        allegro_message("Error initialising sound\n%s\n", allegro_error);
        install_sound(DIGI_NONE, MIDI_NONE, NULL);
    }
    if (install_int_ex(timer_tick, BPS_TO_TIMER(60)) != 0) fail("cannot start the 60 Hz timer", allegro_error);

    set_window_title(GAME_NAME);
    set_close_button_callback(close_button_pressed);
    open_window();
    // The X driver may have put its own signal handlers back.
    catch_quit_signals();
    set_up_game();
}

void open_window() {
    set_color_depth(COLOUR_DEPTH);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, WINDOW_W, WINDOW_H, 0, 0) != 0)
        fail("cannot open the game window", "An 800x600 window at 32-bit colour could not be opened: " +
                                                std::string(allegro_error));
    buffer = create_bitmap(WINDOW_W, WINDOW_H);
    if (!buffer) fail("cannot create the back buffer", "Out of memory for an 800x600 bitmap.");
}

// The menu and the match are each set up twice: the first of each pair only
// draws random numbers, and keeping it keeps every later draw (the first
// match's scene, its clouds, the menu's clouds) where players have always
// found them and the tests expect them.
void set_up_game() {
    load_menu_data();
    load_game_data();
    reset_menu();
    reset_menu();
    new_match();
    new_match();
}

// Frees the back buffer and the three data files, menu first.
static void shut_down() {
    destroy_bitmap(buffer);
    buffer = nullptr;
    unload_menu_data();
    unload_datafile(graphics_data);
    graphics_data = nullptr;
    unload_datafile(sfx_data);
    sfx_data = nullptr;
}

// The whole run; the library shuts itself down through its exit handler.
// Left through a signal, the status is the shell's 128 + the signal's number.
// Memory that runs out anywhere on the way ends the game with a message.
int run_game() {
    try {
        start_up();
        main_loop();
        shut_down();
    } catch (const std::bad_alloc&) {
        fail("out of memory", "There is not enough memory to run the game.");
    }
    return quit_signal ? 128 + quit_signal : 0;
}
