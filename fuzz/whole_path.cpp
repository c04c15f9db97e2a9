#include "whole_path.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>

#include "datafile_check.h"

namespace {

// Stops the run loudly: the checker accepted something the game cannot use.
[[noreturn]] void mismatch(const char* what) {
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
        masked_blit(picture, target, 0, 0, 790 - picture->w, 590 - picture->h, picture->w, picture->h);
        break;
    }
    case DAT_RLE_SPRITE: draw_rle_sprite(target, static_cast<RLE_SPRITE*>(object.dat), 20, 20); break;
    case DAT_FONT: draw_texts(target, static_cast<FONT*>(object.dat)); break;
    default: break;
    }
}

} // namespace

WholePathResult run_whole_path(const uint8_t* data, std::size_t size, const std::string& scratch_path) {
    WholePathResult result;
    if (size < 1) return result;
    static const DatafileRules rules[] = {graphics_dat_rules(), sfx_dat_rules(), menu_dat_rules()};
    const DatafileRules& rule = rules[data[0] % 3];
    bool as_stored = (data[0] & 4) != 0;

    FILE* out = std::fopen(scratch_path.c_str(), "wb");
    if (!out) mismatch("cannot write the scratch file");
    if (!as_stored) std::fwrite("slh.", 1, 4, out);  // a plain (unpacked) packfile
    std::fwrite(data + 1, 1, size - 1, out);
    std::fclose(out);

    DatafileVerdict verdict = inspect_datafile(scratch_path, rule);
    result.fault = verdict.message();
    if (!verdict.good()) return result;
    result.accepted = true;

    DATAFILE* loaded = load_datafile(scratch_path.c_str());
    if (!loaded) mismatch("the checker passed a file Allegro cannot load");
    int count = 0;
    while (loaded[count].type != DAT_END) count++;
    if (count < static_cast<int>(rule.objects.size())) mismatch("fewer objects loaded than checked");

    // The game's look-ups: each position's type and picture size.
    for (std::size_t i = 0; i < rule.objects.size(); i++) {
        const ObjectRule& want = rule.objects[i];
        const DATAFILE& got = loaded[i];
        if (!got.dat) mismatch("an object loaded empty");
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
        if (!named || named - loaded != verdict.named_index) mismatch("Allegro finds another named object than the checker");
        if (named->type != rule.named_type) mismatch("the named object is of another type than checked");
    }
    for (int i = 0; i < count; i++) draw_object(target, loaded[i]);
    destroy_bitmap(target);
    unload_datafile(loaded);
    return result;
}
