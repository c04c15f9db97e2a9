// The program's spine: start-up, the fixed-rate main loop with its screen
// states, shutdown, and the clear reporting of anything that stops the game
// from starting.
#include "frame.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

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

// Path of the running program. Allegro's X system driver reads it from /proc;
// the bare system driver used when no display could be opened knows none, so
// then it is read from /proc here.
static std::string executable_path() {
    char exe[4096] = "";
    get_executable_name(exe, sizeof exe);
    if (exe[0] == '/') return exe;
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "./";
    exe[n] = '\0';
    return exe;
}

// Full path of a data file: the executable's own directory plus the file name.
std::string data_file_path(const std::string& name) {
    std::string exe = executable_path();
    char path[4096];
    replace_filename(path, exe.c_str(), name.c_str(), sizeof path);
    return path;
}

// Shows one failure message and ends the program with status 1. The window,
// if open, is closed first so that no half-drawn frame is left on screen.
[[noreturn]] void fail(const char* what, const std::string& detail) {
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

// Checks one data file; a fault ends the game with the checker's words.
static void check_one_file(const std::string& name, const DatafileRules& rules) {
    std::string fault = check_datafile(data_file_path(name), rules);
    if (!fault.empty()) fail("a data file is missing or damaged", explain_fault(name, fault));
}

// Checks the three data files before anything is opened on screen.
void check_data_files() {
    check_one_file("Menu Graphics.dat", menu_dat_rules());
    check_one_file("Graphics.dat", graphics_dat_rules());
    check_one_file("Sfx.dat", sfx_dat_rules());
}

// Checks and loads one data file; never returns null.
DATAFILE* load_checked_datafile(const std::string& name, const DatafileRules& rules) {
    std::string path = data_file_path(name);
    check_one_file(name, rules);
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
    if (close_requested.load()) {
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

    if (allegro_init() != 0) {
        // No system driver would start, which on this platform means no
        // display. The bare driver still lets the files be checked and the
        // message be printed on the terminal.
        std::string why = allegro_error[0] ? std::string(allegro_error) : "no X display could be opened (is DISPLAY set?)";
        install_allegro(SYSTEM_NONE, &errno, atexit);
        check_data_files();
        fail("cannot open the game window", "The graphics system could not start: " + why);
    }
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
    unload_datafile(menu_data);
    menu_data = nullptr;
    unload_datafile(graphics_data);
    graphics_data = nullptr;
    unload_datafile(sfx_data);
    sfx_data = nullptr;
}

// The whole run; the library shuts itself down through its exit handler.
int run_game() {
    start_up();
    main_loop();
    shut_down();
    return 0;
}
