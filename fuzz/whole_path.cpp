/*
 * Puts one input through a datafile's whole life: it is stored in a scratch file, checked against
 * one of three rule sets, loaded both by Allegro and from the checked bytes, compared, looked up,
 * drawn and unloaded. A refusal by the checker is an ordinary result and ends the run early. Once
 * the checker has accepted a file, any later disagreement aborts the process, because acceptance
 * promises that the rest works. The comparison walks both loaded arrays in step, calls itself for
 * nested datafiles and answers in words, an empty string meaning no difference.
 */
#include "whole_path.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "data/datafile_check.h"
#include "data/datafile_load.h"

namespace {

// Stops the run loudly: the checker accepted something the game cannot use.
[[noreturn]] void mismatch(const char* what) {
    // The message goes out before the abort, which a fuzzer takes as a crash and so keeps the
    // input that caused it.
    std::fprintf(stderr, "whole path: %s\n", what);
    std::abort();
}

// The strings the game draws, and every printable character.
const char* const GAME_TEXTS[] = {
    "Player 1", "Player 2", "PAUSED",
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
};

// Draws text with a font the ways the game does: plain, over a colour, centred.
void draw_texts(BITMAP* target, FONT* with) {
    for (const char* text : GAME_TEXTS) {
        // The text goes through "%s" because the printable characters include a percent sign,
        // which would otherwise be read as a format.
        textprintf_ex(target, with, 5, 5, makecol(255, 255, 255), -1, "%s", text);
        textprintf_ex(target, with, 544, 6, makecol(255, 255, 255), makecol(0, 0, 0), "%s", text);
        textprintf_centre_ex(target, with, 400, 300, makecol(0, 0, 0), -1, "%s", text);
        if (text_length(with, text) < 0 || text_height(with) < 0) mismatch("a font of negative size");
    }
}

// Draws one loaded object the way a picture or font of its type is drawn.
void draw_object(BITMAP* target, const DATAFILE& object) {
    switch (object.type) {
    case DAT_BITMAP: {
        BITMAP* picture = static_cast<BITMAP*>(object.dat);
        draw_sprite(target, picture, 10, 10);
        // Ends 10 pixels short of the right and bottom edges: a 64 wide picture starts at x 726.
        // One of 800x600 starts at -10, -10, so large pictures exercise clipping too.
        masked_blit(picture, target, 0, 0, 790 - picture->w, 590 - picture->h, picture->w, picture->h);
        break;
    }
    case DAT_RLE_SPRITE: draw_rle_sprite(target, static_cast<RLE_SPRITE*>(object.dat), 20, 20); break;
    case DAT_FONT: draw_texts(target, static_cast<FONT*>(object.dat)); break;
    default: break;
    }
}

} // namespace

// Allegro must already be running. The scratch file is overwritten by each call that has input and
// is left in place for the caller to remove. Empty input returns the untouched result.
WholePathResult run_whole_path(const uint8_t* data, std::size_t size, const std::string& scratch_path) {
    WholePathResult result;
    if (size < 1) return result;
    static const DatafileRules rules[] = {graphics_dat_rules(), sfx_dat_rules(), menu_dat_rules()};
    // The first byte steers the run and is not stored. A 1 picks the sfx rules (1 % 3) and gets
    // the header written for it; a 5 picks the menu rules (5 % 3 is 2) and, with bit 4 set, is
    // stored just as it came.
    const DatafileRules& rule = rules[data[0] % 3];
    bool as_stored = (data[0] & 4) != 0;

    FILE* out = std::fopen(scratch_path.c_str(), "wb");
    if (!out) mismatch("cannot write the scratch file");
    if (!as_stored) std::fwrite("slh.", 1, 4, out);  // a plain (unpacked) packfile
    std::fwrite(data + 1, 1, size - 1, out);
    // Closing flushes the buffered bytes, so the checker and Allegro, which open the file by its
    // path, see all of it.
    std::fclose(out);

    // Filled by the checker, so that the game's load below works from the very bytes that were
    // checked, while Allegro reads the file again for itself.
    std::unique_ptr<DatafileBytes> bytes;
    DatafileVerdict verdict = inspect_datafile(scratch_path, rule, &bytes);
    result.fault = verdict.message();
    if (!verdict.good()) return result;
    result.accepted = true;

    DATAFILE* by_allegro = load_datafile(scratch_path.c_str());
    if (!by_allegro) mismatch("the checker passed a file Allegro cannot load");
    DATAFILE* loaded = load_datafile_from_bytes(bytes->data, bytes->size);
    if (!loaded) mismatch("the checker passed a file the game cannot load from its bytes");
    std::string difference = first_difference(loaded, by_allegro);
    if (!difference.empty()) {
        std::fprintf(stderr, "whole path: %s\n", difference.c_str());
        mismatch("the game's load differs from Allegro's");
    }
    // Allegro's copy served only for the comparison; everything below uses the game's own.
    unload_datafile(by_allegro);
    int count = 0;
    while (loaded[count].type != DAT_END) count++;
    // The loop below indexes by the rule's positions without looking for DAT_END, so there must be
    // at least that many objects. Extra ones are allowed, and are drawn as well.
    if (count < static_cast<int>(rule.objects.size())) mismatch("fewer objects loaded than checked");

    // The game's look-ups: each position's type and picture size.
    for (std::size_t i = 0; i < rule.objects.size(); i++) {
        const ObjectRule& want = rule.objects[i];
        const DATAFILE& got = loaded[i];
        if (!got.dat) mismatch("an object loaded empty");
        // A wanted type of 0 accepts any type, as a maximum width or height of 0 below sets no
        // upper limit.
        if (want.type != 0 && got.type != want.type) mismatch("an object of another type than checked");
        if (got.type == DAT_BITMAP) {
            BITMAP* picture = static_cast<BITMAP*>(got.dat);
            if (picture->w < want.min_w || picture->h < want.min_h || (want.max_w && picture->w > want.max_w) ||
                (want.max_h && picture->h > want.max_h))
                mismatch("a picture of another size than checked");
        }
        if (got.type == DAT_SAMPLE && static_cast<SAMPLE*>(got.dat)->len < 1) mismatch("an empty sample");
    }

    BITMAP* target = create_bitmap(800, 600);
    clear_to_color(target, makecol(255, 0, 255));
    if (!rule.named_object.empty()) {
        DATAFILE* named = find_datafile_object(loaded, rule.named_object.c_str());
        // The pointer difference is the object's position in the array: the fourth object gives 3,
        // which must be the index the checker reported.
        if (!named || named - loaded != verdict.named_index) mismatch("Allegro finds another named object than the checker");
        if (named->type != rule.named_type) mismatch("the named object is of another type than checked");
    }
    for (int i = 0; i < count; i++) draw_object(target, loaded[i]);
    destroy_bitmap(target);
    unload_datafile(loaded);
    return result;
}

namespace {

std::string object_words(int index, const char* what) { return "object " + std::to_string(index) + ": " + what; }

// The test for zero comes first because memcmp may not be given null pointers even for no bytes,
// and an empty MIDI track may have no data.
bool same_bytes(const void* a, const void* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

// The same pixels in the top left w x h of two pictures of one depth.
bool same_pixels(BITMAP* a, BITMAP* b, int w, int h) {
    // Rounds the depth up to whole bytes: 15 bits give 2 bytes a pixel, 24 give 3. Rows are
    // compared one by one through their line pointers, and both pictures must be at least w x h.
    std::size_t row = static_cast<std::size_t>(w) * ((bitmap_color_depth(a) + 7) / 8);
    for (int y = 0; y < h; y++)
        if (!same_bytes(a->line[y], b->line[y], row)) return false;
    return true;
}

// Two pictures of one depth and size with the same pixels.
bool same_bitmap(BITMAP* a, BITMAP* b) {
    // Depth and size are settled before the pixels, so no row is read beyond the smaller picture.
    return bitmap_color_depth(a) == bitmap_color_depth(b) && a->w == b->w && a->h == b->h && same_pixels(a, b, a->w, a->h);
}

// Two fonts with the same character ranges that draw each character alike.
bool same_font(FONT* a, FONT* b) {
    int ranges = get_font_ranges(a);
    // Returns before the bitmaps exist; after that, differences only clear the flag, so that the
    // loops end and the clean-up at the bottom still runs.
    if (ranges != get_font_ranges(b) || text_height(a) != text_height(b)) return false;
    const int side = MAX_GLYPH_SIDE + 4;
    BITMAP* pa = create_bitmap_ex(32, side, side);
    BITMAP* pb = create_bitmap_ex(32, side, side);
    // A palette of 256 different colours, so that a colour font's glyphs
    // drawn in their own colours show every pixel value.
    PALETTE distinct;
    // Red holds the low six bits of the index and green the high six, so no two entries match: 200
    // gives 8, 50, 55 and 136 gives 8, 34, 55.
    for (int i = 0; i < PAL_SIZE; i++) distinct[i] = RGB{static_cast<unsigned char>(i & 63), static_cast<unsigned char>(i >> 2), static_cast<unsigned char>(63 - (i & 63)), 0};
    select_palette(distinct);
    bool same = true;
    for (int r = 0; r < ranges && same; r++) {
        int first = get_font_range_begin(a, r), last = get_font_range_end(a, r);
        same = first == get_font_range_begin(b, r) && last == get_font_range_end(b, r);
        for (int ch = first; ch <= last && same; ch++) {
            char text[8];
            // The inner call writes the character and returns its length in bytes, which is where
            // the terminator goes; in UTF-8 a character may take several.
            usetc(text + usetc(text, ch), 0);
            int length = text_length(a, text);
            same = length == text_length(b, text);
            // Text is drawn at 1, 1, so the compared area leaves a border of one pixel: a
            // character 10 wide compares 12 columns. The limit keeps the area inside the bitmaps.
            int w = std::min(length, side - 2) + 2, h = std::min(text_height(a), side - 2) + 2;
            for (int colour : {-1, 0xFFFFFF}) {  // a colour font's own colours, and any font as a mask
                // Both grounds are painted afresh for each pass, so nothing left by an earlier
                // character can hide or fake a difference.
                rectfill(pa, 0, 0, w - 1, h - 1, 0x123456);
                rectfill(pb, 0, 0, w - 1, h - 1, 0x123456);
                textout_ex(pa, a, text, 1, 1, colour, 0);
                textout_ex(pb, b, text, 1, 1, colour, 0);
                same = same && same_pixels(pa, pb, w, h);
            }
        }
    }
    unselect_palette();
    destroy_bitmap(pa);
    destroy_bitmap(pb);
    return same;
}

std::string difference_at(int i, const DATAFILE& a, const DATAFILE& b) {
    // Types must agree first, since the casts below read both objects as the type of the first.
    if (a.type != b.type) return object_words(i, "types differ");
    if (a.size != b.size) return object_words(i, "sizes differ");
    for (int p = 0;; p++) {
        // A missing property list counts as an empty one. With two properties against three, only
        // the first list has ended at p = 2, and the counts are reported as different.
        bool end_a = !a.prop || a.prop[p].type == DAT_END, end_b = !b.prop || b.prop[p].type == DAT_END;
        if (end_a || end_b) {
            if (end_a != end_b) return object_words(i, "property counts differ");
            break;
        }
        if (a.prop[p].type != b.prop[p].type || std::strcmp(a.prop[p].dat, b.prop[p].dat) != 0)
            return object_words(i, "properties differ");
    }
    switch (a.type) {
    case DAT_FILE: {
        // The inner answer is put behind the outer position, as in "object 2: nested datafile:
        // object 0: bitmaps differ".
        std::string nested = first_difference(static_cast<DATAFILE*>(a.dat), static_cast<DATAFILE*>(b.dat));
        return nested.empty() ? "" : object_words(i, "nested datafile: ") + nested;
    }
    case DAT_BITMAP:
        return same_bitmap(static_cast<BITMAP*>(a.dat), static_cast<BITMAP*>(b.dat)) ? "" : object_words(i, "bitmaps differ");
    case DAT_RLE_SPRITE: {
        auto* ra = static_cast<RLE_SPRITE*>(a.dat);
        auto* rb = static_cast<RLE_SPRITE*>(b.dat);
        bool same = ra->w == rb->w && ra->h == rb->h && ra->color_depth == rb->color_depth && ra->size == rb->size &&
                    same_bytes(ra->dat, rb->dat, static_cast<std::size_t>(ra->size));
        return same ? "" : object_words(i, "sprites differ");
    }
    case DAT_SAMPLE: {
        auto* sa = static_cast<SAMPLE*>(a.dat);
        auto* sb = static_cast<SAMPLE*>(b.dat);
        // The length counts sample positions, not bytes: 1000 of them in 16-bit stereo take 4000
        // bytes.
        std::size_t bytes = std::size_t(sa->len) * (sa->bits == 8 ? 1 : 2) * (sa->stereo ? 2 : 1);
        bool same = sa->bits == sb->bits && sa->stereo == sb->stereo && sa->freq == sb->freq && sa->priority == sb->priority &&
                    sa->len == sb->len && sa->loop_start == sb->loop_start && sa->loop_end == sb->loop_end &&
                    sa->param == sb->param && same_bytes(sa->data, sb->data, bytes);
        return same ? "" : object_words(i, "samples differ");
    }
    case DAT_FONT:
        return same_font(static_cast<FONT*>(a.dat), static_cast<FONT*>(b.dat)) ? "" : object_words(i, "fonts differ");
    case DAT_MIDI: {
        auto* ma = static_cast<MIDI*>(a.dat);
        auto* mb = static_cast<MIDI*>(b.dat);
        if (ma->divisions != mb->divisions) return object_words(i, "tunes differ");
        for (int t = 0; t < MIDI_TRACKS; t++)
            if (ma->track[t].len != mb->track[t].len ||
                !same_bytes(ma->track[t].data, mb->track[t].data, static_cast<std::size_t>(ma->track[t].len)))
                return object_words(i, "tunes differ");
        return "";
    }
    case DAT_C_SPRITE: case DAT_XC_SPRITE: return "";  // compiled code: nothing to compare byte for byte
    default:
        // One size serves both sides because unequal sizes were reported above.
        return same_bytes(a.dat, b.dat, static_cast<std::size_t>(a.size)) ? "" : object_words(i, "raw bytes differ");
    }
}

} // namespace

std::string first_difference(const DATAFILE* a, const DATAFILE* b) {
    for (int i = 0;; i++) {
        // Both arrays must end in DAT_END. Three objects against four stop at i = 3, where only
        // one has ended, so neither array is read past its end.
        if (a[i].type == DAT_END || b[i].type == DAT_END)
            return a[i].type == b[i].type ? "" : "object counts differ";
        std::string difference = difference_at(i, a[i], b[i]);
        if (!difference.empty()) return difference;
    }
}
