// The main loop: the tick counter and the callbacks and signal handler that
// wake or end it, one logic step of whatever screen shows (a match played,
// a recording shown, an online match, the front end), one frame, the passes
// and the wait between them.
#include "app/loop.h"

#include <allegro.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "dogfight/match_input.h"
#include "menu/menu.h"
#include "online/invite.h"
#include "online/online.h"
#include "platform/pads.h"
#include "platform/present.h"
#include "platform/quiet_background.h"
#include "platform/quiet_timer.h"
#include "platform/quit_watchdog.h"
#include "state.h"

// Global, as loop.h says: the first three for the callbacks and the signal
// handler that write them, all four for the tests, which set them.
std::atomic<int> tick_count{0};            // +1 by the timer (its thread, or the loop's wait), -1 by run_logic_steps
std::atomic<bool> close_requested{false};  // set on the input thread
volatile sig_atomic_t quit_signal = 0;     // SIGINT, SIGTERM or SIGHUP received, 0 before
bool frame_on_screen = false;              // set by the first pass that draws

// The window lost the keyboard focus since the last pass. Global because
// Allegro's display-switch callback, on the input thread, takes no argument.
static std::atomic<bool> focus_lost{false};

// What the wait between passes sleeps on. Global because the timer's and the
// close button's callbacks, which take no argument, wake it.
static struct {
    std::mutex mutex;                 // held while a tick is counted, so a wait cannot miss it
    std::condition_variable arrived;  // a tick was counted, or the close button pressed
} tick_wait;

// Timer callback: one more logic step is due.
void timer_tick() {
    {
        std::lock_guard<std::mutex> lock(tick_wait.mutex);
        tick_count.fetch_add(1);
    }
    tick_wait.arrived.notify_one();
}

// Close-button callback: the loop quits at its next pass, as the menu's Exit item does.
void close_button_pressed() {
    {
        std::lock_guard<std::mutex> lock(tick_wait.mutex);
        close_requested.store(true);
    }
    tick_wait.arrived.notify_one();
}

// Display-switch callback: another window took the keyboard.
void window_lost_focus() { focus_lost.store(true); }

// Signal handler: notes the signal, for the main loop to leave as Exit does,
// and has the watchdog end the game should that shutdown not finish in time.
static void note_quit_signal(int sig) {
    if (!quit_signal) quit_signal = sig;
    arm_quit_watchdog(sig);
    wake_window_input_wait();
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

static bool in_match(int state) { return state == STATE_ONE_PLAYER || state == STATE_TWO_PLAYER; }

// One step of the match being played, from what the keyboard and the pads
// hold: set up first when it was just started, recorded when the session is,
// heard, and followed to the screen it leaves for.
static void play_match_step(Loop& loop, Match& match) {
    // A match paused before and after its step, neither restarted nor left,
    // looks as it did: its picture need not be drawn again.
    const bool was_paused = match.paused && !reset_pending;
    const int steps_before = match.match_steps;
    MatchEvents& heard = loop.heard;
    heard.sounds.clear();
    heard.game_state = GameState;
    if (reset_pending) {
        record_match_start(loop.recorder, match, GameState);
        new_match(match, GameState, heard);
        reset_pending = false;
    }
    MatchInput input = read_match_input();
    if (loop.pause_next_step && !match.paused) {
        // P, as the player would press it. While P is still held from a step
        // before, its latch is shut: this step lets it go, the next presses it.
        input.pause = match.pause_armed;
        loop.pause_next_step = !match.pause_armed;
    } else {
        loop.pause_next_step = false;
    }
    update_match(match, input, heard);
    record_step(loop.recorder, input, match);
    play_sounds(heard.sounds);
    GameState = heard.game_state;
    if (!in_match(GameState)) record_match_end(loop.recorder, match);
    // (A restart leaves match_steps at 0, never one more than before.)
    loop.picture_kept = was_paused && match.paused && in_match(GameState) && match.match_steps == steps_before + 1;
}

// The session the Online screen asked for, begun, through the run's
// coordinator: hosting, or joining by the code typed, written as the host
// shows it. A text that is no invite code leaves the screen up, saying so.
static void take_online_request(Loop& loop) {
    OnlineScreen& screen = front_end.online;
    const OnlineRequest asked = screen.request;
    screen.request = OnlineRequest();
    OnlineStart start;
    start.host = asked.host;
    start.coordinator = loop.coordinator;
    if (asked.host) {
        std::fprintf(stderr, "rotorduel: hosting a match from the Online screen\n");
    } else {
        std::string code;
        if (!read_invite_code(asked.code, code)) {
            refuse_online_code(screen);
            return;
        }
        start.join = shown_invite_code(code);
        std::fprintf(stderr, "rotorduel: joining by code %s\n", start.join.c_str());
    }
    begin_online(start, &loop.recorder);
}

// One logic step of the current state, with the pads read first (when there
// are any). A match state first sets up its match when one was just started;
// the main menu first lays itself out at start-up.
void logic_step(Loop& loop, Match& match) {
    read_pads();
    if (loop.playback.showing) {
        playback_step(loop.playback, match, loop.heard);
    } else if (GameState == STATE_ONLINE) {
        online_step();
    } else if (in_match(GameState)) {
        play_match_step(loop, match);
    } else {
        if (GameState == STATE_MENU && reset_pending) {
            reset_menu(match.random);
            reset_pending = false;
        }
        update_menu();
        if (front_end.online.request.wanted) take_online_request(loop);
    }
}

// Every pending tick becomes one logic step, with no cap, each reading
// GameState afresh so a state change takes effect at the very next tick.
// A match against the computer or on one keyboard is paused first, as P
// pauses it, when the window lost the keyboard since the last pass or more
// than a second of steps is due at once (the process was stopped, the
// machine suspended): the player gets the chance to act before they run.
// An online match and a shown recording are never paused so.
int run_logic_steps(Loop& loop, Match& match) {
    const bool away = focus_lost.exchange(false);
    const bool stalled = tick_count.load() > STEPS_PER_SECOND;
    if ((away || stalled) && in_match(GameState) && !loop.playback.showing) loop.pause_next_step = true;
    int steps = 0;
    loop.steps_run = 0;
    while (tick_count.load() > 0) {
        loop.picture_kept = false;
        logic_step(loop, match);
        tick_count.fetch_sub(1);
        loop.steps_run++;
        if (!loop.picture_kept) steps++;
    }
    return steps;
}

// One frame of whatever screen GameState shows; each routine ends the frame
// itself. A match carries the recording's notice when writing it failed.
void draw_frame(const Loop& loop, const Match& match) {
    if (in_match(GameState))
        draw_match(match, recording_notice(loop.recorder));
    else if (GameState == STATE_ONLINE)
        draw_online();
    else
        draw_menu();
}

// F11, or Alt+Enter, switches between fullscreen and a window. Enter pressed
// with Alt belongs to the shortcut: neither the menu nor Player 1's gun sees
// it until Alt is let go.
static void display_keys(DisplayKeys& keys) {
    const bool alt = key[KEY_ALT] || key[KEY_ALTGR];
    if (alt && key[KEY_ENTER]) keys.enter_taken = true;
    if (!alt) keys.enter_taken = false;
    if (keys.enter_taken) key[KEY_ENTER] = 0;
    const bool down = key[KEY_F11] || keys.enter_taken;
    if (down && !keys.key_down) toggle_fullscreen();
    keys.key_down = down;
}

// One pass: the logic steps due, the close button, and a frame when there is
// something new to show. Only a logic step changes what a frame
// shows, so after a pass without one the screen already holds that picture;
// the game's first frame and the leaving screen's last are drawn regardless,
// and so is one after the window's picture changed size. (An uncovered window
// is repainted from the last picture: by the X driver from its copy of the
// screen, or by the game when it makes the copy itself.)
void main_loop_pass(Loop& loop, Match& match) {
    display_keys(loop.display_keys);
    const bool window_changed = handle_window_events();
    const int steps = run_logic_steps(loop, match);
    // Events that came during a quiet wait, once the steps due before them have run.
    loop.input_read = loop.input_waiting;
    if (loop.input_waiting) {
        read_window_input();
        give_back_window_input();
        loop.input_waiting = false;
    }
    if (close_requested.load() || quit_signal) {
        stop_match_sounds();
        GameState = STATE_QUIT;
    }
    if (steps > 0 || !frame_on_screen || window_changed || GameState == STATE_QUIT) {
        draw_frame(loop, match);
        frame_on_screen = true;
    }
}

// Sleeps until the next tick is due, the close button is pressed, or 20 ms
// have passed (a quit signal cannot wake the wait; it is seen within that).
// Nothing the game shows or reads changes between ticks, so a pass any
// sooner would find nothing to do. The wait itself counts the tick when it
// comes due, so that the timer thread need not wake for it too.
static void wait_for_tick() {
    const auto longest = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    std::chrono::steady_clock::time_point due;
    const bool counts_it = next_timer_callback_due(due);
    {
        std::unique_lock<std::mutex> lock(tick_wait.mutex);
        tick_wait.arrived.wait_until(lock, counts_it ? std::min(due, longest) : longest, [] {
            return tick_count.load() > 0 || close_requested.load() || quit_signal;
        });
    }
    if (counts_it) run_timer_callbacks_here();
}

int silent_paused_steps(Loop& loop, const Match& match, int most) {
    // The steps are tried on a copy; the loop's record of what a step asks
    // to be heard is scratch here, as every step empties it first.
    Match ahead = match;
    const MatchInput input = read_match_input();
    MatchEvents& heard = loop.heard;
    for (int n = 0; n < most; n++) {
        heard.sounds.clear();
        heard.game_state = GameState;
        const int steps_before = ahead.match_steps;
        update_match(ahead, input, heard);
        if (!heard.sounds.empty() || heard.game_state != GameState || !ahead.paused ||
            ahead.match_steps != steps_before + 1)
            return n;
    }
    return most;
}

bool can_wait_quietly(const Loop& loop, const Match& match) {
    return in_match(GameState) && !loop.playback.showing && match.paused && loop.steps_run > 0 &&
           loop.picture_kept && !loop.input_read && pad_count == 0 && !window_needs_passes() &&
           !close_requested.load() && !quit_signal;
}

void wait_quietly(Loop& loop, const Match& match) {
    // The step that may be heard comes at its own tick, after the silent
    // ones; no more than a second's ticks are held, which is not yet a
    // stall (run_logic_steps).
    const int held = std::min(silent_paused_steps(loop, match, STEPS_PER_SECOND - 1) + 1, STEPS_PER_SECOND);
    std::chrono::steady_clock::time_point due;
    if (!hold_timer_callbacks(timer_tick, held, due)) return wait_for_tick();
    take_window_input();
    loop.input_waiting = wait_for_window_input(due);
    run_due_timer_callbacks();
    if (!loop.input_waiting) give_back_window_input();
}

// Passes until the game is left, each begun as a tick comes due (or after a
// quiet wait); the quit state gets its one last frame.
void main_loop(Loop& loop, Match& match) {
    while (GameState != STATE_QUIT) {
        main_loop_pass(loop, match);
        if (GameState == STATE_QUIT) break;
        if (can_wait_quietly(loop, match))
            wait_quietly(loop, match);
        else
            wait_for_tick();
    }
}
