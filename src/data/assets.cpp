// The game's datafiles: where they are, their check and load, the failure
// exit, and the match's pictures and sounds from "Graphics.dat" and "Sfx.dat".
#include "data/assets.h"

#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "data/datafile_check.h"
#include "data/datafile_load.h"
#include "platform/drawn_areas.h"
#include "platform/fast_draw.h"
#include "platform/sound.h"
#include "state.h"

GameAssets game_assets;

// Keeps a datafile bitmap with its size; the bitmap stays the datafile's.
void make_sprite(Sprite& sprite, BITMAP* bmp) {
    sprite.bmp = bmp;
    sprite.w = bmp->w;
    sprite.h = bmp->h;
    sprite.opaque = has_no_mask_pixel(bmp);
}

// The picture of one object of "Graphics.dat".
static BITMAP* graphic(int index) { return static_cast<BITMAP*>(game_assets.graphics_data[index].dat); }

// Loads the sounds, then the pictures (converted to the screen's depth as they
// load), then fills the Sprites in object order 0-5, 12-14, 6, 16, 20, 7, 17,
// 21, 8-11, 15, 19. The tail rotor, main rotor and overlay are drawn straight
// from the datafile.
void load_game_data() {
    GameAssets& a = game_assets;
    a.sfx_data = load_checked_datafile(SOUND_FILE);
    use_samples(a.sfx_data, SFX_COUNT);
    a.graphics_data = load_checked_datafile(GRAPHICS_FILE);

    // Each Sprite and the object of "Graphics.dat" it shows.
    const struct {
        Sprite& sprite;
        int object;
    } fills[] = {
        {a.ammo_bar_1_sprite, GFX_AMMO_BAR_1}, {a.ammo_bar_2_sprite, GFX_AMMO_BAR_2},
        {a.ammo_frame_sprite, GFX_AMMO_FRAME}, {a.heli_1_sprite, GFX_HELI_1},
        {a.heli_2_sprite, GFX_HELI_2}, {a.bullet_sprite, GFX_BULLET},
        {a.health_bar_1_sprite, GFX_HEALTH_BAR_1}, {a.health_bar_2_sprite, GFX_HEALTH_BAR_2},
        {a.health_frame_sprite, GFX_HEALTH_FRAME}, {a.ground_sprites[0], GFX_GROUND_0},
        {a.ground_sprites[1], GFX_GROUND_1}, {a.ground_sprites[2], GFX_GROUND_2},
        {a.backdrop_sprites[0], GFX_BACKDROP_0}, {a.backdrop_sprites[1], GFX_BACKDROP_1},
        {a.backdrop_sprites[2], GFX_BACKDROP_2}, {a.cloud_sprites[0], GFX_CLOUD_0},
        {a.cloud_sprites[1], GFX_CLOUD_1}, {a.cloud_sprites[2], GFX_CLOUD_2},
        {a.cloud_sprites[3], GFX_CLOUD_3}, {a.precipitation_sprites[0], GFX_RAINDROP},
        {a.precipitation_sprites[1], GFX_SNOWFLAKE},
    };
    for (const auto& fill : fills) make_sprite(fill.sprite, graphic(fill.object));
}

// Unloads "Graphics.dat", then "Sfx.dat", once the sound no longer plays from it.
void unload_game_data() {
    unload_checked_datafile(game_assets.graphics_data);
    game_assets.graphics_data = nullptr;
    use_samples(nullptr, 0);
    unload_checked_datafile(game_assets.sfx_data);
    game_assets.sfx_data = nullptr;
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
    if (!system_driver || system_driver->id == SYSTEM_NONE) {
        // No display for a message box: the terminal's error stream (the
        // bare driver's allegro_message would print on standard output).
        std::fprintf(stderr, "%s: %s\n%s\n", GAME_NAME, what, detail.c_str());
        std::fflush(stderr);
    } else {
        allegro_message("%s: %s\n%s\n", GAME_NAME, what, detail.c_str());
    }
    std::exit(EXIT_FAILURE);
}

// The checker's verdict in words; when an object is unsuitable, followed by
// what that object is for and, where the game limits its size, why.
static std::string explain_fault(const DatafileCatalogue& catalogue, const DatafileVerdict& verdict) {
    std::string text = verdict.message();
    if (verdict.kind != FaultKind::unusable || verdict.object < 0 || verdict.object >= catalogue.count) return text;
    const CatalogueEntry& entry = catalogue.objects[verdict.object];
    text += "\nObject " + std::to_string(verdict.object) + " of " + catalogue.file + " is " + entry.role + ".";
    if (*entry.why) text += std::string("\n") + entry.why;
    return text;
}

// A checked file: the verdict, and until the file is loaded, the bytes that
// were checked, which are the bytes that are loaded.
struct CheckedFile {
    DatafileVerdict verdict;
    std::unique_ptr<DatafileBytes> bytes;
};

// The files checked so far: each file is read and checked once. It stays at
// file scope because start-up checks all three files before the window opens
// and the menu's and the match's loads, called later from elsewhere, take
// their checked bytes from here.
static std::map<std::string, CheckedFile> checked_files;

// Reads and checks one data file; a fault ends the game with the checker's words.
static void read_and_check(const DatafileCatalogue& catalogue, CheckedFile& checked) {
    checked.verdict = inspect_datafile(data_file_path(catalogue.file), rules_for(catalogue), &checked.bytes);
    if (!checked.verdict.good()) fail("a data file is missing or damaged", explain_fault(catalogue, checked.verdict));
}

// Checks one data file, once; a fault ends the game with the checker's words.
static CheckedFile& check_one_file(const DatafileCatalogue& catalogue) {
    auto known = checked_files.find(catalogue.file);
    if (known != checked_files.end()) return known->second;
    CheckedFile& checked = checked_files[catalogue.file];
    read_and_check(catalogue, checked);
    return checked;
}

// Fresh memory costs a page fault for every 4 KB the first time it is
// written, and on a virtual machine a fault can cost tens of microseconds:
// the 20 MB that reading and loading the datafiles take would then cost more
// than all the rest of start-up. So that memory is made ready in one go: the
// C library is told to serve blocks of up to 32 MB from its heap and to keep
// what is freed there, and one block of the size needed is advised for huge
// pages (one fault for 2 MB where the kernel has them), written once and
// freed again for the files and pictures to reuse. Only speed depends on it.
static void prepare_memory(std::size_t bytes) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const uintptr_t huge_page = 2u << 20;
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    if (!block) return;
    uintptr_t first = (reinterpret_cast<uintptr_t>(block) + huge_page - 1) & ~(huge_page - 1);
    uintptr_t last = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(huge_page - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    for (std::size_t at = 0; at < bytes; at += 4096) block[at] = 0;
    std::free(block);
}

// Checks the three data files before anything is opened on screen. The
// memory made ready first is about what the files and their objects take.
void check_data_files() {
    std::size_t on_disk = 0;
    for (const DatafileCatalogue* catalogue : {&MENU_FILE, &GRAPHICS_FILE, &SOUND_FILE}) {
        std::error_code ec;
        uintmax_t size = std::filesystem::file_size(data_file_path(catalogue->file), ec);
        if (!ec) on_disk += static_cast<std::size_t>(std::min<uintmax_t>(size, MAX_DATAFILE_BYTES));
    }
    prepare_memory(on_disk * 5 / 2);
    check_one_file(MENU_FILE);
    check_one_file(GRAPHICS_FILE);
    check_one_file(SOUND_FILE);
}

// Memory kept free beside what a datafile's objects need while it loads.
static const std::size_t LOAD_SLACK_BYTES = 4u << 20;

// Checks (unless start-up already did) and loads one data file from the
// bytes that were checked; a file loaded before is read and checked again.
// Never returns null. Allegro's readers misbehave when an allocation fails
// halfway, so the memory the load will need is made sure of first.
DATAFILE* load_checked_datafile(const DatafileCatalogue& catalogue) {
    CheckedFile& checked = check_one_file(catalogue);
    if (!checked.bytes) read_and_check(catalogue, checked);  // loaded before: read and checked afresh
    std::string path = data_file_path(catalogue.file);
    void* room = std::malloc(checked.verdict.load_bytes + LOAD_SLACK_BYTES);
    if (!room)
        fail("out of memory", "There is not enough memory to load the datafile \"" + path + "\" (about " +
                                  std::to_string((checked.verdict.load_bytes >> 20) + 1) + " MB).");
    std::free(room);
    DATAFILE* data = load_datafile_from_bytes(checked.bytes->data, checked.bytes->size);
    checked.bytes.reset();
    if (!data) fail("a data file could not be loaded", "The datafile \"" + path + "\" could not be loaded (out of memory?).");
    for (const DATAFILE* object = data; object->type != DAT_END; object++)
        if (object->type == DAT_BITMAP) picture_never_changes(static_cast<const BITMAP*>(object->dat));
    return data;
}

void unload_checked_datafile(DATAFILE* data) {
    if (!data) return;
    for (const DATAFILE* object = data; object->type != DAT_END; object++)
        if (object->type == DAT_BITMAP) picture_may_change(static_cast<const BITMAP*>(object->dat));
    unload_datafile(data);
}
