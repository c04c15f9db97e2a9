// What a player sees when the game cannot start: the real game is run from a
// scratch folder holding a copy of it and its data files, one of them broken
// the way a person might break it, without a display so every message lands
// on the terminal. Each must name what failed and end with status 1.
#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "allegro_env.h"
#include "data/assets.h"
#include "dat_fixtures.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The objects of one of the installed datafiles, read through Allegro's
// packfile layer with their properties kept as stored.
std::vector<FixtureObject> read_objects(const std::string& path) {
    Bytes body = unpacked_bytes(path);
    EXPECT_FALSE(body.empty()) << path;
    std::vector<FixtureObject> objects;
    EXPECT_TRUE(read_fixture_objects(body, objects)) << path;
    return objects;
}

// Writes objects as a packed datafile, as the game's own files are stored.
void write_objects(const std::string& path, const std::vector<FixtureObject>& objects) {
    ASSERT_TRUE(write_fixture_file(path, fixture_body(objects), true)) << path;
}

// A stored bitmap made h rows high, keeping its width, depth and top rows.
void set_bitmap_height(FixtureObject& o, int h) {
    int w = (o.body[2] << 8) | o.body[3];
    int old_h = (o.body[4] << 8) | o.body[5];
    size_t bytes_per_pixel = (o.body.size() - 6) / (size_t(w) * old_h);
    o.body[4] = (unsigned char)(h >> 8);
    o.body[5] = (unsigned char)(h & 0xFF);
    o.body.resize(6 + bytes_per_pixel * w * h, 0x20);
}

// The game and its three data files in a scratch folder of their own.
struct Install {
    ScratchDir dir{"rotorduel-failure"};

    Install() {
        fs::copy_file(built_file("rotorduel"), path("rotorduel"));
        for (const char* name : {"Graphics.dat", "Sfx.dat", "Menu Graphics.dat"})
            fs::copy_file(built_file(name), path(name));
    }

    std::string path(const std::string& name) const { return dir.file(name); }

    // Runs the game from another folder with no display; returns what it
    // printed (both streams) and sets status to its exit status, or to -1
    // when it did not exit normally (a crash).
    std::string run(int& status) const {
        std::string command = "cd / && env -u DISPLAY '" + path("rotorduel") + "' 2>&1 </dev/null";
        FILE* p = popen(command.c_str(), "r");
        std::string out;
        char chunk[512];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
        int raw = pclose(p);
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return out;
    }
};

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

struct FailureCase {
    const char* situation;
    const char* file;  // the file that is broken, or "" when all are good
    std::function<void(const Install&)> breakage;
    std::vector<std::string> told;  // parts the message must contain
};

void remove_file(const Install& in, const char* name) { fs::remove(in.path(name)); }

void edit_objects(const Install& in, const char* name, const std::function<void(std::vector<FixtureObject>&)>& change) {
    std::vector<FixtureObject> objects = read_objects(in.path(name));
    change(objects);
    write_objects(in.path(name), objects);
}

// The objects of another of the game's data files.
std::vector<FixtureObject> objects_of(const Install& in, const char* name) { return read_objects(in.path(name)); }

const std::vector<FailureCase>& failure_cases() {
    static const std::vector<FailureCase> cases = {
        // Good files pass their checks, so only the missing display stops the game.
        {"no display", "", [](const Install&) {}, {"cannot open the game window", "display"}},
        {"Graphics.dat missing", "Graphics.dat", [](const Install& in) { remove_file(in, "Graphics.dat"); },
         {"is missing"}},
        {"Sfx.dat missing", "Sfx.dat", [](const Install& in) { remove_file(in, "Sfx.dat"); }, {"is missing"}},
        {"Menu Graphics.dat missing", "Menu Graphics.dat",
         [](const Install& in) { remove_file(in, "Menu Graphics.dat"); }, {"is missing"}},
        {"Graphics.dat cut short in copying", "Graphics.dat",
         [](const Install& in) { fs::resize_file(in.path("Graphics.dat"), fs::file_size(in.path("Graphics.dat")) / 2); },
         {"truncated"}},
        {"a text file saved as Sfx.dat", "Sfx.dat",
         [](const Install& in) { std::ofstream(in.path("Sfx.dat")) << "engine.wav\nshot.wav\n"; },
         {"is not a datafile"}},
        {"a folder in place of Menu Graphics.dat", "Menu Graphics.dat",
         [](const Install& in) {
             fs::remove(in.path("Menu Graphics.dat"));
             fs::create_directory(in.path("Menu Graphics.dat"));
         },
         {"unreadable"}},
        {"Graphics.dat with only 20 pictures", "Graphics.dat",
         [](const Install& in) { edit_objects(in, "Graphics.dat", [](std::vector<FixtureObject>& o) { o.resize(20); }); },
         {"too few objects", "found 20, needs 24"}},
        {"a picture where Sfx.dat's engine sound belongs", "Sfx.dat",
         [](const Install& in) {
             FixtureObject picture = objects_of(in, "Graphics.dat")[5];
             edit_objects(in, "Sfx.dat", [&](std::vector<FixtureObject>& o) { o[3] = picture; });
         },
         {"object 3", "wrong type", "engine sound"}},
        {"a bullet-sized picture as helicopter 1's body sheet", "Graphics.dat",
         [](const Install& in) {
             edit_objects(in, "Graphics.dat", [](std::vector<FixtureObject>& o) { o[GFX_HELI_1] = o[GFX_BULLET]; });
         },
         {"object 3", "too small", "Player 1's helicopter"}},
        {"a rain-scene ground strip 120 pixels high", "Graphics.dat",
         [](const Install& in) {
             edit_objects(in, "Graphics.dat",
                          [](std::vector<FixtureObject>& o) { set_bitmap_height(o[GFX_GROUND_1], 120); });
         },
         {"object 16", "too large", "120 pixels", "ground strip of the rain scene", "less than 100 pixels high"}},
        {"a ground strip exactly 100 pixels high", "Graphics.dat",
         [](const Install& in) {
             edit_objects(in, "Graphics.dat",
                          [](std::vector<FixtureObject>& o) { set_bitmap_height(o[GFX_GROUND_0], 100); });
         },
         {"object 6", "ground strip of the clear scene", "less than 100 pixels high"}},
        {"Menu Graphics.dat without its font", "Menu Graphics.dat",
         [](const Install& in) {
             edit_objects(in, "Menu Graphics.dat", [](std::vector<FixtureObject>& o) { o.resize(21); });
         },
         {"univ14"}},
    };
    return cases;
}

}  // namespace

class FailureTest : public ::testing::TestWithParam<size_t> {};

TEST_P(FailureTest, OneClearMessageAndExitStatusOne) {
    init_allegro_headless();
    const FailureCase& c = failure_cases()[GetParam()];
    SCOPED_TRACE(c.situation);
    Install install;
    c.breakage(install);

    int status = 0;
    std::string out = install.run(status);

    EXPECT_EQ(status, 1) << out;
    EXPECT_EQ(occurrences(out, "Rotor Duel:"), 1u) << out;
    if (*c.file) {
        EXPECT_NE(out.find("\"" + install.path(c.file) + "\""), std::string::npos) << "no full path in: " << out;
    }
    for (const std::string& part : c.told) EXPECT_NE(out.find(part), std::string::npos) << "\"" << part << "\" not in: " << out;
}

INSTANTIATE_TEST_SUITE_P(Startup, FailureTest, ::testing::Range<size_t>(0, failure_cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name;
                             for (const char* p = failure_cases()[info.param].situation; *p; p++)
                                 name += std::isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });
