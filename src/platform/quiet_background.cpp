// The game's background manager for Allegro's Unix port: one thread, asleep
// on a wake-up pipe with a timeout only as short as the sound device needs,
// and Allegro's X input handler made to read what the server sent without
// a round trip to it when there is nothing; and the window's events taken
// over by the main thread while it waits for them.
#include "platform/quiet_background.h"

#include <allegro.h>
#include <allegro/platform/aintunix.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <xalleg.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace {

constexpr int MOST_FUNCTIONS = 16;            // as many as Allegro's own manager keeps
constexpr long WITHOUT_SOUND_US = 16667;      // without a sound device, the X input is still read once a frame's time
constexpr long SHORTEST_SOUND_CALL_US = 2000;
constexpr long TAKEN_WITHOUT_SOUND_US = 10000000;  // 10 s

// The manager's state. Allegro calls the manager through plain function
// pointers from any of its threads, so it lives at file scope: one for the
// process, as Allegro's own is.
struct Background {
    bg_func functions[MOST_FUNCTIONS] = {};
    int count = 0;                  // highest used slot + 1
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;  // held while the functions run or change
    pthread_cond_t enabled = PTHREAD_COND_INITIALIZER;  // the count of "interrupts disabled" fell to 0
    int disabled = 0;               // nested disable_interrupts calls
    pthread_t thread{};
    bool running = false;
    volatile bool stopping = false;
    int wake[2] = {-1, -1};         // a byte written to wake[1] wakes the thread
    std::atomic<bool> input_taken{false};  // the main thread reads the window's events
    std::atomic<int> sound_calls{1};       // sound calls at each wake-up while it does
    int input_wake[2] = {-1, -1};   // a byte written to input_wake[1] ends the main thread's wait
};

Background background;

// Wakes the thread to run the functions now.
void wake_thread() {
    if (background.wake[1] < 0) return;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    while (write(background.wake[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

void drain(int fd) {
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
}

// Both ends of a pipe non-blocking and closed on exec.
bool make_pipe(int ends[2]) {
    if (pipe(ends) != 0) return false;
    for (int i = 0; i < 2; i++)
        fcntl(ends[i], F_SETFL, fcntl(ends[i], F_GETFL) | O_NONBLOCK), fcntl(ends[i], F_SETFD, FD_CLOEXEC);
    return true;
}

long now_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000L + t.tv_nsec / 1000;
}

// How long the sound device may wait for its next call, from what the driver says of itself.
long sound_interval_now() {
    if (!digi_driver || digi_driver->id == DIGI_NONE || !digi_driver->buffer_size) return 0;
    return sound_call_interval_us(digi_driver->buffer_size(), get_mixer_frequency());
}

void run_functions() {
    pthread_mutex_lock(&background.lock);
    while (background.disabled > 0) pthread_cond_wait(&background.enabled, &background.lock);
    for (int i = 0; i < background.count; i++)
        if (background.functions[i]) background.functions[i](1);
    pthread_mutex_unlock(&background.lock);
}

// Sleeps until a wake-up comes or the next call is due. (The X connection
// is not watched: the server's answers to every frame would wake the thread
// each time. Its events are read on the sound device's pace, or at once when
// a frame found some waiting.)
void wait_for_work(long next_call_us) {
    pollfd wake = {background.wake[0], POLLIN, 0};
    const long wait_us = std::max(0L, next_call_us - now_us());
    if (poll(&wake, 1, static_cast<int>((wait_us + 999) / 1000)) > 0) drain(background.wake[0]);
}

// Allegro's X input handler in its place, called by the X driver's background
// function with the display locked: Allegro's own reads the events, five at
// a time, but first waits for the server to answer a sync, every time. Here
// it runs only when something came: what arrived is read without waiting,
// the completions of the game's shared-memory puts are dropped (they only
// tell the game the server has read a frame), and Allegro takes the rest.
// Takes the completion reports off the front of the queue of events already
// read (or, with `mode` QueuedAfterReading, of those that came meanwhile too);
// true when other events wait behind them.
bool drop_completions(Display* display, int mode) {
    const int completion = XShmGetEventBase(display) + ShmCompletion;
    while (XEventsQueued(display, mode) > 0) {
        XEvent event;
        XPeekEvent(display, &event);
        if (event.type != completion) return true;
        XNextEvent(display, &event);
    }
    return false;
}

void read_waiting_events() {
    Display* display = _xwin.display;
    if (!display) return;
    for (int round = 0; round < 16 && drop_completions(display, QueuedAfterReading); round++)
        _xwin_private_handle_input();
}

// The handler Allegro's X driver calls from the background thread: nothing
// while the main thread has the events.
void read_events_unless_taken() {
    if (!background.input_taken.load()) read_waiting_events();
}

void* background_thread(void*) {
    // Signals go to the main thread, whose handlers end the game in order.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    long next_call = now_us();
    bool paced_for_taken = false;  // next_call was set at the pace for events the main thread reads
    while (!background.stopping) {
        const bool taken = background.input_taken.load();
        const int calls = taken ? background.sound_calls.load() : 1;
        for (int i = 0; i < calls; i++) run_functions();
        const long interval = sound_interval_now();
        const long now = now_us();
        if (now >= next_call || paced_for_taken != taken) {
            // With the events taken and no sound device, only giving them back wakes the thread.
            next_call = now + (interval ? interval * calls : taken ? TAKEN_WITHOUT_SOUND_US : WITHOUT_SOUND_US);
            paced_for_taken = taken;
        }
        wait_for_work(next_call);
    }
    return nullptr;
}

int start_manager() {
    if (!make_pipe(background.wake)) return -1;
    background.stopping = false;
    if (pthread_create(&background.thread, nullptr, background_thread, nullptr) != 0) {
        close(background.wake[0]);
        close(background.wake[1]);
        background.wake[0] = background.wake[1] = -1;
        return -1;
    }
    background.running = true;
    return 0;
}

void stop_manager() {
    if (!background.running) return;
    background.stopping = true;
    wake_thread();
    if (pthread_equal(pthread_self(), background.thread))
        pthread_detach(background.thread);  // Allegro shutting down from a background function
    else
        pthread_join(background.thread, nullptr);
    background.running = false;
    close(background.wake[0]);
    close(background.wake[1]);
    background.wake[0] = background.wake[1] = -1;
}

void disable_functions() {
    pthread_mutex_lock(&background.lock);
    background.disabled++;
    pthread_mutex_unlock(&background.lock);
}

void enable_functions() {
    pthread_mutex_lock(&background.lock);
    if (--background.disabled == 0) pthread_cond_broadcast(&background.enabled);
    pthread_mutex_unlock(&background.lock);
}

int functions_disabled() { return background.disabled; }

// Adds or removes a function; from a background function itself (the lock
// already held by this thread) without locking, as Allegro's manager does.
int change_functions(bg_func function, bool add) {
    const bool inside = background.running && pthread_equal(pthread_self(), background.thread);
    if (!inside) disable_functions();
    int result = -1;
    if (add) {
        for (int i = 0; i < MOST_FUNCTIONS && result != 0; i++)
            if (!background.functions[i]) {
                background.functions[i] = function;
                background.count = std::max(background.count, i + 1);
                result = 0;
            }
    } else {
        for (int i = 0; i < background.count && result != 0; i++)
            if (background.functions[i] == function) {
                background.functions[i] = nullptr;
                result = 0;
            }
        while (background.count > 0 && !background.functions[background.count - 1]) background.count--;
    }
    if (!inside) enable_functions();
    // A new function (the sound driver's) may want a shorter sleep than the one under way.
    if (add) wake_thread();
    return result;
}

int register_function(bg_func function) { return change_functions(function, true); }
int unregister_function(bg_func function) { return change_functions(function, false); }

}  // namespace

long sound_call_interval_us(int period_frames, int frequency) {
    if (period_frames <= 0 || frequency <= 0) return 0;
    const long period_us = static_cast<long>(period_frames) * 1000000L / frequency;
    return std::max(SHORTEST_SOUND_CALL_US, period_us * 3 / 4);
}

void quiet_allegro_background() {
    _bg_man_pthreads.multi_threaded = 1;
    _bg_man_pthreads.init = start_manager;
    _bg_man_pthreads.exit = stop_manager;
    _bg_man_pthreads.register_func = register_function;
    _bg_man_pthreads.unregister_func = unregister_function;
    _bg_man_pthreads.enable_interrupts = enable_functions;
    _bg_man_pthreads.disable_interrupts = disable_functions;
    _bg_man_pthreads.interrupts_disabled = functions_disabled;
    _xwin_input_handler = read_events_unless_taken;
    if (background.input_wake[0] < 0 && !make_pipe(background.input_wake)) background.input_wake[0] = -1;
}

void after_frame_sent() {
    if (!background.running || !_xwin.display) return;
    XLOCK();
    XFlush(_xwin.display);
    const bool events_waiting = drop_completions(_xwin.display, QueuedAlready);
    XUNLOCK();
    if (events_waiting) wake_thread();
}

int sound_calls_at_a_time(bool alsa, int periods) { return alsa && periods >= 5 ? 3 : 1; }

void take_window_input() {
    const bool alsa = digi_driver && digi_driver->id == DIGI_ALSA;
    background.sound_calls.store(sound_calls_at_a_time(alsa, get_config_int("sound", "alsa_numfrags", 5)));
    background.input_taken.store(true);
    if (!_xwin.display) return;
    // Once the background thread is out of its handler, it leaves the events alone.
    XLOCK();
    XUNLOCK();
}

bool wait_for_window_input(std::chrono::steady_clock::time_point until) {
    Display* display = _xwin.display;
    if (display) {
        XLOCK();
        const bool waiting = XEventsQueued(display, QueuedAfterReading) > 0;
        XUNLOCK();
        if (waiting) return true;
    }
    pollfd watched[2] = {{background.input_wake[0], POLLIN, 0}, {display ? ConnectionNumber(display) : -1, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - std::chrono::steady_clock::now());
    const long long ns = std::max(0LL, static_cast<long long>(left.count()));
    const timespec timeout = {static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    const int ready = ppoll(watched, 2, &timeout, nullptr);
    if (ready > 0 && (watched[0].revents & POLLIN)) drain(background.input_wake[0]);
    return ready > 0 && (watched[1].revents & POLLIN);
}

void read_window_input() {
    if (!_xwin.display) return;
    XLOCK();
    read_waiting_events();
    XUNLOCK();
}

void give_back_window_input() {
    background.input_taken.store(false);
    wake_thread();
}

void wake_window_input_wait() {
    if (background.input_wake[1] < 0) return;
    const char byte = 1;
    const ssize_t written = write(background.input_wake[1], &byte, 1);  // a full pipe already holds a wake-up
    (void)written;
}
