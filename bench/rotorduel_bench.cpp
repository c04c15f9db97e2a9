// Benchmarks of the game's per-frame and per-step work. Every figure is also
// printed as a ratio to BM_FullScreenCopy, one 800x600 32-bit memory blit,
// so the table means the same on a fast machine and a slow one.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/assets.h"
#include "data/datafile_check.h"
#include "data/datafile_load.h"
#include "dogfight/match.h"
#include "app/program.h"
#include "dogfight/match_input.h"
#include "menu/menu.h"
#include "platform/picture.h"
#include "platform/sound.h"

namespace {

// Loads the three datafiles into memory bitmaps and fills every Sprite with
// the game's own loaders, as its start-up does, but without a window.
void load_everything() {
    load_menu_data();
    load_game_data();
}

MatchEvents heard;  // what the match asks to be heard, emptied before each step

// Sets up the program's match in the given scene: new_match draws the scene at
// random, so reseed until it comes up.
void match_in_scene(int wanted, int state) {
    GameState = state;
    for (unsigned seed = 1;; seed++) {
        match.random = random_from_seed(seed);
        heard.sounds.clear();
        heard.game_state = state;
        new_match(match, state, heard);
        if (match.scene == wanted) return;
    }
}

// A fight under way: both helicopters in the air, one damaged and one facing
// right, ten bullets of each in flight.
void stage_fight() {
    Helicopter& a = match.helicopters[0];
    Helicopter& b = match.helicopters[1];
    a.x = 500; a.y = 200; a.facing = 0; a.health = 25;
    b.x = 200; b.y = 260; b.facing = 1; b.health = 45;
    for (int i = 0; i < 10; i++) {
        for (Helicopter* h : {&a, &b}) {
            Bullet& bullet = h->bullets[i];
            bullet.active = true;
            bullet.x = 100 + 55 * i;
            bullet.y = h->y + 20 + i;
        }
    }
}

void BM_FullScreenCopy(benchmark::State& state) {
    BITMAP* from = create_bitmap(800, 600);
    BITMAP* to = create_bitmap(800, 600);
    clear_to_color(from, makecol(40, 90, 160));
    for (auto _ : state) {
        blit(from, to, 0, 0, 0, 0, 800, 600);
        benchmark::ClobberMemory();
    }
    destroy_bitmap(from);
    destroy_bitmap(to);
}
BENCHMARK(BM_FullScreenCopy);

// The 800x600 backdrop drawn as a masked sprite, as every match picture
// began before pictures without a transparent pixel were copied instead: the
// cost that copy saves (compare BM_FullScreenCopy).
void BM_DrawBackdrop(benchmark::State& state) {
    BITMAP* backdrop = game_assets.backdrop_sprites[state.range(0)].bmp;
    for (auto _ : state) {
        draw_sprite(buffer, backdrop, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetLabel(state.range(0) == 0 ? "clear" : state.range(0) == 1 ? "rain" : "snow");
}
BENCHMARK(BM_DrawBackdrop)->DenseRange(0, 2);

// Frames of a fight as they follow each other: two seconds of its steps,
// over and over, the helicopters climbing and turning, firing, the clouds
// drifting. Each goes into the picture that holds the frame before it, as
// into the window's when the X server reads every frame in time.
void BM_DrawMatch(benchmark::State& state) {
    match_in_scene(static_cast<int>(state.range(0)), STATE_TWO_PLAYER);
    stage_fight();
    std::vector<Match> steps;
    for (int step = 0; step < 120; step++) {
        MatchInput input{};
        input.players[0].up = step < 60;
        input.players[0].left = step >= 30;
        input.players[1].right = true;
        input.players[1].fire = step % 7 < 3;
        heard.sounds.clear();
        update_match(match, input, heard);
        steps.push_back(match);
    }
    size_t frame = 0;
    for (auto _ : state) draw_match(steps[frame++ % steps.size()]);
    state.SetLabel(state.range(0) == 0 ? "clear" : state.range(0) == 1 ? "rain" : "snow");
}
BENCHMARK(BM_DrawMatch)->DenseRange(0, 2);

// Frames of each front-end screen as they follow each other, the clouds
// drifting (and on Controls and Credits the rotors and the picture turning).
void BM_DrawMenu(benchmark::State& state) {
    static const int screens[] = {STATE_MENU, STATE_OPTIONS, STATE_CONTROLS, STATE_CREDITS};
    static const char* names[] = {"menu", "options", "controls", "credits"};
    Random random = random_from_seed(1);
    reset_menu(random);
    GameState = screens[state.range(0)];
    for (auto _ : state) {
        update_menu();
        draw_menu();
    }
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_DrawMenu)->DenseRange(0, 3);

void BM_UpdateMatch(benchmark::State& state) {
    match_in_scene(static_cast<int>(state.range(0)), STATE_ONE_PLAYER);
    key[KEY_UP] = 1;
    key[KEY_SPACE] = 1;
    // A step as the frame runs one: the keys read, the step, its sounds played.
    for (auto _ : state) {
        heard.sounds.clear();
        update_match(match, read_match_input(), heard);
        play_sounds(heard.sounds);
    }
    key[KEY_UP] = 0;
    key[KEY_SPACE] = 0;
    state.SetLabel(state.range(0) == 0 ? "clear" : state.range(0) == 1 ? "rain" : "snow");
}
BENCHMARK(BM_UpdateMatch)->DenseRange(0, 2);

// The match as one value: its checksum, a copy of it, and going back eight
// steps (the most a rollback re-runs) to run them again, as a frame of an
// online match may have to.
void BM_MatchChecksum(benchmark::State& state) {
    match_in_scene(1, STATE_TWO_PLAYER);
    stage_fight();
    for (auto _ : state) benchmark::DoNotOptimize(match_checksum(match));
}
BENCHMARK(BM_MatchChecksum);

void BM_CopyMatch(benchmark::State& state) {
    match_in_scene(1, STATE_TWO_PLAYER);
    Match copy;
    for (auto _ : state) {
        copy = match;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyMatch);

void BM_RollbackEightSteps(benchmark::State& state) {
    match_in_scene(1, STATE_TWO_PLAYER);
    stage_fight();
    const Match saved = match;
    MatchInput input{};
    input.players[0] = {true, false, true, false, true};
    input.players[1] = {true, false, false, true, true};
    for (auto _ : state) {
        match = saved;
        for (int n = 0; n < 8; n++) {
            heard.sounds.clear();
            update_match(match, input, heard);
        }
        benchmark::DoNotOptimize(match_checksum(match));
    }
}
BENCHMARK(BM_RollbackEightSteps);

void BM_NewMatch(benchmark::State& state) {
    GameState = STATE_TWO_PLAYER;
    heard.game_state = STATE_TWO_PLAYER;
    // The setup and the stopping of the last match's sounds it asks for.
    for (auto _ : state) {
        heard.sounds.clear();
        new_match(match, STATE_TWO_PLAYER, heard);
        play_sounds(heard.sounds);
    }
}
BENCHMARK(BM_NewMatch);

// The game's way with its three datafiles: each read and checked once, then
// built from the checked bytes.
void BM_LoadDatafiles(benchmark::State& state) {
    for (auto _ : state) {
        for (const DatafileCatalogue* catalogue : {&MENU_FILE, &GRAPHICS_FILE, &SOUND_FILE}) {
            std::unique_ptr<DatafileBytes> bytes;
            inspect_datafile(data_file_path(catalogue->file), rules_for(*catalogue), &bytes);
            unload_datafile(load_datafile_from_bytes(bytes->data, bytes->size));
        }
    }
}
BENCHMARK(BM_LoadDatafiles)->Unit(benchmark::kMillisecond);

// The same three files through Allegro's load_datafile alone, unchecked.
void BM_LoadDatafilesWithAllegro(benchmark::State& state) {
    for (auto _ : state) {
        for (const DatafileCatalogue* catalogue : {&MENU_FILE, &GRAPHICS_FILE, &SOUND_FILE})
            unload_datafile(load_datafile(data_file_path(catalogue->file).c_str()));
    }
}
BENCHMARK(BM_LoadDatafilesWithAllegro)->Unit(benchmark::kMillisecond);

// The last copy to the window when the game makes it itself: the menu's
// frame scaled and converted by pixman into the window's image (the X
// server's own copy of that image to the screen is not counted).
struct PresentCase {
    int area_w, area_h;
    PixelFormat format;
    const char* label;
};
const PresentCase present_cases[] = {
    {800, 600, PixelFormat::XRGB8888, "1x, 24-bit display (the windowed present)"},
    {800, 600, PixelFormat::RGB565, "1x, 16-bit display"},
    {800, 600, PixelFormat::XRGB2101010, "1x, 30-bit display"},
    {1600, 1200, PixelFormat::XRGB8888, "2x nearest (1600x1200)"},
    {1920, 1080, PixelFormat::XRGB8888, "1440x1080 smoothed (1920x1080 fullscreen)"},
    {3840, 2160, PixelFormat::XRGB8888, "3x nearest (4K fullscreen)"},
};

void BM_PresentScaled(benchmark::State& state) {
    const PresentCase& c = present_cases[state.range(0)];
    Random random = random_from_seed(1);
    reset_menu(random);
    GameState = STATE_MENU;
    draw_menu();  // to the memory screen, which then holds the menu's frame
    BITMAP* frame = create_bitmap(800, 600);
    blit(screen, frame, 0, 0, 0, 0, 800, 600);
    const PictureLayout layout = layout_in_area(c.area_w, c.area_h);
    const int stride = (layout.w * pixel_format_bytes(c.format) + 3) / 4 * 4;
    std::vector<uint8_t> image(static_cast<size_t>(stride) * layout.h);
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(frame->line[0]);
    const int frame_stride = static_cast<int>(frame->line[1] - frame->line[0]);
    for (auto _ : state) {
        compose_picture(pixels, frame_stride, layout, c.format, image.data(), stride);
        benchmark::ClobberMemory();
    }
    state.SetLabel(c.label);
    destroy_bitmap(frame);
}
BENCHMARK(BM_PresentScaled)->DenseRange(0, 5);

// A plain copy of a picture as large as the scaled one, for scale.
void BM_CopyAsLarge(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    BITMAP* from = create_bitmap(w, h);
    BITMAP* to = create_bitmap(w, h);
    clear_to_color(from, makecol(40, 90, 160));
    for (auto _ : state) {
        blit(from, to, 0, 0, 0, 0, w, h);
        benchmark::ClobberMemory();
    }
    destroy_bitmap(from);
    destroy_bitmap(to);
}
BENCHMARK(BM_CopyAsLarge)->Args({1600, 1200})->Args({1440, 1080})->Args({2400, 1800});

// Prints the usual console table, then every figure as a ratio to the
// full-screen copy of the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With --benchmark_repetitions the median stands for the figure;
            // otherwise the single run does.
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
            double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            std::string name = run.run_name.str();
            if (!run.report_label.empty()) name += " (" + run.report_label + ")";
            if (!times_.count(name)) order_.push_back(name);
            times_[name] = ns;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto copy = times_.find("BM_FullScreenCopy");
        if (copy == times_.end() || copy->second <= 0) return;
        std::printf("\n%-40s %14s %10s\n", "Benchmark", "time (us)", "ratio");
        for (const std::string& name : order_)
            std::printf("%-40s %14.2f %10.3f\n", name.c_str(), times_[name] / 1000.0, times_[name] / copy->second);
    }

private:
    std::vector<std::string> order_;
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    // Drawing benchmarks measure composition, not the X server: the screen is
    // a memory bitmap, and a driver record that does nothing gives SCREEN_W
    // and SCREEN_H their 800 x 600.
    static GFX_DRIVER memory_screen_driver{};
    memory_screen_driver.w = 800;
    memory_screen_driver.h = 600;
    gfx_driver = &memory_screen_driver;
    screen = create_bitmap(800, 600);
    buffer = create_bitmap(800, 600);
    load_everything();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
