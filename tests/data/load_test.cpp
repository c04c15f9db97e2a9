// Loading a datafile from the bytes the checker passed gives what Allegro's
// own load_datafile gives from the file: the same objects, properties,
// pixels, sprites, samples and glyphs, for the game's files and for objects
// of every kind and depth Allegro reads.
#include <gtest/gtest.h>

#include <memory>

#include "allegro_env.h"
#include "dat_fixtures.h"
#include "data/datafile_check.h"
#include "data/datafile_load.h"
#include "scratch_dir.h"
#include "whole_path.h"

namespace {

// Allegro's load of the file and the game's load of its checked bytes.
struct TwoLoads {
    DATAFILE* by_allegro = nullptr;
    DATAFILE* from_bytes = nullptr;
    std::string fault;  // the checker's words when it refused the file
    ~TwoLoads() {
        unload_datafile(by_allegro);
        unload_datafile(from_bytes);
    }
};

// Checks the file at path with rules that take any objects, then loads it both ways.
void load_both_ways(const std::string& path, TwoLoads& loads) {
    std::unique_ptr<DatafileBytes> bytes;
    DatafileVerdict verdict = inspect_datafile(path, DatafileRules{}, &bytes);
    loads.fault = verdict.message();
    if (!verdict.good()) return;
    ASSERT_TRUE(bytes) << "a good verdict hands over the checked bytes";
    loads.by_allegro = load_datafile(path.c_str());
    loads.from_bytes = load_datafile_from_bytes(bytes->data, bytes->size);
}

// A stored bitmap of the given depth with every byte different from its neighbours.
FixtureObject bitmap_of_depth(int bits, int w, int h, const std::string& name = "") {
    FixtureObject o{DAT_BITMAP, name, {}};
    be16(o.body, bits);
    be16(o.body, w);
    be16(o.body, h);
    int per_pixel = bits == 8 ? 1 : bits == 15 || bits == 16 ? 2 : bits == -32 ? 4 : 3;
    for (int i = 0; i < w * h * per_pixel; i++) o.body.push_back(static_cast<unsigned char>(i * 37 + 11));
    return o;
}

// One of every kind of object the checker lets through, with properties.
std::vector<FixtureObject> every_kind() {
    FixtureObject raw{DAT_ID('T', 'E', 'X', 'T'), "notes", {'h', 'e', 'l', 'l', 'o'}};
    raw.other_properties = 2;
    FixtureObject named_font = fixture_font("univ14");
    named_font.more_names = {};
    std::vector<FixtureObject> objects = {
        bitmap_of_depth(32, 7, 5, "plain"),
        bitmap_of_depth(-32, 6, 4, "with alpha"),
        bitmap_of_depth(24, 5, 3, "héliport"),
        bitmap_of_depth(16, 4, 4),
        bitmap_of_depth(15, 3, 2),
        bitmap_of_depth(8, 9, 2),
        fixture_rle(6, 3, {{-2, 3, -1}, {6}, {-6}}),
        fixture_sample(40, 16, "engine"),
        fixture_sample(30, 8),
        named_font,
        fixture_font_ranges("colour", {{8, 'A', 'C', 5, 7}, {8, 0x263A, 0x263A, 9, 9}}),
        raw,
        fixture_nested({bitmap_of_depth(32, 2, 2, "inner"), fixture_sample(5)}),
    };
    return objects;
}

class LoadFromBytes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_allegro_headless(); }
    void TearDown() override { set_color_depth(32); }
    ScratchDir scratch{"rotorduel-load"};
};

TEST_F(LoadFromBytes, TheGamesFilesLoadAsAllegroLoadsThem) {
    for (const char* name : {"Graphics.dat", "Sfx.dat", "Menu Graphics.dat"}) {
        TwoLoads loads;
        load_both_ways(built_file(name), loads);
        ASSERT_EQ(loads.fault, "") << name;
        ASSERT_TRUE(loads.by_allegro && loads.from_bytes) << name;
        EXPECT_EQ(first_difference(loads.from_bytes, loads.by_allegro), "") << name;
    }
}

// Every kind of object, stored plainly and packed, and read at the depths
// the game could run at: at other depths Allegro converts the pictures, and
// the game's load must leave that to it.
TEST_F(LoadFromBytes, EveryKindOfObjectLoadsAsAllegroLoadsIt) {
    struct Case {
        int depth;
        bool packed;
    };
    for (Case c : {Case{32, false}, Case{32, true}, Case{16, false}, Case{24, false}, Case{8, false}}) {
        set_color_depth(c.depth);
        std::string path = scratch.file("every_kind.dat");
        ASSERT_TRUE(write_fixture_file(path, fixture_body(every_kind()), c.packed));
        TwoLoads loads;
        load_both_ways(path, loads);
        ASSERT_EQ(loads.fault, "") << "depth " << c.depth;
        ASSERT_TRUE(loads.by_allegro && loads.from_bytes) << "depth " << c.depth;
        EXPECT_EQ(first_difference(loads.from_bytes, loads.by_allegro), "") << "depth " << c.depth << (c.packed ? ", packed" : "");
        int count = 0;
        while (loads.from_bytes[count].type != DAT_END) count++;
        EXPECT_EQ(count, static_cast<int>(every_kind().size()));
        EXPECT_STREQ(get_datafile_property(&loads.from_bytes[2], DAT_NAME), "héliport");
        EXPECT_EQ(find_datafile_object(loads.from_bytes, "univ14"), &loads.from_bytes[9]);
    }
}

// The comparison the two tests above rest on notices a change of one byte
// in any kind of object.
TEST_F(LoadFromBytes, ComparisonNoticesOneChangedByte) {
    struct Change {
        int object;           // which object of every_kind() changes
        std::size_t at;       // byte of its body to change, counted from the end
        const char* noticed;  // what the comparison must report
    };
    const Change changes[] = {
        {0, 1, "object 0: bitmaps differ"},   {1, 1, "object 1: bitmaps differ"},
        {6, 13, "object 6: sprites differ"},  {7, 1, "object 7: samples differ"},
        {9, 1, "object 9: fonts differ"},     {10, 1, "object 10: fonts differ"},
        {11, 1, "object 11: raw bytes differ"}, {12, 1, "object 12: nested datafile: object 1: samples differ"},
    };
    std::string path = scratch.file("original.dat");
    ASSERT_TRUE(write_fixture_file(path, fixture_body(every_kind()), false));
    DATAFILE* original = load_datafile(path.c_str());
    ASSERT_TRUE(original);
    for (const Change& change : changes) {
        std::vector<FixtureObject> objects = every_kind();
        Bytes& body = objects[change.object].body;
        body[body.size() - change.at] ^= 0x80;
        std::string changed_path = scratch.file("changed.dat");
        ASSERT_TRUE(write_fixture_file(changed_path, fixture_body(objects), false));
        DATAFILE* changed = load_datafile(changed_path.c_str());
        ASSERT_TRUE(changed);
        EXPECT_EQ(first_difference(changed, original), change.noticed);
        unload_datafile(changed);
    }
    std::vector<FixtureObject> renamed = every_kind();
    renamed[0].name = "plainer";
    ASSERT_TRUE(write_fixture_file(path, fixture_body(renamed), false));
    DATAFILE* other = load_datafile(path.c_str());
    EXPECT_EQ(first_difference(other, original), "object 0: properties differ");
    unload_datafile(other);
    unload_datafile(original);
}

// What is loaded is what was checked, even when the file changes on disk
// between the check and the load.
TEST_F(LoadFromBytes, TheCheckedBytesAreLoadedWhateverBecomesOfTheFile) {
    std::string path = scratch.file("replaced.dat");
    ASSERT_TRUE(write_fixture_file(path, fixture_body(every_kind()), false));
    DATAFILE* before = load_datafile(path.c_str());
    std::unique_ptr<DatafileBytes> bytes;
    ASSERT_TRUE(inspect_datafile(path, DatafileRules{}, &bytes).good());
    ASSERT_TRUE(write_fixture_file(path, Bytes{'A', 'L', 'L', '.', 0, 0, 0, 9}, false));  // a broken file now
    DATAFILE* loaded = load_datafile_from_bytes(bytes->data, bytes->size);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(first_difference(loaded, before), "");
    unload_datafile(loaded);
    unload_datafile(before);
}

TEST_F(LoadFromBytes, ARefusedFileHandsNothingOver) {
    std::string path = scratch.file("short.dat");
    ASSERT_TRUE(write_fixture_file(path, Bytes{'A', 'L', 'L', '.', 0, 0, 0, 9}, false));
    std::unique_ptr<DatafileBytes> bytes;
    EXPECT_FALSE(inspect_datafile(path, DatafileRules{}, &bytes).good());
    EXPECT_FALSE(bytes);
}

} // namespace
