// Takes PNG pictures of the game's screens with the real game code and the
// real datafiles: the menu and its three sub-screens, a fresh match in each
// scene, fights, a falling helicopter, a wreck and the pause, and the Online
// screen. Run it beside the three datafiles, under a display (xvfb-run), with
// the output folder as its only argument.
#include <allegro.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "dogfight/match.h"
#include "app/program.h"
#include "dogfight/match_input.h"
#include "state.h"
#include "menu/menu.h"

static std::string out_dir;   // folder the pictures are written to
static int pictures_written;  // pictures saved so far
static int pictures_failed;   // pictures that could not be saved

// Saves what the screen shows now as out_dir/name.png.
static bool save_screen(const char* name) {
    BITMAP* shot = create_bitmap(FIELD_W, FIELD_H);
    blit(screen, shot, 0, 0, 0, 0, FIELD_W, FIELD_H);

    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, shot->w, shot->h);
    cairo_surface_flush(png);
    unsigned char* data = cairo_image_surface_get_data(png);
    int stride = cairo_image_surface_get_stride(png);
    for (int y = 0; y < shot->h; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < shot->w; x++) {
            int c = getpixel(shot, x, y);
            row[x] = (uint32_t)getr32(c) << 16 | (uint32_t)getg32(c) << 8 | (uint32_t)getb32(c);
        }
    }
    cairo_surface_mark_dirty(png);
    std::string path = out_dir + "/" + name + ".png";
    cairo_status_t status = cairo_surface_write_to_png(png, path.c_str());
    cairo_surface_destroy(png);
    destroy_bitmap(shot);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "screenshots: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
        pictures_failed++;
        return false;
    }
    std::printf("%s\n", path.c_str());
    pictures_written++;
    return true;
}

// Lets go of every key.
static void release_keys() {
    for (int k = 0; k < KEY_MAX; k++) key[k] = 0;
}

// Runs menu steps with no key held.
static void run_menu(int steps) {
    release_keys();
    for (int i = 0; i < steps; i++) update_menu();
}

// Runs steps of the program's match while the listed keys are held.
static void run_match(int steps, std::vector<int> held = {}) {
    release_keys();
    for (int k : held) key[k] = 1;
    MatchEvents heard;
    heard.game_state = GameState;
    for (int i = 0; i < steps; i++) update_match(match, read_match_input(), heard);
    GameState = heard.game_state;
    release_keys();
}

// Sets up matches until one comes up in the wanted scene, as a player
// restarting would.
static void match_in_scene(int wanted, int state) {
    GameState = state;
    match.paused = false;
    MatchEvents heard;
    for (int tries = 0; tries < 1000; tries++) {
        new_match(match, state, heard);
        if (match.scene == wanted) return;
    }
    std::fprintf(stderr, "screenshots: scene %d never came up\n", wanted);
}

static const char* SCENE_NAMES[3] = {"clear", "rain", "snow"};

// Both helicopters climb, close in and open fire: bullets in flight, one
// helicopter damaged, Player 2 facing right.
static void fight(int in_scene) {
    match_in_scene(in_scene, STATE_TWO_PLAYER);
    run_match(40, {KEY_UP, KEY_W});
    run_match(30, {KEY_UP, KEY_LEFT, KEY_W, KEY_D});
    run_match(25, {KEY_LEFT, KEY_ENTER, KEY_D, KEY_LSHIFT});
    // Make sure the damage frames show even if no shot has hit yet.
    if (match.helicopters[0].health >= 40) match.helicopters[0].health = 27;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    out_dir = argv[1];
    mkdir(out_dir.c_str(), 0755);

    // Start-up as the game does it, with the game's own pieces, without
    // timer and sound, and from a fixed seed.
    match.random = random_from_seed(2026);
    if (allegro_init() != 0) return 1;
    install_sound(DIGI_NONE, MIDI_NONE, nullptr);
    open_window();
    clear_to_color(buffer, makecol(0, 0, 0));
    set_up_game();

    // The front end, after a second of drifting clouds and spinning rotors.
    GameState = STATE_MENU;
    run_menu(60);
    draw_menu();
    save_screen("menu_main");
    const struct {
        int state;
        const char* name;
    } sub_screens[] = {{STATE_OPTIONS, "menu_options"}, {STATE_CONTROLS, "menu_controls"},
                       {STATE_CREDITS, "menu_credits"}};
    for (const auto& s : sub_screens) {
        GameState = s.state;
        run_menu(40);
        draw_menu();
        save_screen(s.name);
    }

    // A match just started in each scene: half a second on the ground.
    for (int s = 0; s < 3; s++) {
        match_in_scene(s, STATE_ONE_PLAYER);
        run_match(30);
        draw_match(match);
        save_screen((std::string("match_start_") + SCENE_NAMES[s]).c_str());
    }

    // Fights in each scene.
    for (int s = 0; s < 3; s++) {
        fight(s);
        draw_match(match);
        save_screen((std::string("match_fight_") + SCENE_NAMES[s]).c_str());
    }

    // The pause, pressed in the middle of the last fight.
    run_match(1, {KEY_P});
    run_match(20);
    draw_match(match);
    save_screen("match_paused");
    run_match(1, {KEY_P});

    // Player 2 destroyed in the air: falling with its rotor slowing, then the wreck.
    match_in_scene(0, STATE_TWO_PLAYER);
    run_match(60, {KEY_UP, KEY_W, KEY_D});
    match.helicopters[1].health = 0;
    run_match(12);
    draw_match(match);
    save_screen("match_falling");
    // Player 1 hovers, lifting on every other step, while the wreck comes down.
    for (int i = 0; i < 600 && !match.helicopters[1].wreck_landed; i++) run_match(1, {i % 2 ? KEY_UP : KEY_DOWN});
    run_match(150);  // the wreck's rebounds die away
    draw_match(match);
    save_screen("match_wreck");

    // Last, so that every picture before stays as it was: the Online
    // screen's code field, a code half typed.
    open_online_screen(front_end, true);
    front_end.online.typed = "KQ7M2-XH";
    run_menu(40);
    draw_menu();
    save_screen("menu_online");

    destroy_bitmap(buffer);
    unload_datafile(menu_assets.menu_data);
    unload_datafile(game_assets.graphics_data);
    unload_datafile(game_assets.sfx_data);
    std::printf("%d pictures in %s\n", pictures_written, out_dir.c_str());
    return pictures_failed ? 1 : 0;
}
END_OF_MAIN()
