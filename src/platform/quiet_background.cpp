// The game's background manager for Allegro's Unix port: one thread, asleep
// in poll() on the X connection and a wake-up pipe, with a timeout only as
// short as the sound device needs.
#include "platform/quiet_background.h"

#include <allegro.h>
#include <allegro/platform/aintunix.h>
#include <X11/Xlib.h>
#include <xalleg.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr int MOST_FUNCTIONS = 16;            // as many as Allegro's own manager keeps
constexpr long WITHOUT_SOUND_US = 50000;      // background functions still run this often without a sound device
constexpr long SHORTEST_SOUND_CALL_US = 2000;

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

void drain_wake_pipe() {
    char bytes[64];
    while (read(background.wake[0], bytes, sizeof bytes) > 0) {
    }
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

// Sleeps until the X connection has something to read, a wake-up comes, or
// the next sound call is due.
void wait_for_work(long next_call_us) {
    pollfd fds[2] = {{background.wake[0], POLLIN, 0}, {-1, POLLIN, 0}};
    // The display opens after the manager starts and closes before it stops;
    // read without the lock, the worst is one call too many.
    Display* display = _xwin.display;
    if (display) fds[1].fd = ConnectionNumber(display);
    const long wait_us = std::max(0L, next_call_us - now_us());
    const int ready = poll(fds, display ? 2 : 1, static_cast<int>((wait_us + 999) / 1000));
    if (ready > 0 && (fds[0].revents & POLLIN)) drain_wake_pipe();
    // A connection closed under us reports POLLNVAL at once: sleep out the
    // timeout rather than spin on it.
    if (ready > 0 && (fds[1].revents & POLLNVAL) && !(fds[0].revents & POLLIN)) {
        const timespec rest = {0, std::min(wait_us, 10000L) * 1000};
        nanosleep(&rest, nullptr);
    }
}

void* background_thread(void*) {
    // Signals go to the main thread, whose handlers end the game in order.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    long next_call = now_us();
    while (!background.stopping) {
        run_functions();
        const long interval = sound_interval_now();
        const long now = now_us();
        if (now >= next_call) next_call = now + (interval ? interval : WITHOUT_SOUND_US);
        wait_for_work(next_call);
    }
    return nullptr;
}

int start_manager() {
    if (pipe(background.wake) != 0) return -1;
    for (int fd : background.wake) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), fcntl(fd, F_SETFD, FD_CLOEXEC);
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
}

void after_frame_sent() {
    if (!background.running || !_xwin.display) return;
    XLOCK();
    XFlush(_xwin.display);
    const bool events_waiting = XEventsQueued(_xwin.display, QueuedAlready) > 0;
    XUNLOCK();
    if (events_waiting) wake_thread();
}
