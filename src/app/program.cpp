// The program as one run: the match and the loop's record it keeps, the
// entry points on them, the session's recording, and run_game, which takes
// the options through start-up, the main loop and shutdown to the exit
// status.
#include "app/program.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "data/assets.h"
#include "menu/menu.h"
#include "online/online.h"

Match match;  // kept while the menu shows

// What the main loop carries from pass to pass: the one record of the run,
// file-wide so the entry points below, which take no argument, can hand it on.
static Loop the_loop;

void start_up() { start_up(DisplaySettings(), match, the_loop.heard); }
void set_up_game() { set_up_game(match, the_loop.heard); }
void logic_step() { logic_step(the_loop, match); }
int run_logic_steps() { return run_logic_steps(the_loop, match); }
void draw_frame() { draw_frame(the_loop, match); }
void main_loop_pass() { main_loop_pass(the_loop, match); }
void main_loop() { main_loop(the_loop, match); }
int silent_paused_steps(int most) { return silent_paused_steps(the_loop, match, most); }
bool can_wait_quietly() { return can_wait_quietly(the_loop, match); }
void wait_quietly() { wait_quietly(the_loop, match); }

bool record_session(const std::string& path, std::string& error) {
    return open_recorder(the_loop.recorder, path, error);
}

bool end_recording(std::string& error) {
    record_match_end(the_loop.recorder, match);  // the game quit during a match
    return close_recorder(the_loop.recorder, error);
}

void show_recording(std::vector<RecordedMatch> matches) { start_playback(the_loop.playback, std::move(matches)); }

// The whole run; the library shuts itself down through its exit handler.
// Left through a signal, the status is the shell's 128 + the signal's number.
// Memory that runs out anywhere on the way ends the game with a message.
int run_game(const Options& options) {
    if (options.verify) return verify_recording(options.replay);
    std::vector<RecordedMatch> recorded;
    std::string error, cut_note;
    if (!options.replay.empty() && !read_recording(options.replay, recorded, error, &cut_note)) {
        std::fprintf(stderr, "rotorduel: cannot replay %s\n", error.c_str());
        return EXIT_FAILURE;
    }
    if (!cut_note.empty()) std::fprintf(stderr, "rotorduel: %s; it is shown up to there\n", cut_note.c_str());
    if (!options.record.empty() && !record_session(options.record, error)) {
        std::fprintf(stderr, "rotorduel: cannot record to %s\n", error.c_str());
        return EXIT_FAILURE;
    }
    const DisplaySettings display = choose_display(options);
    bool recording_written = true;
    try {
        start_up(display, match, the_loop.heard);
        the_loop.coordinator = choose_coordinator(options, display);
        if (!options.replay.empty()) show_recording(std::move(recorded));
        if (options.online) open_online_screen(front_end, true);
        if (options.host || !options.join.empty()) {
            OnlineStart start;
            start.host = options.host;
            start.join = options.join;
            start.port = options.port;
            start.coordinator = the_loop.coordinator;
            begin_online(start, &the_loop.recorder);
        }
        main_loop(the_loop, match);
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
