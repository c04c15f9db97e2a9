// The datafile checker: the real files pass, broken ones fail in words that
// say what is wrong, and no input makes it read outside its bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "allegro_env.h"
#include "dat_fixtures.h"
#include "data/datafile_check.h"
#include "scratch_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POISON(p, n) __asan_poison_memory_region((p), (n))
#define UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

struct RealFile {
    const char* name;                 // file in the build directory
    DatafileRules (*rules)();         // what the game needs of it
};
const RealFile REAL_FILES[] = {
    {"Graphics.dat", graphics_dat_rules},
    {"Sfx.dat", sfx_dat_rules},
    {"Menu Graphics.dat", menu_dat_rules},
};

// Checks hand-built bytes against rules.
std::string check(const Bytes& bytes, const DatafileRules& rules) {
    return check_datafile_bytes(bytes.data(), bytes.size(), rules);
}

class Checker : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_allegro_headless(); }
};

TEST_F(Checker, GeneratedDatafilesPass) {
    for (const RealFile& f : REAL_FILES) EXPECT_EQ(check_datafile(built_file(f.name), f.rules()), "") << f.name;
}

TEST_F(Checker, DatafileCheckedAgainstAnotherFilesRulesFails) {
    EXPECT_NE(check_datafile(built_file("Sfx.dat"), graphics_dat_rules()).find("too few objects: found 6, needs 24"),
              std::string::npos);
    EXPECT_NE(check_datafile(built_file("Graphics.dat"), sfx_dat_rules())
                  .find("object 0 is of the wrong type (expected a sample, found a bitmap)"),
              std::string::npos);
    EXPECT_NE(check_datafile(built_file("Graphics.dat"), menu_dat_rules()).find("object 16 is too large"),
              std::string::npos);
}

// One broken (or deliberately good) fixture and the words its fault must contain.
struct BytesCase {
    const char* situation;
    DatafileRules (*rules)();
    Bytes bytes;
    const char* expected;  // "" for a file that must pass
};

std::vector<BytesCase> bytes_cases() {
    std::vector<BytesCase> cases;
    auto graphics = good_graphics_objects();
    auto sfx = good_sfx_objects();
    auto menu = good_menu_objects();
    cases.push_back({"smallest good Graphics.dat", graphics_dat_rules, fixture_body(graphics), ""});
    cases.push_back({"smallest good Sfx.dat", sfx_dat_rules, fixture_body(sfx), ""});
    cases.push_back({"smallest good Menu Graphics.dat", menu_dat_rules, fixture_body(menu), ""});
    cases.push_back({"no bytes at all", graphics_dat_rules, Bytes{}, "is empty"});
    cases.push_back({"a picture file instead", graphics_dat_rules, Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "is not a datafile"});
    cases.push_back({"magic only", graphics_dat_rules, Bytes{'A', 'L', 'L', '.'}, "truncated"});
    {
        auto v = graphics;
        v.resize(10);
        cases.push_back({"ten of the 24 pictures", graphics_dat_rules, fixture_body(v), "too few objects: found 10, needs 24"});
    }
    {
        auto v = graphics;
        v[5] = fixture_sample(4);
        cases.push_back({"a sample where the bullet belongs", graphics_dat_rules, fixture_body(v),
                         "object 5 is of the wrong type (expected a bitmap, found a sample)"});
    }
    {
        auto v = graphics;
        v[16] = fixture_bitmap(8, 100);
        cases.push_back({"rain ground strip 100 pixels high", graphics_dat_rules, fixture_body(v),
                         "object 16 is too large (8 x 100 pixels, the limit is 4096 x 99)"});
    }
    {
        auto v = graphics;
        v[6] = v[16] = v[20] = fixture_bitmap(8, 99);
        cases.push_back({"ground strips 99 pixels high", graphics_dat_rules, fixture_body(v), ""});
    }
    {
        auto v = graphics;
        v[18] = fixture_bitmap(33, 34);
        cases.push_back({"tail rotor a pixel narrow", graphics_dat_rules, fixture_body(v),
                         "object 18 is too small (33 x 34 pixels, at least 34 x 34 needed)"});
    }
    {
        auto v = graphics;
        v[22] = fixture_bitmap(70, 68);
        cases.push_back({"main rotor too wide", graphics_dat_rules, fixture_body(v),
                         "object 22 is too large (70 x 68 pixels, the limit is 68 x 68)"});
    }
    {
        auto v = graphics;
        v[23] = fixture_bitmap(80, 45);
        cases.push_back({"overlay a row too high", graphics_dat_rules, fixture_body(v), "object 23 is too large"});
    }
    {
        auto v = graphics;
        v[4] = fixture_bitmap(486, 45);
        cases.push_back({"body sheet missing its last column", graphics_dat_rules, fixture_body(v),
                         "object 4 is too small (486 x 45 pixels, at least 487 x 45 needed)"});
    }
    {
        auto v = sfx;
        v[3] = fixture_bitmap(2, 2);
        cases.push_back({"a picture where the engine belongs", sfx_dat_rules, fixture_body(v),
                         "object 3 is of the wrong type (expected a sample, found a bitmap)"});
    }
    {
        auto v = menu;
        v.pop_back();
        cases.push_back({"menu without its font", menu_dat_rules, fixture_body(v), "is missing its font \"univ14\""});
    }
    {
        auto v = menu;
        v.back() = fixture_bitmap(3, 3, "univ14");
        cases.push_back({"univ14 is a picture", menu_dat_rules, fixture_body(v),
                         "\"univ14\" is of the wrong type (expected a font, found a bitmap)"});
    }
    {
        auto v = menu;
        v[8] = fixture_bitmap(251, 220);
        cases.push_back({"credits picture too wide to turn", menu_dat_rules, fixture_body(v),
                         "object 8 is too large (251 x 220 pixels, the limit is 250 x 220)"});
    }
    {
        auto v = menu;
        v[18] = fixture_bitmap(136, 137);
        cases.push_back({"menu main rotor too high", menu_dat_rules, fixture_body(v), "object 18 is too large"});
    }
    {
        auto v = menu;
        v[17] = fixture_sample(3);
        v[20] = fixture_nested({fixture_bitmap(1, 1), fixture_sample(2)});
        cases.push_back({"reserved menu slots holding a sample and a nested datafile", menu_dat_rules, fixture_body(v), ""});
    }
    {
        auto v = menu;
        FixtureObject nested = fixture_nested({fixture_bitmap(1, 1)});
        for (int depth = 0; depth < 5; depth++) nested = fixture_nested({nested});
        v[20] = nested;
        cases.push_back({"datafiles nested six deep", menu_dat_rules, fixture_body(v), "nested too deeply"});
    }
    {
        auto v = menu;
        v[20] = fixture_nested({fixture_bitmap(1, 1)});
        v[20].body[3] = 2;  // claims two objects, holds one
        cases.push_back({"nested datafile cut short", menu_dat_rules, fixture_body(v), "truncated"});
    }
    {
        auto v = graphics;
        v[7].body.pop_back();
        cases.push_back({"backdrop a byte short of its pixels", graphics_dat_rules, fixture_body(v),
                         "object 7 should hold 3 bytes of pixels but holds 2"});
    }
    {
        auto v = graphics;
        v[9].body[4] = 0;
        v[9].body[5] = 0;  // height 0
        cases.push_back({"cloud of no height", graphics_dat_rules, fixture_body(v), "object 9 is a bitmap of impossible size"});
    }
    {
        auto v = graphics;
        v[2].body[1] = 12;  // 12-bit colour
        cases.push_back({"bitmap of an unknown depth", graphics_dat_rules, fixture_body(v), "unknown colour depth (12 bits)"});
    }
    {
        auto v = sfx;
        v[1] = fixture_sample(5, 12);
        cases.push_back({"sample of 12 bits", sfx_dat_rules, fixture_body(v), "unsupported sample format (12 bits)"});
    }
    {
        auto v = sfx;
        v[2].body.resize(v[2].body.size() - 2);
        cases.push_back({"sample a word short", sfx_dat_rules, fixture_body(v), "object 2 should hold"});
    }
    {
        auto v = graphics;
        v[0].packed_alone = true;
        cases.push_back({"object compressed on its own", graphics_dat_rules, fixture_body(v), "compressed on its own"});
    }
    {
        auto v = menu;
        v.back().body[9] = 0;  // range ends before it starts
        v.back().body[12] = 20;
        cases.push_back({"font range backwards", menu_dat_rules, fixture_body(v), "character range of impossible size"});
    }
    {
        auto v = menu;
        v.back().body.resize(v.back().body.size() - 1);
        cases.push_back({"font missing its last byte", menu_dat_rules, fixture_body(v), "font cut short"});
    }
    {
        Bytes b = fixture_body(graphics);
        b[4] = 0x7F;  // an absurd object count
        cases.push_back({"object count in the billions", graphics_dat_rules, b, "damaged"});
    }
    {
        Bytes b = fixture_body(graphics);
        b.push_back(0);
        cases.push_back({"a byte after the last object", graphics_dat_rules, b, "bytes left over after its last object"});
    }
    {
        auto v = sfx;
        v[4] = fixture_sample(0);
        cases.push_back({"a sample of no length", sfx_dat_rules, fixture_body(v), "object 4 is a sample without sound"});
    }
    {
        auto v = graphics;
        FixtureObject untyped = fixture_bitmap(1, 1);
        untyped.type = DAT_END;
        v.push_back(untyped);
        cases.push_back({"an object typed as the end marker", graphics_dat_rules, fixture_body(v), "object 24 has no type"});
    }
    return cases;
}

// Objects that Allegro's loader would write past its memory with, free twice,
// draw through the wrong routines or spend seconds on; good ones beside them.
std::vector<BytesCase> hostile_cases() {
    std::vector<BytesCase> cases;
    auto graphics = good_graphics_objects();
    auto menu = good_menu_objects();
    auto in_spare_slot = [&](const char* situation, FixtureObject o, const char* expected) {
        auto v = menu;
        v[17] = std::move(o);
        cases.push_back({situation, menu_dat_rules, fixture_body(v), expected});
    };
    auto as_menu_font = [&](const char* situation, FixtureObject o, const char* expected) {
        auto v = menu;
        v.back() = std::move(o);
        cases.push_back({situation, menu_dat_rules, fixture_body(v), expected});
    };
    // RLE sprites: their runs are walked, every line must end and fit.
    in_spare_slot("RLE sprite with skips and solid runs", fixture_rle(4, 2, {{-1, 2}, {4}}), "");
    in_spare_slot("RLE sprite a line of whose runs is longer than the sprite", fixture_rle(2, 1, {{40}}),
                  "sprite runs that do not fit");
    in_spare_slot("RLE sprite skipping past its right edge", fixture_rle(4, 1, {{-3, 2}}), "sprite runs that do not fit");
    in_spare_slot("RLE sprite with a line missing", fixture_rle(4, 3, {{4}, {4}}), "sprite runs that do not fit");
    in_spare_slot("RLE sprite whose size is too small for its runs", fixture_rle(4, 1, {{4}}, -4), "claims");
    in_spare_slot("RLE sprite claiming a block far larger than its pixels", fixture_rle(4, 1, {{4}}, 1 << 24), "claims");
    {
        FixtureObject o = fixture_rle(4, 1, {{4}});
        o.body.push_back(0);
        in_spare_slot("RLE sprite with a byte after its runs", o, "bytes left over after its sprite runs");
    }
    {
        auto v = graphics;
        v.push_back(fixture_rle(2, 2, {{-1, 9}, {2}}));
        cases.push_back({"extra RLE sprite after the game's pictures overflowing", graphics_dat_rules, fixture_body(v),
                         "object 24 has sprite runs that do not fit"});
    }
    // Fonts: one kind of range, kinds Allegro reads, sane counts and sizes.
    as_menu_font("font of 8-bit colour ranges", fixture_font_ranges("univ14", {{0, 32, 126}}), "");
    as_menu_font("font of mono ranges marked 255", fixture_font_ranges("univ14", {{255, 32, 79}, {255, 80, 126}}), "");
    as_menu_font("font of 32-bit colour ranges", fixture_font_ranges("univ14", {{32, 32, 126}}), "");
    as_menu_font("font range of kind 3", fixture_font_ranges("univ14", {{3, 32, 126}}), "character range of unknown kind (3)");
    as_menu_font("font range of kind 0x7f", fixture_font_ranges("univ14", {{0x7F, 32, 126}}), "unknown kind (127)");
    as_menu_font("font mixing mono and colour ranges", fixture_font_ranges("univ14", {{1, 32, 100}, {0, 101, 126}}),
                 "mixes character ranges of different kinds");
    in_spare_slot("spare font mixing colour and mono ranges",
                  fixture_font_ranges("spare", {{0, 48, 57}, {1, 65, 90}}), "mixes character ranges");
    {
        std::vector<FontRange> ranges;
        for (uint32_t c = 0; c < 257; c++) ranges.push_back({1, 32 + c, 32 + c, 1, 1});
        as_menu_font("font of 257 one-glyph ranges", fixture_font_ranges("univ14", ranges), "has 257 character ranges");
    }
    as_menu_font("font with a 300-pixel glyph", fixture_font_ranges("univ14", {{1, 32, 33, 300, 14}}),
                 "glyph of impossible size (300 x 14)");
    as_menu_font("font range beyond Unicode", fixture_font_ranges("univ14", {{1, 0x10FFFF, 0x110000, 1, 1}}),
                 "character range of impossible size");
    {
        FixtureObject o = fixture_font_ranges("univ14", {{1, 32, 126}});
        o.body[3] = 0;  // no ranges at all
        o.body.resize(4);
        as_menu_font("font without ranges", o, "font without characters");
    }
    // Names: Allegro's look-up and ours must find the same object.
    {
        FixtureObject decoy = fixture_bitmap(3, 3, std::string("univ14\0junk", 11));
        in_spare_slot("a name with a NUL and junk after it", decoy, "has a name that is not plain text");
    }
    {
        FixtureObject decoy = fixture_bitmap(3, 3, "univ14");
        decoy.more_names = {"other"};
        in_spare_slot("an object with two names", decoy, "object 17 has two names");
    }
    in_spare_slot("a name in broken UTF-8", fixture_bitmap(3, 3, "univ\xC3"), "not plain text");
    in_spare_slot("a name in good UTF-8", fixture_bitmap(3, 3, "Jos\xC3\xA9"), "");
    {
        auto v = menu;
        v.back().name = "UNIV14";
        cases.push_back({"the font's name in capitals", menu_dat_rules, fixture_body(v), ""});
    }
    {
        FixtureObject crowded = fixture_bitmap(3, 3);
        crowded.other_properties = MAX_PROPERTIES + 1;
        in_spare_slot("an object with too many properties", crowded, "has too many properties");
    }
    return cases;
}

TEST_F(Checker, HostileObjectsAreRefusedBeforeAllegroReadsThem) {
    for (const BytesCase& c : hostile_cases()) {
        std::string fault = check(c.bytes, c.rules());
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(fault, "") << c.situation;
        } else {
            EXPECT_NE(fault.find(c.expected), std::string::npos) << c.situation << ": got \"" << fault << "\"";
        }
    }
}

// The checker finds the named font where Allegro's find_datafile_object does,
// and gives the memory the load will need.
TEST_F(Checker, VerdictLocatesTheFontAndSizesTheLoad) {
    auto menu = good_menu_objects();
    menu.push_back(fixture_font_ranges("univ14", {{1, 32, 126}}));  // a second font of the same name
    Bytes bytes = fixture_body(menu);
    DatafileVerdict verdict = inspect_datafile_bytes(bytes.data(), bytes.size(), menu_dat_rules());
    ASSERT_EQ(verdict.message(), "");
    EXPECT_EQ(verdict.named_index, 21);
    for (const RealFile& f : REAL_FILES) {
        DatafileVerdict real = inspect_datafile(built_file(f.name), f.rules());
        ASSERT_EQ(real.message(), "") << f.name;
        // Loaded at 32 bits, the pictures take at least 4 bytes a stored pixel
        // byte's worth of the file; far less than the checker's file limit times ten.
        EXPECT_GT(real.load_bytes, unpacked_bytes(built_file(f.name)).size()) << f.name;
        EXPECT_LT(real.load_bytes, MAX_DATAFILE_BYTES * 10) << f.name;
    }
}

// A packed file that unpacks to more than the limit is refused without
// being kept whole in memory.
TEST_F(Checker, FileUnpackingBeyondTheLimitIsRefused) {
    ScratchDir dir("rotorduel-check");
    Bytes huge = fixture_body(good_sfx_objects());
    huge.resize(MAX_DATAFILE_BYTES + 1, 0);
    std::string path = dir.file("huge.dat");
    ASSERT_TRUE(write_fixture_file(path, huge, true));
    EXPECT_NE(check_datafile(path, sfx_dat_rules()).find("is too large: over 16 MB"), std::string::npos);
}

TEST_F(Checker, BrokenBytesFailWithWordsNamingTheFault) {
    for (const BytesCase& c : bytes_cases()) {
        std::string fault = check(c.bytes, c.rules());
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(fault, "") << c.situation;
        } else {
            EXPECT_NE(fault.find(c.expected), std::string::npos) << c.situation << ": got \"" << fault << "\"";
        }
    }
}

// Files on disk: the reader's own faults, and both packed and plain files.
TEST_F(Checker, FilesOnDiskFailWithWordsNamingTheFault) {
    ScratchDir dir("rotorduel-check");
    struct FileCase {
        const char* situation;
        Bytes body;         // written through the packfile layer, unless raw
        bool packed;
        bool raw;           // write the bytes as they are, without packfile magic
        const char* expected;
    };
    auto graphics = good_graphics_objects();
    auto few = graphics;
    few.resize(3);
    const FileCase cases[] = {
        {"good, packed", fixture_body(graphics), true, false, ""},
        {"good, plain", fixture_body(graphics), false, false, ""},
        {"three objects, packed", fixture_body(few), true, false, "too few objects: found 3, needs 24"},
        {"empty file", Bytes{}, false, true, "is empty"},
        {"text file", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, false, true, "is not a datafile"},
        {"plain magic and nothing else", Bytes{}, false, false, "truncated"},
        {"packed, wrong inner magic", Bytes{'B', 'A', 'D', '!', 0, 0, 0, 0}, true, false, "is not a datafile"},
    };
    int n = 0;
    for (const FileCase& c : cases) {
        std::string path = dir.file("case" + std::to_string(n++) + ".dat");
        if (c.raw) {
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            if (!c.body.empty()) std::fwrite(c.body.data(), 1, c.body.size(), f);
            std::fclose(f);
        } else {
            ASSERT_TRUE(write_fixture_file(path, c.body, c.packed));
        }
        std::string fault = check_datafile(path, graphics_dat_rules());
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(fault, "") << c.situation;
        } else {
            EXPECT_NE(fault.find(c.expected), std::string::npos) << c.situation << ": got \"" << fault << "\"";
            EXPECT_NE(fault.find(path), std::string::npos) << c.situation << ": the message names the file";
        }
    }
    std::string missing = check_datafile(dir.file("nothing here.dat"), graphics_dat_rules());
    EXPECT_NE(missing.find("\"" + dir.file("nothing here.dat") + "\" is missing"), std::string::npos) << missing;
    EXPECT_NE(check_datafile(dir.path(), graphics_dat_rules()).find("unreadable"), std::string::npos);
    if (geteuid() != 0) {  // root reads every file regardless of its permissions
        std::string locked = dir.file("locked.dat");
        ASSERT_TRUE(write_fixture_file(locked, fixture_body(graphics), true));
        chmod(locked.c_str(), 0);
        EXPECT_NE(check_datafile(locked, graphics_dat_rules()).find("unreadable"), std::string::npos);
    }
}

// Where a cut of a datafile can fall, found by walking its records as the
// checker's own walk would: every byte of the header, of each property and
// of each object header (so every field boundary), and both ends of every
// object's contents. Nested datafiles are walked into; inside any other
// object's contents a cut is sampled: its first and last 16 bytes, 64 evenly
// spaced points and 16 seeded random ones. Cuts inside the contents all meet
// the same check (the object's size against the bytes left), so these stand
// for every byte there. Returns false when the bytes are not a datafile walk.
bool truncation_cuts(const Bytes& b, size_t pos, size_t end, int depth, std::mt19937& rng, std::set<size_t>& cuts) {
    auto u32 = [&](size_t at) {
        return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
    };
    auto every = [&](size_t from, size_t to) {
        for (size_t at = from; at < to; at++) cuts.insert(at);
    };
    if (depth == 0) {  // the magic number
        if (end - pos < 4) return false;
        every(pos, pos + 4);
        pos += 4;
    }
    if (end - pos < 4) return false;
    uint32_t count = u32(pos);
    every(pos, pos + 4);
    pos += 4;
    for (uint32_t i = 0; i < count; i++) {
        while (end - pos >= 4 && u32(pos) == uint32_t(DAT_PROPERTY)) {
            if (end - pos < 12 || u32(pos + 8) > end - pos - 12) return false;
            size_t property_end = pos + 12 + u32(pos + 8);
            every(pos, property_end);  // tag, type, size and the (short) value
            pos = property_end;
        }
        if (end - pos < 12) return false;
        uint32_t type = u32(pos), stored = u32(pos + 4);
        every(pos, pos + 12);
        pos += 12;
        if (stored > end - pos) return false;
        size_t body_end = pos + stored;
        cuts.insert(pos);
        cuts.insert(body_end);
        if (type == uint32_t(DAT_FILE)) {
            if (!truncation_cuts(b, pos, body_end, depth + 1, rng, cuts)) return false;
        } else if (stored > 0) {
            every(pos, pos + std::min<size_t>(stored, 16));
            every(body_end - std::min<size_t>(stored, 16), body_end);
            for (size_t k = 1; k < 64; k++) cuts.insert(pos + stored * k / 64);
            for (int k = 0; k < 16; k++) cuts.insert(pos + rng() % stored);
        }
        pos = body_end;
    }
    return pos == end;
}

// Cuts of every real datafile at each of those places are refused, and the
// walk never reads a byte past the cut (the bytes beyond it are poisoned
// under ASan).
TEST_F(Checker, TruncationsOfTheRealFilesAreRefusedWithoutOverreading) {
    std::mt19937 rng(20261216);
    for (const RealFile& f : REAL_FILES) {
        Bytes bytes = unpacked_bytes(built_file(f.name));
        bytes.shrink_to_fit();
        ASSERT_GT(bytes.size(), 8u) << f.name;
        DatafileRules rules = f.rules();
        ASSERT_EQ(check(bytes, rules), "") << f.name;
        std::set<size_t> cuts;
        ASSERT_TRUE(truncation_cuts(bytes, 0, bytes.size(), 0, rng, cuts)) << f.name << " could not be walked";
        cuts.erase(bytes.size());  // the whole file, which passes
        // The header and at least one record with its contents' two ends.
        ASSERT_GT(cuts.size(), 8u + 12u + 2u) << f.name;
        ASSERT_EQ(*cuts.begin(), 0u) << f.name;
        // From the longest cut down, so that all bytes past the current cut are poisoned.
        unsigned char* data = bytes.data();
        size_t poisoned_from = bytes.size(), refused = 0;
        for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
            size_t len = *it;
            POISON(data + len, poisoned_from - len);
            poisoned_from = len;
            if (!check_datafile_bytes(data, len, rules).empty()) refused++;
            else ADD_FAILURE() << f.name << " cut to " << len << " bytes passes";
        }
        UNPOISON(data, bytes.size());
        EXPECT_EQ(refused, cuts.size()) << f.name;
    }
}

// Seeded random damage to the real files and to the small fixtures never
// crashes or over-reads (the sanitizer build catches any stray read).
TEST_F(Checker, RandomDamageNeverCrashes) {
    std::mt19937 rng(20261215);
    struct Subject {
        Bytes bytes;
        DatafileRules rules;
    };
    std::vector<Subject> subjects;
    for (const RealFile& f : REAL_FILES) subjects.push_back({unpacked_bytes(built_file(f.name)), f.rules()});
    subjects.push_back({fixture_body(good_graphics_objects()), graphics_dat_rules()});
    subjects.push_back({fixture_body(good_sfx_objects()), sfx_dat_rules()});
    auto menu = good_menu_objects();
    menu[20] = fixture_nested({fixture_bitmap(1, 1), fixture_sample(2), fixture_font("inner")});
    subjects.push_back({fixture_body(menu), menu_dat_rules()});
    int refused = 0, runs = 0;
    for (Subject& s : subjects) {
        s.bytes.shrink_to_fit();
        ASSERT_EQ(check(s.bytes, s.rules), "");
        bool big = s.bytes.size() > 200000;
        for (int round = 0; round < (big ? 600 : 3000); round++) {
            // Big files are mostly pixels; aim half the damage at their first headers.
            size_t span = (big && rng() % 2) ? std::min<size_t>(s.bytes.size(), 4096) : s.bytes.size();
            int changes = 1 + static_cast<int>(rng() % 4);
            std::vector<std::pair<size_t, unsigned char>> undo;
            for (int k = 0; k < changes; k++) {
                size_t at = rng() % span;
                undo.push_back({at, s.bytes[at]});
                s.bytes[at] = static_cast<unsigned char>(rng() % 3 == 0 ? 0xFF : rng());
            }
            size_t len = rng() % 4 == 0 ? rng() % (s.bytes.size() + 1) : s.bytes.size();
            // Poison everything past the input's end, so any stray read shows under ASan.
            POISON(s.bytes.data() + len, s.bytes.capacity() - len);
            if (!check_datafile_bytes(s.bytes.data(), len, s.rules).empty()) refused++;
            UNPOISON(s.bytes.data() + len, s.bytes.capacity() - len);
            runs++;
            for (auto it = undo.rbegin(); it != undo.rend(); ++it) s.bytes[it->first] = it->second;
        }
    }
    // Most damage lands somewhere that matters; a checker that accepts
    // everything would refuse none.
    EXPECT_GT(refused, runs / 4);
}

} // namespace
