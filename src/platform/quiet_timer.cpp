// The game's timer thread for Allegro's Unix port: Allegro's queue of
// callbacks run by _handle_timer_tick, the thread asleep until the earliest
// is due (or a hold ends), timed by the monotonic clock.
#include "platform/quiet_timer.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <climits>

namespace {

constexpr long long NS_PER_SECOND = 1000000000LL;
constexpr long FIRST_WAIT = 0x8000;  // Allegro's own thread first sleeps this long, in timer units
// Once a thread runs the callbacks itself as they come due, the timer thread
// runs them only when they are this late: when that thread is busy.
constexpr long long BEHIND_NS = 100000000LL;

// The thread's state. Allegro starts and stops its timer driver through
// plain function pointers, so it lives at file scope: one for the process,
// as Allegro's own timer thread is.
struct Timer {
    pthread_t thread{};
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;  // held while the callbacks run and while the state changes
    pthread_cond_t wake;    // the hold or the wish to run changed
    pthread_cond_t ran;     // the due callbacks have run
    bool running = false;
    bool stopping = false;
    bool run_now = false;        // run what is due without waiting
    long long epoch = 0;         // monotonic ns when the thread started
    long long units_given = 0;   // timer units handed to Allegro since the epoch
    long next_wait = FIRST_WAIT; // timer units from the last run to the earliest due callback
    long long hold_until = 0;    // monotonic ns before which nothing runs, 0 when nothing is held
    unsigned long runs = 0;      // times the due callbacks ran
    // Until then another thread is taken to run the callbacks as they come
    // due (it asked when they are, a moment before), and this one stays behind.
    long long elsewhere_until = 0;
};

Timer timer;

long long now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * NS_PER_SECOND + t.tv_nsec;
}

// Whole timer units in `ns` nanoseconds, and the first nanosecond at which
// `units` timer units have gone by (whole seconds apart, so that neither
// product outgrows 64 bits however long the game runs).
long long units_in(long long ns) {
    return ns / NS_PER_SECOND * TIMERS_PER_SECOND + ns % NS_PER_SECOND * TIMERS_PER_SECOND / NS_PER_SECOND;
}
long long ns_of(long long units) {
    return units / TIMERS_PER_SECOND * NS_PER_SECOND +
           (units % TIMERS_PER_SECOND * NS_PER_SECOND + TIMERS_PER_SECOND - 1) / TIMERS_PER_SECOND;
}

// Monotonic ns at which the timer units since the epoch reach `units`.
long long time_of_units(long long units) { return timer.epoch + ns_of(units); }

// Monotonic ns at which the earliest callback comes due.
long long earliest_due() { return time_of_units(timer.units_given + timer.next_wait); }

void wait_until(pthread_cond_t* cond, long long ns) {
    const timespec at = {static_cast<time_t>(ns / NS_PER_SECOND), static_cast<long>(ns % NS_PER_SECOND)};
    pthread_cond_timedwait(cond, &timer.lock, &at);
}

// Hands Allegro the time gone by since the last run, in whole timer units
// counted from the epoch (so that no fraction is ever lost), in pieces an
// int holds; Allegro runs each callback as often as it came due.
void run_due_callbacks() {
    const long long units = units_in(now_ns() - timer.epoch);
    long long interval = units - timer.units_given;
    timer.units_given = units;
    do {
        const int piece = static_cast<int>(interval < INT_MAX / 2 ? interval : INT_MAX / 2);
        timer.next_wait = _handle_timer_tick(piece);
        interval -= piece;
    } while (interval > 0);
    timer.hold_until = 0;
    timer.run_now = false;
    timer.runs++;
    pthread_cond_broadcast(&timer.ran);
}

void* timer_thread(void*) {
    // Signals go to the main thread, as with Allegro's own timer thread.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pthread_mutex_lock(&timer.lock);
    while (!timer.stopping) {
        const long long now = now_ns();
        long long due = earliest_due();
        if (timer.hold_until > due)
            due = timer.hold_until;
        else if (!timer.hold_until && timer.elsewhere_until > now)
            due += BEHIND_NS;
        if (!timer.run_now && now < due) {
            wait_until(&timer.wake, due);
            continue;  // woken early, or the hold changed: look again
        }
        run_due_callbacks();
    }
    pthread_mutex_unlock(&timer.lock);
    return nullptr;
}

int start_timer() {
    pthread_condattr_t monotonic;
    pthread_condattr_init(&monotonic);
    pthread_condattr_setclock(&monotonic, CLOCK_MONOTONIC);
    pthread_cond_init(&timer.wake, &monotonic);
    pthread_cond_init(&timer.ran, &monotonic);
    pthread_condattr_destroy(&monotonic);
    timer.stopping = false;
    timer.run_now = false;
    timer.epoch = now_ns();
    timer.units_given = 0;
    timer.next_wait = FIRST_WAIT;
    timer.hold_until = 0;
    timer.elsewhere_until = 0;
    if (pthread_create(&timer.thread, nullptr, timer_thread, nullptr) != 0) return -1;
    timer.running = true;
    return 0;
}

void stop_timer() {
    if (!timer.running) return;
    pthread_mutex_lock(&timer.lock);
    timer.stopping = true;
    pthread_cond_broadcast(&timer.wake);
    pthread_mutex_unlock(&timer.lock);
    if (pthread_equal(pthread_self(), timer.thread))
        pthread_detach(timer.thread);  // Allegro shutting down from a callback
    else
        pthread_join(timer.thread, nullptr);
    pthread_mutex_lock(&timer.lock);
    timer.running = false;
    pthread_cond_broadcast(&timer.ran);
    pthread_mutex_unlock(&timer.lock);
    pthread_cond_destroy(&timer.wake);
    pthread_cond_destroy(&timer.ran);
}

// rest(), without Allegro's fallback of a 1 ms callback in the queue (which
// a hold would keep waiting): a plain sleep, or the callback called until
// the time is up.
void rest_a_while(unsigned int ms, void (*callback)(void)) {
    const long long end = now_ns() + static_cast<long long>(ms) * 1000000LL;
    if (callback) {
        do callback();
        while (now_ns() < end);
        return;
    }
    const timespec at = {static_cast<time_t>(end / NS_PER_SECOND), static_cast<long>(end % NS_PER_SECOND)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

}  // namespace

void quiet_allegro_timer() {
    timerdrv_unix_pthreads.init = start_timer;
    timerdrv_unix_pthreads.exit = stop_timer;
    timerdrv_unix_pthreads.rest = rest_a_while;
}

bool hold_timer_callbacks(void (*proc)(), int calls, std::chrono::steady_clock::time_point& until) {
    pthread_mutex_lock(&timer.lock);
    bool held = false;
    for (int i = 0; i < MAX_TIMERS && timer.running && timer_driver == &timerdrv_unix_pthreads && calls > 0; i++) {
        const TIMER_QUEUE& slot = _timer_queue[i];
        if (slot.proc != proc || slot.speed <= 0) continue;
        // At the last run the slot's counter was the units left to its next call.
        timer.hold_until =
            time_of_units(timer.units_given + slot.counter + static_cast<long long>(calls - 1) * slot.speed);
        until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(timer.hold_until));
        pthread_cond_signal(&timer.wake);
        held = true;
        break;
    }
    pthread_mutex_unlock(&timer.lock);
    return held;
}

void run_due_timer_callbacks() {
    pthread_mutex_lock(&timer.lock);
    const unsigned long before = timer.runs;
    // A hold that has run its course ran its calls: nothing is held any more.
    if (timer.running && timer.hold_until) {
        timer.run_now = true;
        pthread_cond_signal(&timer.wake);
    }
    while (timer.running && timer.run_now && timer.runs == before) pthread_cond_wait(&timer.ran, &timer.lock);
    pthread_mutex_unlock(&timer.lock);
}

bool next_timer_callback_due(std::chrono::steady_clock::time_point& due) {
    pthread_mutex_lock(&timer.lock);
    const bool ours = timer.running && timer_driver == &timerdrv_unix_pthreads && !timer.hold_until;
    if (ours) {
        timer.elsewhere_until = now_ns() + BEHIND_NS;
        due = std::chrono::steady_clock::time_point(
            std::chrono::nanoseconds(earliest_due()));
    }
    pthread_mutex_unlock(&timer.lock);
    return ours;
}

void run_timer_callbacks_here() {
    pthread_mutex_lock(&timer.lock);
    if (timer.running && !timer.hold_until && now_ns() >= earliest_due())
        run_due_callbacks();
    pthread_mutex_unlock(&timer.lock);
}
