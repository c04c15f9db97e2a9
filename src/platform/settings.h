// The player's display choices between runs: a small text file under the
// XDG config folder, written whole to a new file and renamed over the old,
// so a crash or a full disk never leaves half a file. The new file is made
// afresh with a name nobody can guess, so no planted link is followed; a
// settings file that is itself a link has the file it names replaced, and
// stays a link.
#pragma once

#include <cstdio>
#include <string>

// What the player chose for the picture: fullscreen or a window, and how many
// times the field's size the window is. Remembered between runs. The file's
// "coordinator" line (written by the player, never by the game) comes along,
// so that the game writes it back as it was when it remembers the display.
struct DisplaySettings {
    bool fullscreen = false;
    int scale = 1;            // 1 to MOST_SCALE
    std::string coordinator;  // the "coordinator" line's value as written ("none", HOST[:PORT]); "" without one

    DisplaySettings() = default;
    DisplaySettings(bool fullscreen_, int scale_) : fullscreen(fullscreen_), scale(scale_) {}
};

constexpr int MOST_SCALE = 8;  // the largest --scale; 6400x4800 already outgrows any screen

// $XDG_CONFIG_HOME/rotorduel/settings.conf, or ~/.config/rotorduel/settings.conf
// when that is unset or not absolute; empty when neither can be found.
std::string settings_path();

// Reads the settings at path into settings, opened without blocking. A
// FIFO, a device or a folder there is passed over with a warning. A missing file leaves the
// defaults and says nothing. A damaged one (a line that is not `name =
// value`, a value out of range, a file too long to be ours) leaves the
// defaults, and warning says what is wrong; names the game does not know are
// passed over. The coordinator's value is taken as it stands (the program
// reads it), but it may not be empty. Returns whether the file was read.
bool read_settings(const std::string& path, DisplaySettings& settings, std::string& warning);

// Writes settings to path (to the file it names, when it is a symlink),
// making its folder when missing, synced to the disk; false with what went
// wrong in error, the old file left as it was.
bool write_settings(const std::string& path, const DisplaySettings& settings, std::string& error);

// Writes settings to path for the next run; when that fails, says so in one
// line on err, once a run for each reason (a read-only folder is warned
// about once), and the game goes on.
void remember_settings_at(const std::string& path, const DisplaySettings& settings, FILE* err);

// remember_settings_at with settings_path() and standard error.
void remember_settings(const DisplaySettings& settings);
