// The quit-signal watchdog: a semaphore the handler posts, and the thread that
// waits on it and ends a shutdown that does not finish in time.
#include "platform/quit_watchdog.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

static sem_t wake_watchdog;                   // posted by the first quit signal
static volatile sig_atomic_t armed_signal = 0;  // that signal's number, 0 before
static bool watchdog_started = false;         // start_quit_watchdog has run

// The watchdog thread: waits for a quit signal, gives the clean shutdown its
// grace time, then ends the process with the shell's status for the signal.
static void* watch_for_quit(void*) {
    while (sem_wait(&wake_watchdog) == -1 && errno == EINTR) {
    }
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += QUIT_GRACE_MS / 1000;
    deadline.tv_nsec += (QUIT_GRACE_MS % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    _exit(128 + armed_signal);
}

void start_quit_watchdog() {
    if (watchdog_started) return;
    sem_init(&wake_watchdog, 0, 0);
    // The thread takes no signals: they go to the threads that handle them.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, watch_for_quit, nullptr) == 0) {
        pthread_detach(thread);
        watchdog_started = true;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void arm_quit_watchdog(int sig) {
    if (!watchdog_started || armed_signal != 0) return;
    armed_signal = sig;
    sem_post(&wake_watchdog);
}
