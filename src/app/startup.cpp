// The program's start-up and shutdown: the remembered display and the one
// the options ask for, the coordinator the run uses, Allegro and the reasons
// it may not start, the devices and the window in their order, the data and
// a first match and menu, the windowless start of --verify, and the
// shutdown after the main loop.
#include "app/startup.h"

#include <X11/Xlib.h>
#include <xalleg.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/loop.h"
#include "data/assets.h"
#include "menu/menu.h"
#include "online/rendezvous.h"
#include "platform/allegro_config.h"
#include "platform/pads.h"
#include "platform/present.h"
#include "platform/quiet_background.h"
#include "platform/quiet_timer.h"
#include "platform/sound.h"
#include "platform/window_icon.h"
#include "replay/replay.h"
#include "state.h"

static const int WINDOW_W = FIELD_W;   // window width, pixels
static const int WINDOW_H = FIELD_H;   // window height, pixels
static const int COLOUR_DEPTH = 32;     // bits per pixel of the window and every bitmap
static const char WINDOW_NAME[] = "rotorduel";  // the window's class name, as the program is called
static const char WINDOW_CLASS[] = "RotorDuel";  // the window's class, StartupWMClass of the desktop entry

DisplaySettings choose_display(const Options& options) {
    DisplaySettings remembered;
    std::string warning;
    read_settings(settings_path(), remembered, warning);
    if (!warning.empty()) std::fprintf(stderr, "rotorduel: %s\n", warning.c_str());
    DisplaySettings wanted = remembered;
    if (options.scale) {
        wanted.scale = options.scale;
        wanted.fullscreen = false;
    }
    if (options.fullscreen) wanted.fullscreen = true;
    if (wanted.scale != remembered.scale || wanted.fullscreen != remembered.fullscreen) remember_settings(wanted);
    return wanted;
}

std::string choose_coordinator(const Options& options, const DisplaySettings& remembered) {
    std::string chosen = options.coordinator.empty() ? remembered.coordinator : options.coordinator;
    CoordinatorAddress address;
    std::string error;
    if (options.coordinator.empty() && !chosen.empty() && chosen != "none" &&
        !parse_coordinator(chosen, address, error)) {
        std::fprintf(stderr, "rotorduel: %s: coordinator: %s; %s is used\n", settings_path().c_str(), error.c_str(),
                     DEFAULT_COORDINATOR);
        chosen.clear();
    }
    if (chosen.empty()) return DEFAULT_COORDINATOR;
    return chosen == "none" ? "" : chosen;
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

// Why allegro_init found no system driver, in the library's own words when
// it gave any, otherwise from what it was asked for: its configuration's
// [system] system, or the X display. Allegro's configuration must be loaded.
static std::string why_no_system_driver() {
    if (allegro_error[0]) return allegro_error;
    const char* asked = get_config_string("system", "system", nullptr);
    const int asked_id = get_config_id("system", "system", SYSTEM_AUTODETECT);
    if (asked && *asked && asked_id != SYSTEM_AUTODETECT && asked_id != SYSTEM_XWINDOWS)
        return std::string("Allegro's configuration asks for the system driver \"") + asked +
               "\" ([system] system = " + asked + "), which did not start or does not exist.";
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "No X display: DISPLAY is not set.";
    return std::string("The X display \"") + display + "\" could not be opened.";
}

// Allegro with a system driver that has a window. When none starts, or the
// configuration chose one without a window, the data files are still
// checked (their problems are reported first) and the game ends saying why.
static void start_allegro() {
    if (allegro_init() != 0) {
        // No system driver would start. The bare driver still lets the files
        // be checked and the message be printed on the terminal.
        const std::string error = allegro_error;
        install_allegro(SYSTEM_NONE, &errno, atexit);
        ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, error.c_str());
        const std::string why = why_no_system_driver();
        check_data_files();
        fail("cannot open the game window", "The graphics system could not start: " + why);
    }
    if (system_driver->id == SYSTEM_NONE) {
        // Asked for by Allegro's configuration: it starts, but has no window.
        check_data_files();
        fail("cannot open the game window",
             std::string("Allegro's configuration chose its system driver \"") + system_driver->name +
                 "\" ([system] system = " + get_config_string("system", "system", "") + "), which has no window.");
    }
}

// The keyboard, the pads, the timer and its 60 Hz tick, and sound (the game
// goes on silent without it); a failure of the others ends the game.
static void install_devices() {
    drop_unsafe_config_values(stderr);
    if (install_keyboard() != 0) fail("cannot use the keyboard", allegro_error);
    // Ctrl+Alt+End would end the game at once with SIGTERM's status, a key
    // the game documents nowhere; Esc, the close button and Ctrl+C remain.
    three_finger_flag = FALSE;
    install_pads();  // pads are optional: none, or none that work, changes nothing
    if (install_timer() != 0) fail("cannot start the timer", allegro_error);
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, NULL) != 0) {
        allegro_message("Error initialising sound\n%s\n", allegro_error);
        install_sound(DIGI_NONE, MIDI_NONE, NULL);
    }
    if (install_int_ex(timer_tick, BPS_TO_TIMER(STEPS_PER_SECOND)) != 0) fail("cannot start the 60 Hz timer", allegro_error);
}

// Allegro, the data files' check, keyboard, pads, timer, sound, window, back
// buffer and data, in that order; every step that can fail is reported and
// ends the game.
void start_up(const DisplaySettings& display, Match& match, MatchEvents& heard) {
    match.random = random_from_seed(time(NULL));
    XSetIOErrorHandler(display_lost);
    // The window's class, which desktops match to the desktop entry's
    // StartupWMClass so that the running game shows under its entry. Allegro
    // gives it to its window when it makes it, in allegro_init; set later,
    // it would reach only an inner window.
    xwin_set_window_name(WINDOW_NAME, WINDOW_CLASS);
    quiet_allegro_background();
    quiet_allegro_timer();
    start_allegro();
    catch_quit_signals();
    check_data_files();
    install_devices();

    set_window_title(GAME_NAME);
    give_window_its_icon();
    set_close_button_callback(close_button_pressed);
    open_window();
    start_presenting(display);
    // Another window taking the keyboard pauses a match (see run_logic_steps).
    set_display_switch_callback(SWITCH_OUT, window_lost_focus);
    // The X driver may have put its own signal handlers back.
    catch_quit_signals();
    set_up_game(match, heard);
}

void open_window() {
    set_color_depth(COLOUR_DEPTH);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, WINDOW_W, WINDOW_H, 0, 0) != 0)
        fail("cannot open the game window", "An 800x600 window at 32-bit colour could not be opened: " +
                                                std::string(allegro_error));
    buffer = create_bitmap(FIELD_W, FIELD_H);
    if (!buffer) fail("cannot create the back buffer", "Out of memory for an 800x600 bitmap.");
}

// The menu and the match are each set up twice: the first of each pair only
// draws random numbers, and keeping it keeps every later draw (the first
// match's scene, its clouds, the menu's clouds) where players have always
// found them and the tests expect them.
void set_up_game(Match& match, MatchEvents& heard) {
    load_menu_data();
    load_game_data();
    heard.sounds.reserve(MOST_SOUNDS_IN_A_STEP);
    reset_menu(match.random);
    reset_menu(match.random);
    heard.game_state = GameState;
    new_match(match, GameState, heard);
    new_match(match, GameState, heard);
    play_sounds(heard.sounds);
}

void shut_down() {
    stop_presenting();
    destroy_bitmap(buffer);
    buffer = nullptr;
    unload_menu_data();
    unload_game_data();
}

int verify_recording(const std::string& path) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(COLOUR_DEPTH);
    check_data_files();
    load_game_data();
    VerifyProgress progress;
    progress.shown = isatty(STDERR_FILENO);  // a line that keeps saying how far it got
    const int status = verify_recording_file(path, stdout, stderr, progress);
    unload_game_data();
    return status;
}
