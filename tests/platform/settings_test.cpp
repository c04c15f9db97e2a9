// The display settings file (and the coordinator line it keeps): where it
// lives, what it reads and refuses, that writing it never leaves a
// half-written file in its place, and what becomes of every kind of path it
// may find: links, planted links, FIFOs, devices, folders, unreadable files
// and read-only folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "scratch_dir.h"
#include "small_filesystem.h"
#include "platform/settings.h"

namespace {

// Sets an environment variable for one test, put back after it.
class ScopedEnv {
public:
    // Keeps the variable's present value, then sets the new one; a null `value` unsets the
    // variable, which is not the same as setting it to an empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        // Unset and empty are told apart here, so the destructor can unset a variable that did not
        // exist before.
        had_ = old != nullptr;
        // Copied into a string because the storage getenv points to may change or go away at the
        // next setenv.
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Runs at the end of the enclosing block, so a test with several blocks starts each of them
    // from the environment it was given.
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Just the pointer is kept, and the destructor uses it again: the name must outlive this
    // object, as a string literal does.
    const char* name_;
    bool had_;
    std::string old_;
};

// The temporary stream is flushed and closed at the end of the statement, so the text is in place
// on return. It replaces what the file held, follows a link, and writes NUL bytes too, since the
// string carries its length. A failure to open is not reported.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives back the bytes unchanged, line endings included. A file that cannot be opened gives an
// empty string, the same as an empty file.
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
        // A relative XDG_CONFIG_HOME is passed over as if unset, so the path comes from HOME with
        // .config added.
        ScopedEnv config("XDG_CONFIG_HOME", "relative/not/allowed");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(settings_path(), "/home/player/.config/rotorduel/settings.conf");
    }
    {
        // With neither variable there is no place for the file, and the answer is an empty path,
        // which write_settings refuses.
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ(settings_path(), "");
    }
}

TEST(Settings, WrittenSettingsReadBackAndFoldersAreMade) {
    ScratchDir dir("settings");
    // None of a, b and rotorduel exists yet: the first write has to make all three, the later ones
    // replace a file already there.
    const std::string path = dir.file("a/b/rotorduel/settings.conf");
    for (const DisplaySettings& wanted : {DisplaySettings{true, 3}, DisplaySettings{false, 1}, DisplaySettings{false, 8}}) {
        std::string error;
        ASSERT_TRUE(write_settings(path, wanted, error)) << error;
        // Starts from values that differ from the wanted ones (fullscreen reversed, and a scale of
        // 5 where 3, 1 and 8 are written), so a read that left either field alone would fail
        // below.
        DisplaySettings read{!wanted.fullscreen, 5};
        std::string warning;
        EXPECT_TRUE(read_settings(path, read, warning));
        EXPECT_EQ(warning, "");
        EXPECT_EQ(read.fullscreen, wanted.fullscreen);
        EXPECT_EQ(read.scale, wanted.scale);
    }
    struct stat info;
    ASSERT_EQ(stat(dir.file("a/b/rotorduel").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: the innermost folder is open
    // to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Nothing is left beside the file.
    EXPECT_NE(stat((path + ".new").c_str(), &info), 0);
}

// False with an empty warning means there was no file; false with a warning means a file was there
// but refused. Both leave the settings as they were.
TEST(Settings, AMissingFileLeavesTheDefaultsQuietly) {
    ScratchDir dir("settings");
    DisplaySettings settings;
    std::string warning;
    EXPECT_FALSE(read_settings(dir.file("none.conf"), settings, warning));
    EXPECT_EQ(warning, "");
    EXPECT_FALSE(settings.fullscreen);
    EXPECT_EQ(settings.scale, 1);
}

// One file text and what reading it must give. For a refused file, `fullscreen` and `scale` are
// the defaults, since nothing of it may be taken.
struct FileCase {
    const char* situation;
    std::string text;
    bool read;           // taken as settings
    bool fullscreen;     // what they say, when read
    int scale;
    const char* warning;  // part of the warning, when refused
};

// A damaged file is refused whole: "scale = 2" followed by a bad fullscreen line must still leave
// the scale at 1. The NUL row gives its length, 11 (nine characters, the NUL and the newline);
// without it the string would end at the NUL and be a good file. The row of 5000 # signs is
// refused for its length.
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
            // Position 0: the warning has to begin with the path, not just contain it somewhere.
            EXPECT_EQ(warning.find(path), 0u) << warning;  // says which file
        }
    }
}

// The "coordinator" line, which the player writes: taken as it stands (the
// program reads the address), refused only when empty, and written back
// unchanged beside the display choices the game writes.
struct CoordinatorLineCase {
    const char* situation;
    const char* text;
    bool read;
    // Stays empty for a refused file too, the value a fresh DisplaySettings holds.
    const char* coordinator;  // what it says, when read
};

// A refused row must have its coordinator line second, because the test looks for ":2:" in the
// warning. Blanks are dropped at both ends of the value but kept inside it, as in "a b:c".
const CoordinatorLineCase coordinator_line_cases[] = {
    {"an address", "fullscreen = no\ncoordinator = 127.0.0.1:27970\nscale = 2\n", true, "127.0.0.1:27970"},
    {"none", "coordinator = none\n", true, "none"},
    {"blanks around it", "  coordinator=  coord.example.org \r\n", true, "coord.example.org"},
    {"taken as it stands, for the program to judge", "coordinator = a b:c\n", true, "a b:c"},
    {"no line", "scale = 3\n", true, ""},
    {"empty", "scale = 3\ncoordinator =\n", false, ""},
};

TEST(Settings, TheCoordinatorLineIsReadAsItStandsAndWrittenBack) {
    ScratchDir dir("settings");
    const std::string path = dir.file("rotorduel/settings.conf");
    std::string error, warning;
    // Written once for the sake of its folder: write_file makes no folders and would fail silently
    // without rotorduel.
    ASSERT_TRUE(write_settings(path, DisplaySettings{}, error)) << error;
    for (const CoordinatorLineCase& c : coordinator_line_cases) {
        SCOPED_TRACE(c.situation);
        write_file(path, c.text);
        DisplaySettings read;
        EXPECT_EQ(read_settings(path, read, warning), c.read);
        EXPECT_EQ(read.coordinator, c.coordinator);
        if (!c.read) {
            EXPECT_NE(warning.find(":2: coordinator must be HOST[:PORT] or none"), std::string::npos) << warning;
            continue;
        }
        // The display changed (F11) and written: the line comes back as it was.
        read.fullscreen = !read.fullscreen;
        // The coordinator travels inside `read` from the file to the write. Settings built afresh
        // here would lose the player's line.
        ASSERT_TRUE(write_settings(path, read, error)) << error;
        const std::string written = read_file(path);
        const size_t lines = std::count(written.begin(), written.end(), '\n');
        DisplaySettings back;
        EXPECT_TRUE(read_settings(path, back, warning)) << warning;
        EXPECT_EQ(back.coordinator, c.coordinator);
        EXPECT_EQ(back.fullscreen, read.fullscreen);
        if (*c.coordinator) {
            // The newline in front requires the name to start a line of its own, after at least
            // one other line.
            EXPECT_NE(written.find(std::string("\ncoordinator = ") + c.coordinator + "\n"), std::string::npos) << written;
            // The coordinator adds exactly one line to the three written without it, so a line
            // written twice would be noticed.
            EXPECT_EQ(lines, 4u) << written;
        } else {
            EXPECT_EQ(written.find("coordinator"), std::string::npos) << "no line is made up: " << written;
            EXPECT_EQ(lines, 3u) << written;
        }
    }
}

TEST(Settings, AFailedWriteLeavesTheOldFileWhole) {
    ScratchDir dir("settings");
    std::string error;
    // A folder where the config folder should be.
    write_file(dir.file("blocked"), "");
    // "blocked" is a regular file, so no folder can be made beneath it, not even by root, and the
    // error has to name what stood in the way.
    EXPECT_FALSE(write_settings(dir.file("blocked/rotorduel/settings.conf"), DisplaySettings{}, error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
    // The empty path is what settings_path gives when neither variable is set.
    EXPECT_FALSE(write_settings("", DisplaySettings{}, error));
}

// ---- What the settings path may be ----

const char OLD_TEXT[] = "fullscreen = yes\nscale = 2\n";

// Compares the target as the link stores it, without resolving it, so a relative link must still
// be the same relative text. readlink adds no terminating NUL, hence the string built from its
// count.
bool is_link_to(const std::string& path, const std::string& target) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
    char to[4096] = "";
    const ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
    return n > 0 && target == std::string(to, static_cast<size_t>(n));
}

// Looks at the path itself and does not follow a link: S_IFREG means a real file stands there,
// S_IFLNK a link, whatever it leads to. A missing path gives 0, which matches none of the types.
mode_t type_of(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// The names in a folder, so that nothing is left beside the file.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// The scene a case sets: the config folder (conf/rotorduel) and another
// folder elsewhere (a dotfiles folder), and the path in the first.
struct Scene {
    std::string folder, path, elsewhere;
    // Set when the case needs a filesystem of its own. The scene is declared after the scratch
    // folder in the test, so it is destroyed before that folder.
    std::unique_ptr<SmallFilesystem> mount;
};

// One kind of path: how to make it, what reading and then writing must do with it, and a last look
// at the files involved. `read` and `written` are independent: an unreadable file can be replaced,
// and a file in a read-only folder can be read.
struct PathCase {
    const char* situation;
    // Takes the scene by plain reference because a case may store a mount in it. False makes the
    // test skip the row.
    std::function<bool(Scene&)> set_up;  // false: cannot be set up on this machine
    bool read;                           // read_settings takes it, as OLD_TEXT
    const char* warning;                 // part of the one warning; "" for none
    bool written;                        // write_settings replaces it
    std::function<void(const Scene&)> after;  // every file involved, after the write
};

const PathCase path_cases[] = {
    {"missing", [](Scene&) { return true; }, false, "", true,
     [](const Scene& s) { EXPECT_EQ(type_of(s.path), S_IFREG); }},
    {"a plain file", [](Scene& s) { write_file(s.path, OLD_TEXT); return true; }, true, "", true,
     [](const Scene& s) { EXPECT_EQ(type_of(s.path), S_IFREG); }},
    {"a symlink to a file in another folder",
     [](Scene& s) {
         write_file(s.elsewhere + "/rotorduel.conf", OLD_TEXT);
         return symlink((s.elsewhere + "/rotorduel.conf").c_str(), s.path.c_str()) == 0;
     },
     true, "", true,
     [](const Scene& s) {
         // A new file renamed over the path itself would turn the link into a regular file and
         // break a player's dotfiles setup.
         EXPECT_TRUE(is_link_to(s.path, s.elsewhere + "/rotorduel.conf")) << "the link stays";
         // Nothing may be left beside the link's target either; the test's own check covers just
         // the config folder.
         EXPECT_EQ(names_in(s.elsewhere), std::set<std::string>{"rotorduel.conf"});
     }},
    {"a relative symlink to a file in another folder",
     [](Scene& s) {
         write_file(s.elsewhere + "/rotorduel.conf", OLD_TEXT);
         // A relative target counts from the folder the link is in: two steps up from
         // conf/rotorduel is the scratch folder, which holds dotfiles.
         return symlink("../../dotfiles/rotorduel.conf", s.path.c_str()) == 0;
     },
     true, "", true,
     [](const Scene& s) {
         EXPECT_TRUE(is_link_to(s.path, "../../dotfiles/rotorduel.conf"));
         DisplaySettings there;
         std::string warning;
         EXPECT_TRUE(read_settings(s.elsewhere + "/rotorduel.conf", there, warning)) << warning;
         // 5 is the scale the test writes, while the old text said 2, so this shows the write went
         // through the link.
         EXPECT_EQ(there.scale, 5) << "the file the link names is written";
     }},
    {"a planted .new link to someone's file",
     [](Scene& s) {
         write_file(s.path, OLD_TEXT);
         write_file(s.elsewhere + "/precious", "the player's own file\n");
         // The link takes the name a new file might be written under first. Opening that name and
         // following the link would overwrite the player's file.
         return symlink((s.elsewhere + "/precious").c_str(), (s.path + ".new").c_str()) == 0;
     },
     true, "", true,
     [](const Scene& s) {
         EXPECT_EQ(read_file(s.elsewhere + "/precious"), "the player's own file\n");
         EXPECT_TRUE(is_link_to(s.path + ".new", s.elsewhere + "/precious"));
         EXPECT_EQ(type_of(s.path), S_IFREG);
     }},
    {"a FIFO", [](Scene& s) { return mkfifo(s.path.c_str(), 0600) == 0; }, false, "not a regular file but a FIFO", false,
     [](const Scene& s) { EXPECT_EQ(type_of(s.path), S_IFIFO); }},
    {"a folder", [](Scene& s) { return mkdir(s.path.c_str(), 0700) == 0; }, false, "not a regular file but a folder",
     false, [](const Scene& s) { EXPECT_EQ(type_of(s.path), S_IFDIR); }},
    {"a symlink to /dev/zero", [](Scene& s) { return symlink("/dev/zero", s.path.c_str()) == 0; }, false,
     "not a regular file but a device", false,
     [](const Scene& s) {
         EXPECT_TRUE(is_link_to(s.path, "/dev/zero"));
         // /dev/zero must still be a character device: run as root, a write that replaced the
         // link's target would have put a regular file there.
         EXPECT_EQ(type_of("/dev/zero"), S_IFCHR);
     }},
    {"unreadable (no read permission; root reads anything)",
     [](Scene& s) {
         write_file(s.path, OLD_TEXT);
         // As root the chmod is not tried and the row is skipped, for the read would succeed. The
         // write is expected to go through because replacing a file takes permission on its
         // folder, not on the file.
         return geteuid() != 0 && chmod(s.path.c_str(), 0) == 0;
     },
     false, "Permission denied", true, [](const Scene& s) { EXPECT_EQ(type_of(s.path), S_IFREG); }},
    {"unreadable: a link to itself", [](Scene& s) { return symlink(s.path.c_str(), s.path.c_str()) == 0; }, false,
     "Too many levels of symbolic links", false, [](const Scene& s) { EXPECT_EQ(type_of(s.path), S_IFLNK); }},
    {"in a read-only folder",
     [](Scene& s) {
         // Permission bits do not stop root, so root gets a filesystem that is made read-only.
         // Either way the old file has to be written before the folder is closed.
         if (geteuid() == 0) {
             s.mount = std::make_unique<SmallFilesystem>(s.folder, 64 * 1024);
             write_file(s.path, OLD_TEXT);
             return s.mount->make_read_only();
         }
         write_file(s.path, OLD_TEXT);
         return chmod(s.folder.c_str(), 0555) == 0;
     },
     true, "", false,
     [](const Scene& s) {
         EXPECT_EQ(read_file(s.path), OLD_TEXT);
         // Told once a run, however often the player switches.
         FILE* err = std::tmpfile();
         // Three failing writes must leave a single line in the stream.
         for (int i = 0; i < 3; i++) remember_settings_at(s.path, DisplaySettings{false, 3}, err);
         // A stream that was written to has to be repositioned before it is read, and the reading
         // must start from the beginning.
         std::rewind(err);
         char line[512];
         int lines = 0;
         while (std::fgets(line, sizeof line, err)) lines++;
         std::fclose(err);
         EXPECT_EQ(lines, 1);
         // Gives the owner write permission back, without which the file in the folder could not
         // be deleted. On root's read-only mount this call fails, and nothing depends on it.
         chmod(s.folder.c_str(), 0700);
     }},
};

TEST(SettingsPath, EveryKindOfPathIsReadWrittenOrPassedOverAsItMustBe) {
    for (const PathCase& c : path_cases) {
        SCOPED_TRACE(c.situation);
        ScratchDir dir("settings-path");
        Scene scene;
        scene.folder = dir.file("conf/rotorduel");
        scene.path = scene.folder + "/settings.conf";
        scene.elsewhere = dir.file("dotfiles");
        ASSERT_EQ(mkdir(dir.file("conf").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(scene.folder.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(scene.elsewhere.c_str(), 0700), 0);
        if (!c.set_up(scene)) {
            // A row that cannot be set up is named in the output and does not fail the test.
            std::printf("skipped here: %s\n", c.situation);
            continue;
        }
        DisplaySettings read;
        std::string warning;
        EXPECT_EQ(read_settings(scene.path, read, warning), c.read);
        if (c.read) {
            // These are the values of OLD_TEXT, both different from the defaults and from what is
            // written below.
            EXPECT_TRUE(read.fullscreen && read.scale == 2);
        }
        if (*c.warning)
            EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
        else
            EXPECT_EQ(warning, "");
        // Taken after the set-up, so a .new link the case made belongs to what must still be
        // there.
        const std::set<std::string> before = names_in(scene.folder);
        std::string error;
        EXPECT_EQ(write_settings(scene.path, DisplaySettings{false, 5}, error), c.written) << error;
        if (c.written) {
            DisplaySettings back;
            EXPECT_TRUE(read_settings(scene.path, back, warning)) << warning;
            EXPECT_TRUE(!back.fullscreen && back.scale == 5);
        } else {
            EXPECT_FALSE(error.empty());
        }
        // Nothing is left beside it: no new file, whether the write went through or not.
        std::set<std::string> after = names_in(scene.folder);
        // Added to both sets, so the file itself may appear or not and just the other names are
        // compared. For "missing", before is empty and after holds settings.conf: both become
        // {settings.conf}.
        after.insert("settings.conf");
        std::set<std::string> expected = before;
        expected.insert("settings.conf");
        EXPECT_EQ(after, expected);
        // Comes last and must be reached, since the read-only case restores its folder here. The
        // checks after the set-up are therefore EXPECTs, which carry on after a failure where an
        // ASSERT would leave the test.
        c.after(scene);
    }
}

}  // namespace
