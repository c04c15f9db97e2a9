// The program's spine: start-up, the fixed-rate main loop with its screen
// states, shutdown, and the clear reporting of anything that stops the game
// from starting.
#include "frame.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <new>
#include <vector>

#include "assets.h"
#include "dogfight/match.h"
#include "menu/menu.h"
#include "sound.h"

int GameState = STATE_MENU;            // current screen state; written by menu_input and match_keys
std::atomic<int> tick_count{0};        // timer ticks not yet run as logic steps; +1 on the timer thread, -1 here
BITMAP* buffer = nullptr;              // 800x600 back buffer, created at start-up, destroyed at exit
bool reset_pending = true;             // next logic step first calls new_match (match) or reset_menu (menu)
std::atomic<bool> close_requested{false};  // the window's close button was pressed

static const int WINDOW_W = 800;        // window width, pixels
static const int WINDOW_H = 600;        // window height, pixels
static const int COLOUR_DEPTH = 32;     // bits per pixel of the window and every bitmap
static const char* GAME_NAME = "Rotor Duel";  // window title and message heading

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

// Path of the running program. The kernel's link gives it byte for byte and
// at any length; Allegro's own answer re-encodes non-ASCII names and cuts
// long ones, so it is only the fallback for systems without /proc.
static std::string executable_path() {
    std::vector<char> exe(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
        if (n < 0) break;
        if (static_cast<std::size_t>(n) < exe.size()) return std::string(exe.data(), static_cast<std::size_t>(n));
        exe.resize(exe.size() * 2);
    }
    char name[4096] = "";
    get_executable_name(name, sizeof name);
    return name[0] ? name : "./rotorduel";
}

// Full path of a data file: the executable's own directory plus the file name.
std::string data_file_path(const std::string& name) {
    return (std::filesystem::path(executable_path()).parent_path() / name).string();
}

// Shows one failure message and ends the program with status 1. The window,
// if open, is closed first so that no half-drawn frame is left on screen.
[[noreturn]] void fail(const char* what, const std::string& detail) {
    // The message box waits for its button; a quit signal meanwhile ends the
    // game at once, as it would any program.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    if (gfx_driver) set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    allegro_message("%s: %s\n%s\n", GAME_NAME, what, detail.c_str());
    std::exit(EXIT_FAILURE);
}

// What an object of a data file is for, so a report about "object 6" says
// which picture or sound that is.
static std::string object_role(const std::string& name, int index) {
    static const char* graphics[GFX_COUNT] = {
        "Player 1's ammunition bar", "Player 2's ammunition bar", "the ammunition bar frame",
        "Player 1's helicopter (six 80x44 frames in a row)", "Player 2's helicopter (six 80x44 frames in a row)",
        "the bullet", "the ground strip of the clear scene", "the sky of the clear scene",
        "cloud 0", "cloud 1", "cloud 2", "cloud 3",
        "Player 1's health bar", "Player 2's health bar", "the health bar frame",
        "the raindrop", "the ground strip of the rain scene", "the sky of the rain scene",
        "the tail rotor (34x34)", "the snowflake", "the ground strip of the snow scene",
        "the sky of the snow scene", "the main rotor (68x68)", "the helicopter overlay (80x44)"};
    static const char* sounds[SFX_COUNT] = {"the crash sound", "the hit sound", "the shot sound",
                                            "the engine sound", "the rain sound", "the thunder sound"};
    static const char* menu[MENU_OBJECT_COUNT] = {
        "the menu background", "Player 1's Controls-screen helicopter", "Player 2's Controls-screen helicopter",
        "menu cloud 0", "menu cloud 1", "menu cloud 2", "menu cloud 3", "the Credits item",
        "the Credits picture (at most 250x220)", "the Controls item", "the title", "the one-player item",
        "the Options item", "the panel", "the Exit item", "the highlight",
        "the menu tail rotor (at most 68x68)", "a spare object", "the menu main rotor (at most 136x136)",
        "the two-player item", "a spare object"};
    if (name == "Graphics.dat" && index >= 0 && index < GFX_COUNT) return graphics[index];
    if (name == "Sfx.dat" && index >= 0 && index < SFX_COUNT) return sounds[index];
    if (name == "Menu Graphics.dat" && index >= 0 && index < MENU_OBJECT_COUNT) return menu[index];
    return "";
}

// The checker's verdict; when an object is unsuitable, followed by what that
// object is for and, for a ground strip, the height limit the match relies on.
static std::string explain_fault(const std::string& name, const std::string& fault) {
    std::string text = fault;
    int index;
    if (fault.find(" is unusable: ") == std::string::npos) return text;
    std::size_t at = fault.find(": object ");
    if (at == std::string::npos || std::sscanf(fault.c_str() + at, ": object %d", &index) != 1) return text;
    std::string role = object_role(name, index);
    if (role.empty()) return text;
    text += "\nObject " + std::to_string(index) + " of " + name + " is " + role + ".";
    if (name == "Graphics.dat" && (index == GFX_GROUND_0 || index == GFX_GROUND_1 || index == GFX_GROUND_2))
        text += "\nA ground strip must be less than 100 pixels high (a sixth of the 600-pixel screen).";
    return text;
}

// Verdicts on the files checked so far: each file is read and checked once.
static std::map<std::string, DatafileVerdict> checked_files;

// Checks one data file, once; a fault ends the game with the checker's words.
static const DatafileVerdict& check_one_file(const std::string& name, const DatafileRules& rules) {
    auto known = checked_files.find(name);
    if (known != checked_files.end()) return known->second;
    DatafileVerdict verdict = inspect_datafile(data_file_path(name), rules);
    if (!verdict.fault.empty()) fail("a data file is missing or damaged", explain_fault(name, verdict.fault));
    return checked_files[name] = verdict;
}

// Checks the three data files before anything is opened on screen.
void check_data_files() {
    check_one_file("Menu Graphics.dat", menu_dat_rules());
    check_one_file("Graphics.dat", graphics_dat_rules());
    check_one_file("Sfx.dat", sfx_dat_rules());
}

// Memory kept free beside what a datafile's objects need while it loads.
static const std::size_t LOAD_SLACK_BYTES = 4u << 20;

// Checks (unless start-up already did) and loads one data file; never
// returns null. Allegro's loader frees a half-loaded datafile twice when an
// allocation fails, so the memory it will need is made sure of first.
DATAFILE* load_checked_datafile(const std::string& name, const DatafileRules& rules) {
    const DatafileVerdict& verdict = check_one_file(name, rules);
    std::string path = data_file_path(name);
    void* room = std::malloc(verdict.load_bytes + LOAD_SLACK_BYTES);
    if (!room)
        fail("out of memory", "There is not enough memory to load the datafile \"" + path + "\" (about " +
                                  std::to_string((verdict.load_bytes >> 20) + 1) + " MB).");
    std::free(room);
    DATAFILE* data = load_datafile(path.c_str());
    if (!data) fail("a data file could not be loaded", "The datafile \"" + path + "\" could not be loaded (out of memory?).");
    return data;
}

// One logic step of the current state. A match state first sets up its match
// when one was just started; the main menu first lays itself out at start-up.
void logic_step() {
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

// Allegro, keyboard, timer, sound, window, back buffer and data, in that
// order; every step that can fail is reported and ends the game.
static void start_up() {
    srand(time(NULL));
    XSetIOErrorHandler(display_lost);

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
    if (install_timer() != 0) fail("cannot start the timer", allegro_error);
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, NULL) != 0) {
        allegro_message("Error initialising sound\n%s\n", allegro_error);
        install_sound(DIGI_NONE, MIDI_NONE, NULL);
    }
    if (install_int_ex(timer_tick, BPS_TO_TIMER(60)) != 0) fail("cannot start the 60 Hz timer", allegro_error);

    set_window_title(GAME_NAME);
    set_close_button_callback(close_button_pressed);
    set_color_depth(COLOUR_DEPTH);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, WINDOW_W, WINDOW_H, 0, 0) != 0)
        fail("cannot open the game window", "An 800x600 window at 32-bit colour could not be opened: " +
                                                std::string(allegro_error));
    catch_quit_signals();
    buffer = create_bitmap(WINDOW_W, WINDOW_H);
    if (!buffer) fail("cannot create the back buffer", "Out of memory for an 800x600 bitmap.");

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
