// Shared test set-up: Allegro without a window, and the datafiles the build made.
#pragma once

#include <allegro.h>

#include <string>

// Starts Allegro without a display (once per process) at 32-bit colour, so
// tests can make memory bitmaps, use makecol and load datafiles.
void init_allegro_headless();

// Full path of a file in the build directory, e.g. built_file("Graphics.dat").
std::string built_file(const std::string& name);
