// The settings file: `name = value` lines, # comments.
#include "platform/settings.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "platform/file_kind.h"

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
    } else if (name == "coordinator") {
        if (value.empty()) {
            why = "coordinator must be HOST[:PORT] or none, not empty";
            return false;
        }
        settings.coordinator = value;
    }
    return true;  // a name from a later version: passed over
}

// The file's first bytes, up to LONGEST_FILE + 1: opened without blocking (a
// FIFO nobody writes would hold the game before its window) and read only
// when it is a regular file. False with a warning otherwise, but none when
// the file is simply missing.
static bool read_text(const std::string& path, std::string& text, std::string& warning) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT) warning = path + ": " + std::strerror(errno) + "; the settings are ignored";
        return false;
    }
    struct stat info = {};
    bool read_whole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!read_whole) {
        warning = path + ": not a regular file but " + file_kind(info.st_mode) + "; the settings are ignored";
    } else {
        text.assign(LONGEST_FILE + 1, '\0');
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = read(fd, &text[got], text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                warning = path + ": " + std::strerror(errno) + "; the settings are ignored";
                read_whole = false;
            }
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        text.resize(got);
    }
    close(fd);
    return read_whole;
}

bool read_settings(const std::string& path, DisplaySettings& settings, std::string& warning) {
    warning.clear();
    std::string text;
    if (!read_text(path, text, warning)) return false;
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

// The file path stands for: path itself, or where its symlinks lead (a
// relative link from the link's own folder), so that the file a link names
// is the one replaced and the link stays.
static std::string final_target(const std::string& path) {
    std::string at = path;
    for (int links = 0; links < 40; links++) {
        struct stat info;
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(at.c_str(), &target[0], target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) break;
        target.resize(static_cast<size_t>(n));
        at = target[0] == '/' ? target : at.substr(0, at.rfind('/') + 1) + target;
    }
    return at;
}

// A new file beside path, with a name nobody can guess, made by this call
// alone (never an existing file or a planted link); -1 with errno when it
// cannot be made.
static int new_file_beside(const std::string& path, std::string& made) {
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    for (int attempt = 0; attempt < 8; attempt++) {
        uint64_t dice = 0;
        if (getrandom(&dice, sizeof dice, 0) != sizeof dice) dice ^= static_cast<uint64_t>(getpid()) << 32 | attempt;
        char name[40];
        std::snprintf(name, sizeof name, ".settings.conf-%016llx", static_cast<unsigned long long>(dice));
        made = folder + name;
        const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool write_settings(const std::string& path, const DisplaySettings& settings, std::string& error) {
    if (path.empty()) {
        error = "no config folder (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    if (!make_folders(path, error)) return false;
    const std::string text = std::string("# Rotor Duel's display settings, written by the game.\n") +
                             "fullscreen = " + (settings.fullscreen ? "yes" : "no") + "\n" +
                             "scale = " + std::to_string(settings.scale) + "\n" +
                             (settings.coordinator.empty() ? "" : "coordinator = " + settings.coordinator + "\n");
    const std::string target = final_target(path);
    // Only a regular file is replaced: never a device, a FIFO or a folder a link leads to.
    struct stat info;
    if (lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = target + ": not a regular file but " + std::string(file_kind(info.st_mode)) + "; it is left as it is";
        return false;
    }
    std::string temporary;
    const int fd = new_file_beside(target, temporary);
    if (fd < 0) {
        error = target.substr(0, target.rfind('/')) + ": " + std::strerror(errno);
        return false;
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    const int why = errno;
    if (close(fd) != 0 || !written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = target + ": " + std::strerror(written ? errno : why);
        unlink(temporary.c_str());
        return false;
    }
    // The folder too, so that the rename itself survives a power cut.
    const int folder = open(target.substr(0, target.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

// Every warning remember_settings gave this run, so that none is given
// twice (a read-only config folder would otherwise warn at every F11).
// Global: the run's warnings, whichever screen asks for the write.
static std::set<std::string> warnings_given;

void remember_settings_at(const std::string& path, const DisplaySettings& settings, FILE* err) {
    std::string error;
    if (write_settings(path, settings, error) || !warnings_given.insert(error).second) return;
    std::fprintf(err, "rotorduel: cannot remember the display settings: %s\n", error.c_str());
}

void remember_settings(const DisplaySettings& settings) { remember_settings_at(settings_path(), settings, stderr); }
