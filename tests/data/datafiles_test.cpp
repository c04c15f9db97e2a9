// The generated datafiles as the game loads them: catalogue order, types and
// names, the sizes the drawing code relies on, transparency, the font's
// characters, the sounds' levels and loops, and byte-identical rebuilds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "allegro_env.h"
#include "data/catalogue.h"
#include "scratch_dir.h"

namespace {

DATAFILE* graphics = nullptr;  // Graphics.dat as loaded at 32 bits
DATAFILE* sfx = nullptr;       // Sfx.dat
DATAFILE* menu = nullptr;      // Menu Graphics.dat

class Datafiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        init_allegro_headless();
        graphics = load_datafile(built_file("Graphics.dat").c_str());
        sfx = load_datafile(built_file("Sfx.dat").c_str());
        menu = load_datafile(built_file("Menu Graphics.dat").c_str());
    }
    static void TearDownTestSuite() {
        for (DATAFILE** d : {&graphics, &sfx, &menu}) {
            if (*d) unload_datafile(*d);
            *d = nullptr;
        }
    }
    void SetUp() override {
        ASSERT_NE(graphics, nullptr);
        ASSERT_NE(sfx, nullptr);
        ASSERT_NE(menu, nullptr);
    }
};

int object_count(const DATAFILE* d) {
    int n = 0;
    while (d[n].type != DAT_END) n++;
    return n;
}

std::string object_name(const DATAFILE& o) {
    const char* name = get_datafile_property(&o, DAT_NAME);
    return name ? name : "";
}

BITMAP* bitmap_at(const DATAFILE* d, int index) { return static_cast<BITMAP*>(d[index].dat); }
SAMPLE* sample_at(const DATAFILE* d, int index) { return static_cast<SAMPLE*>(d[index].dat); }

bool is_magenta(BITMAP* b, int x, int y) { return getpixel(b, x, y) == makecol32(255, 0, 255); }

// Each file holds its catalogue's objects in order, of their types and
// names, the menu's font after them; every picture loaded at 32 bits.
TEST_F(Datafiles, EachFileHoldsItsCatalogueInOrder) {
    struct FileCase {
        const DatafileCatalogue& catalogue;
        DATAFILE* const& loaded;
    } files[] = {{GRAPHICS_FILE, graphics}, {SOUND_FILE, sfx}, {MENU_FILE, menu}};
    for (const FileCase& f : files) {
        SCOPED_TRACE(f.catalogue.file);
        int by_name = f.catalogue.named_object ? 1 : 0;
        ASSERT_EQ(object_count(f.loaded), f.catalogue.count + by_name);
        for (int i = 0; i < f.catalogue.count; i++) {
            const CatalogueEntry& entry = f.catalogue.objects[i];
            EXPECT_EQ(object_name(f.loaded[i]), entry.name) << i;
            // Spare slots accept anything; the generator fills them with a bitmap.
            EXPECT_EQ(f.loaded[i].type, entry.rule.type ? entry.rule.type : DAT_BITMAP) << i;
            if (f.loaded[i].type == DAT_BITMAP) {
                EXPECT_EQ(bitmap_color_depth(bitmap_at(f.loaded, i)), 32) << i;
            }
        }
        if (by_name) {
            EXPECT_EQ(object_name(f.loaded[f.catalogue.count]), f.catalogue.named_object);
            EXPECT_EQ(f.loaded[f.catalogue.count].type, f.catalogue.named_type);
        }
    }
}

// Size limits: exact sizes where the drawing code has fixed scratch bitmaps,
// ranges elsewhere.
TEST_F(Datafiles, PicturesHaveTheSizesTheDrawingReliesOn) {
    struct SizeCase {
        const char* what;
        DATAFILE** file;
        int index;
        int min_w, min_h, max_w, max_h;
    };
    const SizeCase cases[] = {
        {"helicopter 1 sheet", &graphics, 3, 487, 45, 4096, 4096},
        {"helicopter 2 sheet", &graphics, 4, 487, 45, 4096, 4096},
        {"tail rotor", &graphics, 18, 34, 34, 34, 34},
        {"main rotor", &graphics, 22, 68, 68, 68, 68},
        {"overlay", &graphics, 23, 80, 44, 80, 44},
        {"clear ground", &graphics, 6, 800, 1, 4096, 99},
        {"rain ground", &graphics, 16, 800, 1, 4096, 99},
        {"snow ground", &graphics, 20, 800, 1, 4096, 99},
        {"bullet", &graphics, 5, 1, 1, 16, 16},
        {"credits picture", &menu, 8, 1, 1, 250, 220},
        {"menu tail rotor", &menu, 16, 1, 1, 68, 68},
        {"menu main rotor", &menu, 18, 1, 1, 136, 136},
    };
    for (const SizeCase& c : cases) {
        BITMAP* b = bitmap_at(*c.file, c.index);
        EXPECT_GE(b->w, c.min_w) << c.what;
        EXPECT_GE(b->h, c.min_h) << c.what;
        EXPECT_LE(b->w, c.max_w) << c.what;
        EXPECT_LE(b->h, c.max_h) << c.what;
    }
}

// The six menu items and the highlight share one size: the layout places
// the highlight on an item's corner.
TEST_F(Datafiles, MenuItemsAndHighlightShareOneSize) {
    const int items[] = {7, 9, 11, 12, 14, 19, 15};
    BITMAP* first = bitmap_at(menu, items[0]);
    for (int index : items) {
        EXPECT_EQ(bitmap_at(menu, index)->w, first->w) << index;
        EXPECT_EQ(bitmap_at(menu, index)->h, first->h) << index;
    }
}

// Six 80x44 frames at (1 + 81k, 1), the margin and gaps between them magenta,
// each frame with a helicopter in it.
TEST_F(Datafiles, BodySheetsHoldSixFramesInTheirGrid) {
    for (int index : {3, 4}) {
        BITMAP* sheet = bitmap_at(graphics, index);
        for (int x = 0; x < 487; x++) EXPECT_TRUE(is_magenta(sheet, x, 0)) << "sheet " << index << " top margin x " << x;
        for (int k = 0; k <= 6; k++)
            for (int y = 0; y < 45; y++)
                EXPECT_TRUE(is_magenta(sheet, 81 * k, y)) << "sheet " << index << " gap " << k << " y " << y;
        for (int k = 0; k < 6; k++) {
            int painted = 0;
            for (int y = 1; y < 45; y++)
                for (int x = 1 + 81 * k; x < 81 + 81 * k; x++) painted += !is_magenta(sheet, x, y);
            EXPECT_GT(painted, 80 * 44 / 8) << "sheet " << index << " frame " << k << " is nearly empty";
        }
    }
}

// Pictures drawn masked or turned keep magenta where nothing must show.
TEST_F(Datafiles, TransparentPartsAreMagenta) {
    struct Corners {
        const char* what;
        DATAFILE** file;
        int index;
    };
    const Corners corners[] = {
        {"tail rotor", &graphics, 18}, {"main rotor", &graphics, 22}, {"cloud 0", &graphics, 8},
        {"cloud 1", &graphics, 9},     {"cloud 2", &graphics, 10},    {"cloud 3", &graphics, 11},
        {"bullet", &graphics, 5},      {"overlay", &graphics, 23},    {"menu tail rotor", &menu, 16},
        {"menu main rotor", &menu, 18}, {"credits picture", &menu, 8}, {"menu cloud 0", &menu, 3},
        {"menu cloud 1", &menu, 4},    {"menu cloud 2", &menu, 5},    {"menu cloud 3", &menu, 6},
    };
    for (const Corners& c : corners) {
        BITMAP* b = bitmap_at(*c.file, c.index);
        EXPECT_TRUE(is_magenta(b, 0, 0)) << c.what;
        EXPECT_TRUE(is_magenta(b, b->w - 1, 0)) << c.what;
        EXPECT_TRUE(is_magenta(b, 0, b->h - 1)) << c.what;
        EXPECT_TRUE(is_magenta(b, b->w - 1, b->h - 1)) << c.what;
    }
    // The overlay shows only through the body's windows: most of it is empty.
    BITMAP* overlay = bitmap_at(graphics, 23);
    int clear = 0, glass = 0;
    for (int y = 0; y < overlay->h; y++)
        for (int x = 0; x < overlay->w; x++) (is_magenta(overlay, x, y) ? clear : glass)++;
    EXPECT_GT(clear, glass);
    EXPECT_GT(glass, 0);
    // The highlight is a frame: the item shows through its middle.
    BITMAP* highlight = bitmap_at(menu, 15);
    EXPECT_TRUE(is_magenta(highlight, highlight->w / 2, highlight->h / 2));
    EXPECT_FALSE(is_magenta(highlight, 0, highlight->h / 2));
}

// Every text the game prints.
const char* const GAME_TEXTS[] = {
    "Player 1 keys:", "Right...........Right arrow key", "Left.............Left arrow key",
    "Up................Up arrow key", "Down.........Down arrow key", "Shoot.........Enter key", "Player 2 keys:",
    "Right...........D key", "Left.............A key", "Up................W key", "Down.........S key",
    "Shoot.........Ctrl key", "Programming......................................",
    "Graphics...............................................", "Original Concept.............................",
    "Beta Testing......................................", "Alpha Testing.....................................",
    "Product Support..............................", "Catering................................................",
    "Me", "Them", "Him", "You", "Us", "Sorry, no options available...", "Player 1", "Player 2",
    "2026 Rotor Duel Studio"};

class MenuFont : public ::testing::Test {
protected:
    static DATAFILE* object;  // the font loaded on its own, as the game does
    static void SetUpTestSuite() {
        init_allegro_headless();
        object = load_datafile_object(built_file("Menu Graphics.dat").c_str(), "univ14");
    }
    static void TearDownTestSuite() {
        if (object) unload_datafile_object(object);
        object = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->type, DAT_FONT);
    }
    FONT* font() const { return static_cast<FONT*>(object->dat); }
};
DATAFILE* MenuFont::object = nullptr;

// Counts the pixels a character sets when drawn in white at the top-left of
// a black bitmap twice the font's height, and the lowest row it reaches.
struct Ink {
    int pixels = 0;
    int lowest_row = -1;
};
Ink ink_of(FONT* f, int c) {
    int h = text_height(f);
    BITMAP* b = create_bitmap_ex(32, 64, 2 * h);
    clear_to_color(b, 0);
    char s[2] = {static_cast<char>(c), 0};
    textout_ex(b, f, s, 0, 0, makecol32(255, 255, 255), -1);
    Ink ink;
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            if (getpixel(b, x, y) != 0) {
                ink.pixels++;
                ink.lowest_row = y;
            }
    destroy_bitmap(b);
    return ink;
}

TEST_F(MenuFont, IsMonoAndAbout14PixelsHigh) {
    EXPECT_TRUE(is_mono_font(font()));
    EXPECT_EQ(text_height(font()), 14);
    // The text colour decides the ink: a mono font draws in the colour asked for.
    BITMAP* b = create_bitmap_ex(32, 32, 32);
    clear_to_color(b, 0);
    textout_ex(b, font(), "H", 0, 0, makecol32(0, 180, 0), -1);
    int green = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) green += getpixel(b, x, y) == makecol32(0, 180, 0);
    destroy_bitmap(b);
    EXPECT_GT(green, 10);
}

TEST_F(MenuFont, EveryCharacterOfEveryGameTextIsDrawn) {
    int h = text_height(font());
    for (const char* text : GAME_TEXTS)
        for (const char* p = text; *p; p++) {
            int c = static_cast<unsigned char>(*p);
            bool covered = false;
            for (int r = 0; r < get_font_ranges(font()); r++)
                covered |= c >= get_font_range_begin(font(), r) && c <= get_font_range_end(font(), r);
            EXPECT_TRUE(covered) << "'" << *p << "' of \"" << text << "\"";
            Ink ink = ink_of(font(), c);
            if (c != ' ') {
                EXPECT_GT(ink.pixels, 0) << "'" << *p << "' draws nothing";
            }
            EXPECT_LT(ink.lowest_row, h) << "'" << *p << "' reaches below the line";
        }
}

TEST_F(MenuFont, EveryPrintableCharacterHasAGlyphWithinTheLine) {
    int h = text_height(font());
    for (int c = 33; c < 127; c++) {
        Ink ink = ink_of(font(), c);
        EXPECT_GT(ink.pixels, 0) << "character " << c;
        EXPECT_LT(ink.lowest_row, h) << "character " << c;
    }
}

// The credit rows' left texts end before the right-hand column at x 367.
TEST_F(MenuFont, CreditRowsFitTheirColumn) {
    for (int i = 12; i <= 18; i++) EXPECT_LT(100 + text_length(font(), GAME_TEXTS[i]), 367) << GAME_TEXTS[i];
}

// A sample's values as signed numbers.
std::vector<int> signed_values(const SAMPLE* s) {
    std::vector<int> v(s->len);
    const unsigned short* d = static_cast<const unsigned short*>(s->data);
    for (unsigned long i = 0; i < s->len; i++) v[i] = static_cast<int>(d[i]) - 32768;
    return v;
}

// Root mean square of the loudest window of n samples.
double loudest_rms(const std::vector<int>& v, size_t n) {
    double best = 0, sum = 0;
    for (size_t i = 0; i < v.size(); i++) {
        sum += double(v[i]) * v[i];
        if (i >= n) sum -= double(v[i - n]) * v[i - n];
        best = std::max(best, sum);
    }
    return std::sqrt(best / double(std::min(n, v.size())));
}

TEST_F(Datafiles, SoundsAreSixteenBitMonoOfTheirLengths) {
    struct LengthCase {
        const char* what;
        double min_s, max_s;
    };
    const LengthCase lengths[] = {{"crash", 1.5, 2.5}, {"hit", 0.1, 0.6},  {"shot", 0.05, 0.2},
                                  {"engine", 0.5, 4}, {"rain", 2, 3}, {"thunder", 3, 5.5}};
    for (int i = 0; i < 6; i++) {
        SAMPLE* s = sample_at(sfx, i);
        EXPECT_EQ(s->bits, 16) << lengths[i].what;
        EXPECT_EQ(s->stereo, 0) << lengths[i].what;
        EXPECT_GE(s->freq, 22050) << lengths[i].what;
        double seconds = double(s->len) / s->freq;
        EXPECT_GE(seconds, lengths[i].min_s) << lengths[i].what;
        EXPECT_LE(seconds, lengths[i].max_s) << lengths[i].what;
    }
}

// Nothing clips, and every one-shot at volume 255 stands clearly above the
// engine at volume 90.
TEST_F(Datafiles, SoundLevelsAreBalanced) {
    std::vector<int> engine = signed_values(sample_at(sfx, 3));
    double engine_level = loudest_rms(engine, engine.size()) * 90 / 255;  // one-shots play at full volume
    for (int i = 0; i < 6; i++) {
        std::vector<int> v = signed_values(sample_at(sfx, i));
        int peak = 0;
        for (int x : v) peak = std::max(peak, std::abs(x));
        EXPECT_LT(peak, 32000) << i << " clips";
        EXPECT_GT(peak, 32768 / 4) << i << " is too quiet to hear";
        if (i == 3 || i == 4) continue;
        size_t window = sample_at(sfx, i)->freq / 20;  // the loudest 50 ms
        EXPECT_GT(loudest_rms(v, window), 2.0 * engine_level) << i << " drowns in the engine";
    }
}

// A loop's last sample leads into its first as smoothly as any two
// neighbours inside it: the jump is no bigger than a few typical steps.
TEST_F(Datafiles, LoopsJoinTheirEndToTheirStart) {
    for (int i : {3, 4}) {
        std::vector<int> v = signed_values(sample_at(sfx, i));
        double typical = 0;
        for (size_t k = 1; k < v.size(); k++) typical += std::abs(v[k] - v[k - 1]);
        typical /= double(v.size() - 1);
        EXPECT_LE(std::abs(v.front() - v.back()), 4 * typical) << "sample " << i;
    }
}

// Reads a whole file.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two runs of the generator make the same bytes as the build did.
TEST(Generator, RebuildsAreByteIdentical) {
    ScratchDir a("rotorduel-gen-a"), b("rotorduel-gen-b");
    std::string gen = "ASAN_OPTIONS=detect_leaks=0 '" + built_file("rotorduel-datgen") + "' ";
    ASSERT_EQ(std::system((gen + "'" + a.path() + "'").c_str()), 0);
    ASSERT_EQ(std::system((gen + "'" + b.path() + "'").c_str()), 0);
    for (const char* name : {"Graphics.dat", "Sfx.dat", "Menu Graphics.dat", "rotorduel.png", "rotorduel_icon.h",
                             "rotorduel-16.png", "rotorduel-32.png", "rotorduel-48.png", "rotorduel-128.png",
                             "rotorduel-256.png"}) {
        std::string first = file_bytes(a.file(name));
        EXPECT_GT(first.size(), 100u) << name;
        EXPECT_EQ(first, file_bytes(b.file(name))) << name;
        EXPECT_EQ(first, file_bytes(built_file(name))) << name;
    }
}

} // namespace
