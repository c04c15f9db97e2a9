// The display settings file: where it lives, what it reads and refuses, and
// that writing it never leaves a half-written file in its place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "scratch_dir.h"
#include "platform/settings.h"

namespace {

// Sets an environment variable for one test, put back after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SettingsPath, FollowsXdgConfigHomeThenHome) {
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(settings_path(), "/somewhere/config/rotorduel/settings.conf");
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", "relative/not/allowed");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(settings_path(), "/home/player/.config/rotorduel/settings.conf");
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ(settings_path(), "");
    }
}

TEST(Settings, WrittenSettingsReadBackAndFoldersAreMade) {
    ScratchDir dir("settings");
    const std::string path = dir.file("a/b/rotorduel/settings.conf");
    for (const DisplaySettings wanted : {DisplaySettings{true, 3}, DisplaySettings{false, 1}, DisplaySettings{false, 8}}) {
        std::string error;
        ASSERT_TRUE(write_settings(path, wanted, error)) << error;
        DisplaySettings read{!wanted.fullscreen, 5};
        std::string warning;
        EXPECT_TRUE(read_settings(path, read, warning));
        EXPECT_EQ(warning, "");
        EXPECT_EQ(read.fullscreen, wanted.fullscreen);
        EXPECT_EQ(read.scale, wanted.scale);
    }
    struct stat info;
    ASSERT_EQ(stat(dir.file("a/b/rotorduel").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Nothing is left beside the file.
    EXPECT_NE(stat((path + ".new").c_str(), &info), 0);
}

TEST(Settings, AMissingFileLeavesTheDefaultsQuietly) {
    ScratchDir dir("settings");
    DisplaySettings settings;
    std::string warning;
    EXPECT_FALSE(read_settings(dir.file("none.conf"), settings, warning));
    EXPECT_EQ(warning, "");
    EXPECT_FALSE(settings.fullscreen);
    EXPECT_EQ(settings.scale, 1);
}

struct FileCase {
    const char* situation;
    std::string text;
    bool read;           // taken as settings
    bool fullscreen;     // what they say, when read
    int scale;
    const char* warning;  // part of the warning, when refused
};

const FileCase file_cases[] = {
    {"the game's own file", "# Rotor Duel\nfullscreen = yes\nscale = 2\n", true, true, 2, ""},
    {"blanks, CRLF and no last newline", "  fullscreen=no \r\n\n\tscale =4", true, false, 4, ""},
    {"names from a later version are passed over", "vsync = on\nscale = 3\n", true, false, 3, ""},
    {"an empty file keeps the defaults", "", true, false, 1, ""},
    {"a line without =", "fullscreen yes\n", false, false, 1, ":1: \"fullscreen yes\" is not name = value"},
    {"fullscreen neither yes nor no", "scale = 2\nfullscreen = 1\n", false, false, 1, ":2: fullscreen must be yes or no"},
    {"scale 0", "scale = 0\n", false, false, 1, "scale must be a whole number from 1 to 8"},
    {"scale 9", "scale = 9\n", false, false, 1, "scale must be"},
    {"scale with a sign", "scale = -2\n", false, false, 1, "scale must be"},
    {"scale of two digits", "scale = 12\n", false, false, 1, "scale must be"},
    {"a NUL byte", std::string("scale = 2\0\n", 11), false, false, 1, "a NUL byte"},
    {"far too long to be ours", std::string(5000, '#'), false, false, 1, "too long"},
};

TEST(Settings, ReadsGoodFilesAndIgnoresDamagedOnesWithAWarning) {
    ScratchDir dir("settings");
    const std::string path = dir.file("settings.conf");
    for (const FileCase& c : file_cases) {
        SCOPED_TRACE(c.situation);
        write_file(path, c.text);
        DisplaySettings settings;
        std::string warning;
        EXPECT_EQ(read_settings(path, settings, warning), c.read);
        EXPECT_EQ(settings.fullscreen, c.fullscreen);
        EXPECT_EQ(settings.scale, c.scale);
        if (c.read) {
            EXPECT_EQ(warning, "");
        } else {
            EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
            EXPECT_EQ(warning.find(path), 0u) << warning;  // says which file
        }
    }
}

TEST(Settings, AFailedWriteLeavesTheOldFileWhole) {
    ScratchDir dir("settings");
    const std::string path = dir.file("settings.conf");
    std::string error;
    ASSERT_TRUE(write_settings(path, DisplaySettings{true, 2}, error));
    const std::string before = read_file(path);
    // The new file cannot be made: a folder stands where it would go.
    ASSERT_EQ(mkdir((path + ".new").c_str(), 0700), 0);
    EXPECT_FALSE(write_settings(path, DisplaySettings{false, 1}, error));
    EXPECT_NE(error.find("settings.conf.new"), std::string::npos) << error;
    EXPECT_EQ(read_file(path), before);
    // A folder where the config folder should be.
    write_file(dir.file("blocked"), "");
    EXPECT_FALSE(write_settings(dir.file("blocked/rotorduel/settings.conf"), DisplaySettings{}, error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
    EXPECT_FALSE(write_settings("", DisplaySettings{}, error));
}

}  // namespace
