#include "font.h"

#include <allegro.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

static const char* const MENU_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; // Debian's fonts-dejavu-core
static const int MENU_FONT_PIXELS = 13; // em size in pixels; the ink and a blank row under it make a 14-pixel line

// Sets pixel (x, y) of a glyph cell, ignoring pixels outside it.
static void set_glyph_pixel(MonoGlyph& g, int x, int y) {
    if (x < 0 || y < 0 || x >= g.w || y >= g.h) return;
    int stride = (g.w + 7) / 8;
    g.bits[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// Renders one character hinted for monochrome output; false if the face lacks it.
static bool load_mono_glyph(FT_Face face, int c) {
    return FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0;
}

// Renders each character into a cell of one common height, tall enough for
// the highest and lowest ink of the whole set, the baselines aligned.
MonoFont render_mono_font(const std::string& ttf_path, int pixel_size, int first, int last) {
    MonoFont font;
    font.first = first;
    font.last = last;
    FT_Library library;
    if (FT_Init_FreeType(&library)) return MonoFont{};
    FT_Face face;
    if (FT_New_Face(library, ttf_path.c_str(), 0, &face)) {
        FT_Done_FreeType(library);
        return MonoFont{};
    }
    FT_Set_Pixel_Sizes(face, 0, pixel_size);
    int ascent = 1, descent = 0;
    for (int c = first; c <= last; c++) {
        if (!load_mono_glyph(face, c) || face->glyph->bitmap.rows == 0) continue;
        ascent = std::max(ascent, face->glyph->bitmap_top);
        descent = std::max(descent, static_cast<int>(face->glyph->bitmap.rows) - face->glyph->bitmap_top);
    }
    int height = ascent + descent + 1;  // a blank row under the lowest ink, so lines never touch
    for (int c = first; c <= last; c++) {
        MonoGlyph g;
        g.h = height;
        if (!load_mono_glyph(face, c)) {
            g.w = pixel_size / 2;
            g.bits.assign(static_cast<size_t>((g.w + 7) / 8) * g.h, 0);
            font.glyphs.push_back(g);
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        int advance = static_cast<int>((slot->advance.x + 32) >> 6);
        int left = slot->bitmap_left;
        // A glyph whose ink starts left of the pen or reaches past its advance
        // widens its cell, so nothing is cut off.
        int shift = left < 0 ? -left : 0;
        int right = left + shift + static_cast<int>(bm.width);
        g.w = std::max(advance + shift, right);
        // Dots come in long runs that lead the eye across the credit rows;
        // a narrow dot keeps each run inside its column.
        if (c == '.') g.w = std::min(g.w, right + 1);
        if (g.w < 1) g.w = 1;
        g.bits.assign(static_cast<size_t>((g.w + 7) / 8) * g.h, 0);
        for (unsigned row = 0; row < bm.rows; row++) {
            const unsigned char* src = bm.buffer + static_cast<long>(row) * bm.pitch;
            for (unsigned col = 0; col < bm.width; col++) {
                bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[col / 8] & (0x80 >> (col % 8))) != 0
                                                               : src[col] >= 128;
                if (on) set_glyph_pixel(g, left + shift + static_cast<int>(col), ascent - slot->bitmap_top + static_cast<int>(row));
            }
        }
        font.glyphs.push_back(g);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return font;
}

// Font size 0 (the current format), one range of mono glyphs.
DatObject font_object(const MonoFont& font, const std::string& name) {
    DatObject object;
    object.type = DAT_FONT;
    object.name = name;
    std::vector<uint8_t>& d = object.data;
    put_be16(d, 0);  // current font format
    put_be16(d, 1);  // one range
    d.push_back(1);  // mono glyphs
    put_be32(d, static_cast<uint32_t>(font.first));
    put_be32(d, static_cast<uint32_t>(font.last));
    for (const MonoGlyph& g : font.glyphs) {
        put_be16(d, g.w);
        put_be16(d, g.h);
        d.insert(d.end(), g.bits.begin(), g.bits.end());
    }
    return object;
}

// The menu font object, printable ASCII; its data is empty when the face cannot be read.
DatObject menu_font_object() {
    MonoFont font = render_mono_font(MENU_FONT_PATH, MENU_FONT_PIXELS);
    if (font.glyphs.empty()) return DatObject{DAT_FONT, "univ14", {}};
    return font_object(font, "univ14");
}
