/*
 * Patches Allegro's live system driver so install_timer can run there, then restores it from a
 * saved copy. Each start needs its stop before the next start, or the saved copy would be the
 * patched driver.
 */
#include "game_timer.h"

#include <allegro/platform/aintunix.h>

#include "platform/quiet_timer.h"

namespace {

_DRIVER_INFO pthreads_timer[] = {{TIMERDRV_UNIX_PTHREADS, &timerdrv_unix_pthreads, TRUE}, {0, nullptr, 0}};
_DRIVER_INFO* timer_drivers() { return pthreads_timer; }

SYSTEM_DRIVER bare;  // the bare system driver as it was before start_game_timer

}  // namespace

bool start_game_timer() {
    bare = *system_driver;
    system_driver->create_mutex = _unix_create_mutex;
    system_driver->destroy_mutex = _unix_destroy_mutex;
    system_driver->lock_mutex = _unix_lock_mutex;
    system_driver->unlock_mutex = _unix_unlock_mutex;
    system_driver->timer_drivers = timer_drivers;
    quiet_allegro_timer();
    return install_timer() == 0 && timer_driver == &timerdrv_unix_pthreads;
}

void stop_game_timer() {
    // Removed first, while the lent mutex methods are still in place.
    remove_timer();
    *system_driver = bare;
}
