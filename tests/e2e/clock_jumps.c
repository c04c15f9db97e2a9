/* Preloaded into a game by the online end-to-end test: the wall clock
 * (gettimeofday, time, clock_gettime's realtime clocks) jumps by 60 s back
 * and forth every half second for CLOCK_JUMPS_FOR seconds (10 unless set)
 * after the program starts; the monotonic clock is left alone. A game that
 * times its link and session by the monotonic clock plays on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

static int (*real_clock_gettime)(clockid_t, struct timespec*);
static double started = -1;

static long jump_now(void) {
    struct timespec m;
    if (!real_clock_gettime) real_clock_gettime = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
    real_clock_gettime(CLOCK_MONOTONIC, &m);
    const double t = m.tv_sec + m.tv_nsec / 1e9;
    if (started < 0) started = t;
    const char* given = getenv("CLOCK_JUMPS_FOR");
    const double lasting = given ? atof(given) : 10;
    if (t - started > lasting) return 0;
    return ((long)((t - started) / 0.5) % 2) ? 60 : -60;
}

int clock_gettime(clockid_t id, struct timespec* ts) {
    const long jump = jump_now();
    const int r = real_clock_gettime(id, ts);
    if (r == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE)) ts->tv_sec += jump;
    return r;
}

int gettimeofday(struct timeval* tv, void* tz) {
    (void)tz;
    struct timespec ts;
    const int r = clock_gettime(CLOCK_REALTIME, &ts);
    if (tv) {
        tv->tv_sec = ts.tv_sec;
        tv->tv_usec = ts.tv_nsec / 1000;
    }
    return r;
}

time_t time(time_t* out) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    if (out) *out = ts.tv_sec;
    return ts.tv_sec;
}
