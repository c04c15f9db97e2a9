// The program's spine: start-up, the fixed-rate main loop with its screen
// states, and shutdown, with quit signals and a lost display handled.
#include "app/program.h"

#include <X11/Xlib.h>
#include <xalleg.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/allegro_config.h"
#include "data/assets.h"
#include "dogfight/match_input.h"
#include "menu/menu.h"
#include "online/online.h"
#include "platform/pads.h"
#include "platform/present.h"
#include "platform/quiet_background.h"
#include "platform/quit_watchdog.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/window_icon.h"

std::atomic<int> tick_count{0};        // timer ticks not yet run as logic steps; +1 on the timer thread, -1 here
std::atomic<bool> close_requested{false};  // the window's close button was pressed
Match match;                           // the match being played, or the last one; kept while the menu shows

static MatchEvents heard;              // what the last match step asked to be heard, and the screen after it
static bool picture_kept = false;      // the last logic step left the picture as it was (a paused match)
constexpr size_t MOST_SOUNDS_IN_A_STEP = 64;  // room kept for them, so a step never allocates
static Recorder recorder;              // the session's recording, when --record asked for one
static bool pause_next_step = false;   // the next match step is given P: the match pauses before the steps due
static std::atomic<bool> focus_lost{false};  // the window lost the keyboard focus; set on the input thread, read by the next pass

// The recording being shown (--replay), and where in it the game stands.
static std::vector<RecordedMatch> shown_matches;
static bool showing_recording = false;
static size_t shown_match = 0;   // index into shown_matches
static size_t shown_run = 0;     // index into its runs
static long shown_run_step = 0;  // steps of that run already shown

static const int WINDOW_W = FIELD_W;   // window width, pixels
static const int WINDOW_H = FIELD_H;   // window height, pixels
static const int COLOUR_DEPTH = 32;     // bits per pixel of the window and every bitmap
static const char WINDOW_NAME[] = "rotorduel";  // the window's class name, as the program is called
static const char WINDOW_CLASS[] = "RotorDuel";  // the window's class, StartupWMClass of the desktop entry
static DisplaySettings display_wanted;  // fullscreen or the window's scale, as remembered and as the options ask

// Timer callback: one more logic step is due.
static std::mutex tick_mutex;                // held while a tick is counted, so a wait cannot miss it
static std::condition_variable tick_arrived;  // a tick was counted, or the close button pressed

void timer_tick() {
    {
        std::lock_guard<std::mutex> lock(tick_mutex);
        tick_count.fetch_add(1);
    }
    tick_arrived.notify_one();
}

// Close-button callback: the loop quits at its next pass, as the menu's Exit item does.
void close_button_pressed() {
    {
        std::lock_guard<std::mutex> lock(tick_mutex);
        close_requested.store(true);
    }
    tick_arrived.notify_one();
}

// Display-switch callback: another window took the keyboard.
void window_lost_focus() { focus_lost.store(true); }

volatile sig_atomic_t quit_signal = 0;  // SIGINT, SIGTERM or SIGHUP received, 0 before

// Signal handler: notes the signal, for the main loop to leave as Exit does,
// and has the watchdog end the game should that shutdown not finish in time.
static void note_quit_signal(int sig) {
    if (!quit_signal) quit_signal = sig;
    arm_quit_watchdog(sig);
}

// Ctrl+C in the terminal, a desktop session's SIGTERM and a closed terminal
// end the game through the main loop, so the window, the sounds and the files
// are let go in order. Allegro's own handlers would tear the library down
// inside the signal, while another thread may hold the display's lock.
// Whatever is blocked (a sound device that takes no data holds the sound
// lock and the input thread), the watchdog ends the game QUIT_GRACE_MS after
// the signal with the same status.
void catch_quit_signals() {
    start_quit_watchdog();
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

static bool in_match(int state) { return state == STATE_ONE_PLAYER || state == STATE_TWO_PLAYER; }

// One step of the match being played, from what the keyboard and the pads
// hold: set up first when it was just started, recorded when the session is,
// heard, and followed to the screen it leaves for.
static void play_match_step() {
    // A match paused before and after its step, neither restarted nor left,
    // looks as it did: its picture need not be drawn again.
    const bool was_paused = match.paused && !reset_pending;
    const int steps_before = match.match_steps;
    heard.sounds.clear();
    heard.game_state = GameState;
    if (reset_pending) {
        record_match_start(recorder, match, GameState);
        new_match(match, GameState, heard);
        reset_pending = false;
    }
    MatchInput input = read_match_input();
    if (pause_next_step && !match.paused) {
        // P, as the player would press it. While P is still held from a step
        // before, its latch is shut: this step lets it go, the next presses it.
        input.pause = match.pause_armed;
        pause_next_step = !match.pause_armed;
    } else {
        pause_next_step = false;
    }
    update_match(match, input, heard);
    record_step(recorder, input, match);
    play_sounds(heard.sounds);
    GameState = heard.game_state;
    if (!in_match(GameState)) record_match_end(recorder, match);
    // (A restart leaves match_steps at 0, never one more than before.)
    picture_kept = was_paused && match.paused && in_match(GameState) && match.match_steps == steps_before + 1;
}

bool record_session(const std::string& path, std::string& error) {
    return open_recorder(recorder, path, error);
}

bool end_recording(std::string& error) {
    record_match_end(recorder, match);  // the game quit during a match
    return close_recorder(recorder, error);
}

void show_recording(std::vector<RecordedMatch> matches) {
    shown_matches = std::move(matches);
    showing_recording = true;
    shown_match = 0;
    shown_run = 0;
    shown_run_step = 0;
    reset_pending = true;  // the first match is set up at the next step
}

// Ends the game from a shown recording: the last match is over, or Esc.
static void stop_showing() {
    stop_match_sounds();
    GameState = STATE_QUIT;
}

// One step of a shown recording: the next recorded input, or the next
// match's setup when one has run its course. The player's own Esc leaves.
static void show_recorded_step() {
    if (key[KEY_ESC]) return stop_showing();
    heard.sounds.clear();
    for (;;) {
        if (shown_match >= shown_matches.size()) return stop_showing();
        const RecordedMatch& recorded = shown_matches[shown_match];
        if (reset_pending) {
            heard.game_state = recorded.kind;
            if (!start_recorded_match(recorded, match, heard)) return stop_showing();
            GameState = recorded.kind;
            reset_pending = false;
        }
        if (shown_run < recorded.runs.size()) break;
        shown_match++;  // this one is over: the next is set up
        shown_run = 0;
        shown_run_step = 0;
        reset_pending = true;
    }
    const InputRun& run = shown_matches[shown_match].runs[shown_run];
    if (++shown_run_step == run.steps) {
        shown_run++;
        shown_run_step = 0;
    }
    heard.game_state = GameState;
    update_match(match, unpack_input(run.input), heard);
    play_sounds(heard.sounds);
    // A recorded Esc ends its match; the match stays on screen until the next one is set up.
}

// One logic step of the current state, with the pads read first (when there
// are any). A match state first sets up its match when one was just started;
// the main menu first lays itself out at start-up.
void logic_step() {
    read_pads();
    if (showing_recording) {
        show_recorded_step();
    } else if (GameState == STATE_ONLINE) {
        online_step();
    } else if (in_match(GameState)) {
        play_match_step();
    } else {
        if (GameState == STATE_MENU && reset_pending) {
            reset_menu(match.random);
            reset_pending = false;
        }
        update_menu();
    }
}

// Every pending tick becomes one logic step, with no cap, each reading
// GameState afresh so a state change takes effect at the very next tick.
// A match against the computer or on one keyboard is paused first, as P
// pauses it, when the window lost the keyboard since the last pass or more
// than a second of steps is due at once (the process was stopped, the
// machine suspended): the player gets the chance to act before they run.
// An online match and a shown recording are never paused so.
int run_logic_steps() {
    const bool away = focus_lost.exchange(false);
    const bool stalled = tick_count.load() > STEPS_PER_SECOND;
    if ((away || stalled) && in_match(GameState) && !showing_recording) pause_next_step = true;
    int steps = 0;
    while (tick_count.load() > 0) {
        picture_kept = false;
        logic_step();
        tick_count.fetch_sub(1);
        if (!picture_kept) steps++;
    }
    return steps;
}

// One frame of whatever screen GameState shows; each routine ends the frame itself.
void draw_frame() {
    if (in_match(GameState))
        draw_match(match);
    else if (GameState == STATE_ONLINE)
        draw_online();
    else
        draw_menu();
}

bool frame_on_screen = false;

static bool fullscreen_key_down = false;  // F11 or Alt+Enter is held since it last toggled
static bool enter_taken = false;          // Enter went down with Alt: hidden from the game until Alt is let go

// F11, or Alt+Enter, switches between fullscreen and a window. Enter pressed
// with Alt belongs to the shortcut: neither the menu nor Player 1's gun sees
// it until Alt is let go.
void display_keys() {
    const bool alt = key[KEY_ALT] || key[KEY_ALTGR];
    if (alt && key[KEY_ENTER]) enter_taken = true;
    if (!alt) enter_taken = false;
    if (enter_taken) key[KEY_ENTER] = 0;
    const bool down = key[KEY_F11] || enter_taken;
    if (down && !fullscreen_key_down) toggle_fullscreen();
    fullscreen_key_down = down;
}

// One pass: the logic steps due, the close button, and a frame when there is
// something new to show. Only a logic step changes what a frame
// shows, so after a pass without one the screen already holds that picture;
// the game's first frame and the leaving screen's last are drawn regardless,
// and so is one after the window's picture changed size. (An uncovered window
// is repainted from the last picture: by the X driver from its copy of the
// screen, or by the game when it makes the copy itself.)
void main_loop_pass() {
    display_keys();
    const bool window_changed = handle_window_events();
    const int steps = run_logic_steps();
    if (close_requested.load() || quit_signal) {
        stop_match_sounds();
        GameState = STATE_QUIT;
    }
    if (steps > 0 || !frame_on_screen || window_changed || GameState == STATE_QUIT) {
        draw_frame();
        frame_on_screen = true;
    }
}

// Sleeps until the next tick is due, the close button is pressed, or 20 ms
// have passed (a quit signal cannot wake the wait; it is seen within that).
// Nothing the game shows or reads changes between ticks, so a pass any
// sooner would find nothing to do.
static void wait_for_tick() {
    std::unique_lock<std::mutex> lock(tick_mutex);
    tick_arrived.wait_for(lock, std::chrono::milliseconds(20),
                          [] { return tick_count.load() > 0 || close_requested.load() || quit_signal; });
}

// Passes until the game is left, each begun as a tick comes due; the quit
// state gets its one last frame.
void main_loop() {
    while (GameState != STATE_QUIT) {
        main_loop_pass();
        if (GameState != STATE_QUIT) wait_for_tick();
    }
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

// Allegro, the data files' check, keyboard, pads, timer, sound, window, back
// buffer and data, in that order; every step that can fail is reported and
// ends the game.
void start_up() {
    match.random = random_from_seed(time(NULL));
    XSetIOErrorHandler(display_lost);
    // The window's class, which desktops match to the desktop entry's
    // StartupWMClass so that the running game shows under its entry. Allegro
    // gives it to its window when it makes it, in allegro_init; set later,
    // it would reach only an inner window.
    xwin_set_window_name(WINDOW_NAME, WINDOW_CLASS);
    quiet_allegro_background();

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
    catch_quit_signals();
    check_data_files();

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

    set_window_title(GAME_NAME);
    give_window_its_icon();
    set_close_button_callback(close_button_pressed);
    open_window();
    start_presenting(display_wanted);
    // Another window taking the keyboard pauses a match (see run_logic_steps).
    set_display_switch_callback(SWITCH_OUT, window_lost_focus);
    // The X driver may have put its own signal handlers back.
    catch_quit_signals();
    set_up_game();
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
void set_up_game() {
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

// Frees the back buffer and the three data files, menu first.
static void shut_down() {
    stop_presenting();
    destroy_bitmap(buffer);
    buffer = nullptr;
    unload_menu_data();
    unload_game_data();
}

// --replay FILE --verify: the recording checked with the game's pictures
// (their sizes are part of the match) and no window.
static int verify_recording(const std::string& path) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(COLOUR_DEPTH);
    check_data_files();
    load_game_data();
    const int status = verify_recording_file(path, stdout, stderr);
    unload_game_data();
    return status;
}

// The display as it was left last time, changed by --fullscreen and --scale
// (a scale asks for a window); a change is remembered for the next run.
static void choose_display(const Options& options) {
    DisplaySettings remembered;
    std::string warning;
    read_settings(settings_path(), remembered, warning);
    if (!warning.empty()) std::fprintf(stderr, "rotorduel: %s\n", warning.c_str());
    display_wanted = remembered;
    if (options.scale) {
        display_wanted.scale = options.scale;
        display_wanted.fullscreen = false;
    }
    if (options.fullscreen) display_wanted.fullscreen = true;
    if (display_wanted.scale != remembered.scale || display_wanted.fullscreen != remembered.fullscreen)
        remember_settings(display_wanted);
}

// The whole run; the library shuts itself down through its exit handler.
// Left through a signal, the status is the shell's 128 + the signal's number.
// Memory that runs out anywhere on the way ends the game with a message.
int run_game(const Options& options) {
    if (options.verify) return verify_recording(options.replay);
    std::vector<RecordedMatch> recorded;
    std::string error;
    if (!options.replay.empty() && !read_recording(options.replay, recorded, error)) {
        std::fprintf(stderr, "rotorduel: cannot replay %s\n", error.c_str());
        return EXIT_FAILURE;
    }
    if (!options.record.empty() && !record_session(options.record, error)) {
        std::fprintf(stderr, "rotorduel: cannot record to %s\n", error.c_str());
        return EXIT_FAILURE;
    }
    choose_display(options);
    bool recording_written = true;
    try {
        start_up();
        if (!options.replay.empty()) show_recording(std::move(recorded));
        if (options.host || !options.join.empty()) begin_online(options.host, options.join, options.port, &recorder);
        main_loop();
        end_online();
        recording_written = end_recording(error);
        shut_down();
    } catch (const std::bad_alloc&) {
        fail("out of memory", "There is not enough memory to run the game.");
    }
    if (!recording_written) {
        std::fprintf(stderr, "rotorduel: %s: %s\n", options.record.c_str(), error.c_str());
        return EXIT_FAILURE;
    }
    return quit_signal ? 128 + quit_signal : 0;
}
