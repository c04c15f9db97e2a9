// The settings file: `name = value` lines, # comments.
#include "platform/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

constexpr long LONGEST_FILE = 4096;  // far more than the game ever writes

std::string settings_path() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/rotorduel/settings.conf";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/rotorduel/settings.conf";
    return "";
}

// Leading and trailing blanks off.
static std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// One `name = value` line into settings; false with the reason when it is damaged.
static bool read_line(const std::string& line, DisplaySettings& settings, std::string& why) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
        why = "\"" + line + "\" is not name = value";
        return false;
    }
    const std::string name = trimmed(line.substr(0, equals));
    const std::string value = trimmed(line.substr(equals + 1));
    if (name == "fullscreen") {
        if (value != "yes" && value != "no") {
            why = "fullscreen must be yes or no, not \"" + value + "\"";
            return false;
        }
        settings.fullscreen = value == "yes";
    } else if (name == "scale") {
        if (value.size() != 1 || value[0] < '1' || value[0] > '0' + MOST_SCALE) {
            why = "scale must be a whole number from 1 to " + std::to_string(MOST_SCALE) + ", not \"" + value + "\"";
            return false;
        }
        settings.scale = value[0] - '0';
    }
    return true;  // a name from a later version: passed over
}

bool read_settings(const std::string& path, DisplaySettings& settings, std::string& warning) {
    warning.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (errno != ENOENT) warning = path + ": " + std::strerror(errno);
        return false;
    }
    std::string text(LONGEST_FILE + 1, '\0');
    file.read(&text[0], LONGEST_FILE + 1);
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > static_cast<size_t>(LONGEST_FILE)) {
        warning = path + ": too long to be the game's settings; they are ignored";
        return false;
    }
    DisplaySettings read;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        number++;
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        std::string why;
        if (line.find('\0') != std::string::npos) why = "a NUL byte";
        if (!why.empty() || !read_line(line, read, why)) {
            warning = path + ":" + std::to_string(number) + ": " + why + "; the settings are ignored";
            return false;
        }
    }
    settings = read;
    return true;
}

// Makes path's folders that are missing (owner only, as the XDG folders are).
static bool make_folders(const std::string& path, std::string& error) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            error = folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool write_settings(const std::string& path, const DisplaySettings& settings, std::string& error) {
    if (path.empty()) {
        error = "no config folder (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    if (!make_folders(path, error)) return false;
    const std::string text = std::string("# Rotor Duel's display settings, written by the game.\n") +
                             "fullscreen = " + (settings.fullscreen ? "yes" : "no") + "\n" +
                             "scale = " + std::to_string(settings.scale) + "\n";
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    const int why = errno;
    if (close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(written ? errno : why);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void remember_settings(const DisplaySettings& settings) {
    std::string error;
    if (!write_settings(settings_path(), settings, error))
        std::fprintf(stderr, "rotorduel: cannot remember the display settings: %s\n", error.c_str());
}
