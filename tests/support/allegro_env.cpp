/*
 * Starts Allegro at most once per process, guarded by a static flag, and joins file names to the
 * build directory.
 */
#include "allegro_env.h"

#include <cerrno>
#include <cstdlib>

void init_allegro_headless() {
    static bool started = false;
    if (started) return;
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    set_color_conversion(COLORCONV_TOTAL);
    started = true;
}

std::string built_file(const std::string& name) {
    return std::string(ROTORDUEL_BUILD_DIR) + "/" + name;
}
