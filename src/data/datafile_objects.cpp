// The datafile checker's checks of one object: a bitmap's or sprite's depth,
// size and pixels, an RLE sprite's runs, a sample's format and length, every
// range and glyph of a font, a MIDI tune's tracks, and the properties in
// front of an object. Datafile fields are read high byte first, the runs of
// an RLE sprite low byte first.
#include "data/datafile_objects.h"

#include <allegro.h>

namespace datafile_checks {

namespace {

// Bytes a pixel takes as a bitmap or sprite of the given colour depth is
// stored in a datafile, 0 if Allegro cannot be trusted with the depth.
int stored_pixel_bytes(int bits) {
    switch (bits) {
    case 8: return 1;
    case 15: case 16: return 2;
    case 24: case 32: return 3;  // 32-bit pictures are stored without their padding byte
    case -32: return 4;          // red, green, blue and alpha
    default: return 0;
    }
}

// A signed 16-bit field, high byte first.
bool signed_be16(ByteReader& c, int& value) {
    uint16_t stored;
    if (!c.be16(stored)) return false;
    value = static_cast<int16_t>(stored);
    return true;
}

// Whether bytes are UTF-8 without a NUL: what Allegro's name matching reads
// safely and the same way we do.
bool plain_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i++]);
        if (c == 0) return false;
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0) return false;
        for (; more > 0; more--, i++)
            if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return false;
    }
    return true;
}

// The depth, width and height a bitmap or sprite starts with; "" when
// Allegro can read them, else the fault. What is a "bitmap" or a "sprite".
std::string picture_header(ByteReader& c, const Place& at, const char* what, ObjectInfo& info, int& bits, int& bpp) {
    uint16_t w, h;
    if (!signed_be16(c, bits) || !c.be16(w) || !c.be16(h)) return "is damaged: " + at + " is too short for a " + what;
    bpp = stored_pixel_bytes(bits);
    if (bpp == 0) return words("is damaged: %s has an unknown colour depth (%d bits)", at.text().c_str(), bits);
    if (w < 1 || h < 1 || w > MAX_BITMAP_SIDE || h > MAX_BITMAP_SIDE)
        return words("is damaged: %s is a %s of impossible size (%u x %u pixels)", at.text().c_str(), what, unsigned(w),
                     unsigned(h));
    info.has_size = true;
    info.w = w;
    info.h = h;
    return "";
}

// One mark of an RLE sprite's runs, unit bytes low byte first: negative,
// that many transparent pixels skipped; positive, that many solid pixels
// follow; or the end-of-line mark. False when the bytes run out.
bool next_run(ByteReader& c, int unit, int64_t& run, bool& end_of_line) {
    if (unit == 1) {
        uint8_t b;
        if (!c.u8(b)) return false;
        run = static_cast<int8_t>(b);
        end_of_line = b == 0;
    } else if (unit == 2) {
        uint16_t v;
        if (!c.le16(v)) return false;
        run = static_cast<int16_t>(v);
        end_of_line = v == MASK_COLOR_16;
    } else {
        uint32_t v;
        if (!c.le32(v)) return false;
        run = static_cast<int32_t>(v);
        end_of_line = v == uint32_t(MASK_COLOR_32);
    }
    return true;
}

// One line of an RLE sprite's runs, up to its end-of-line mark, each solid
// pixel bpp bytes: false unless the line covers at most w pixels and all of
// it is there. Adds to used the bytes Allegro copies for it, each mark and
// pixel unit bytes in memory.
bool line_of_runs(ByteReader& c, int unit, int bpp, uint64_t w, uint64_t& used) {
    uint64_t x = 0;
    for (;;) {
        int64_t run;
        bool end_of_line;
        if (!next_run(c, unit, run, end_of_line)) return false;
        used += unit;
        if (end_of_line) return true;
        if (run < 0) {
            x += static_cast<uint64_t>(-run);
        } else {
            x += static_cast<uint64_t>(run);
            if (x <= w && !c.skip(uint64_t(run) * bpp)) return false;
            used += uint64_t(run) * unit;
        }
        if (x > w) return false;
    }
}

// One glyph of a font: its size, then its bytes (pixel_bytes 0: one bit a pixel).
std::string glyph_fault(ByteReader& c, const Place& at, int pixel_bytes, LoadTally& tally) {
    uint16_t w, h;
    if (!c.be16(w) || !c.be16(h)) return "is damaged: " + at + " is a font cut short";
    if (w < 1 || h < 1 || w > MAX_GLYPH_SIDE || h > MAX_GLYPH_SIDE)
        return words("is damaged: %s has a glyph of impossible size (%u x %u)", at.text().c_str(), unsigned(w), unsigned(h));
    uint64_t bytes = pixel_bytes == 0 ? uint64_t((w + 7) / 8) * h : uint64_t(w) * h * pixel_bytes;
    if (!c.skip(bytes)) return "is damaged: " + at + " is a font cut short";
    if (!tally.another_piece(pixel_bytes == 0 ? bytes : uint64_t(w) * h * 8))
        return "is damaged: " + at + " has too many glyphs";
    return "";
}

// The character ranges of a font in Allegro's current layout, every glyph
// walked. Allegro treats a range's kind byte 1 or 255 as one bit a pixel, 0
// as 8-bit colour and anything else as a colour depth, and it picks one way
// of drawing for the whole font from its last range: so every range must be
// of one kind, and that kind a depth Allegro can read.
std::string font_ranges_fault(ByteReader& c, const Place& at, LoadTally& tally) {
    const std::string short_font = "is damaged: " + at + " is a font cut short";
    uint16_t ranges;
    if (!c.be16(ranges)) return short_font;
    if (ranges < 1) return "is damaged: " + at + " is a font without characters";
    if (ranges > MAX_FONT_RANGES) return words("is damaged: %s has %u character ranges", at.text().c_str(), unsigned(ranges));
    int font_kind = -1;
    for (unsigned r = 0; r < ranges; r++) {
        uint8_t stored_kind;
        uint32_t first, last;
        if (!c.u8(stored_kind) || !c.be32(first) || !c.be32(last)) return short_font;
        unsigned kind = stored_kind == 255 ? 1 : stored_kind == 0 ? 8 : stored_kind;
        int bpp = kind == 1 ? 0 : kind == 8 ? 1 : (kind == 15 || kind == 16) ? 2 : (kind == 24 || kind == 32) ? 3 : -1;
        if (bpp < 0) return words("is damaged: %s has a character range of unknown kind (%u)", at.text().c_str(), kind);
        if (font_kind >= 0 && int(kind) != font_kind)
            return "is damaged: " + at + " mixes character ranges of different kinds";
        font_kind = static_cast<int>(kind);
        if (last < first || last > 0x10FFFFu)
            return words("is damaged: %s has a character range of impossible size", at.text().c_str());
        for (uint64_t ch = first; ch <= last; ch++) {
            std::string fault = glyph_fault(c, at, bpp, tally);
            if (!fault.empty()) return fault;
        }
    }
    return "";
}

} // namespace

std::string properties_fault(ByteReader& c, const Place& at, ObjectInfo& info, LoadTally& tally) {
    // Allegro keeps each property; a name must be plain UTF-8 and single, so
    // that Allegro's look-up by name and ours find the same object.
    for (int count = 1;; count++) {
        ByteReader ahead = c;  // the next field, read only if it starts a property
        uint32_t tag;
        if (!ahead.be32(tag) || tag != uint32_t(DAT_PROPERTY)) return "";
        c = ahead;
        uint32_t prop_type, prop_size;
        const uint8_t* bytes;
        if (!c.be32(prop_type) || !c.be32(prop_size) || prop_size > c.left())
            return "is truncated: it ends inside a property of " + at;
        if (count > MAX_PROPERTIES) return "is damaged: " + at + " has too many properties";
        if (!tally.another_piece(prop_size)) return "is damaged: it holds too many objects";
        c.take(prop_size, bytes);
        if (prop_type == uint32_t(DAT_NAME)) {
            std::string_view name(reinterpret_cast<const char*>(bytes), prop_size);
            if (info.has_name) return "is damaged: " + at + " has two names";
            if (!plain_utf8(name)) return "is damaged: " + at + " has a name that is not plain text";
            info.name = name;
            info.has_name = true;
        }
    }
}

std::string bitmap_fault(ByteReader c, const Place& at, ObjectInfo& info, LoadTally& tally) {
    // Depth, size, and exactly the pixel bytes they need.
    int bits, bpp;
    std::string fault = picture_header(c, at, "bitmap", info, bits, bpp);
    if (!fault.empty()) return fault;
    uint64_t w = uint64_t(info.w), h = uint64_t(info.h);
    if (w * h * uint64_t(bpp) != c.left())
        return words("is damaged: %s should hold %llu bytes of pixels but holds %llu", at.text().c_str(),
                     (unsigned long long)(w * h * bpp), (unsigned long long)c.left());
    tally.load_bytes += w * h * 8;  // read at its own depth, then converted to 32 bits
    return "";
}

std::string rle_sprite_fault(ByteReader c, const Place& at, ObjectInfo& info, LoadTally& tally) {
    // Its size, then h lines of runs, each line ending in the end-of-line
    // mark. Allegro copies the runs into a block of the stated size and draws
    // them without bounds, so every line must cover at most w pixels and
    // everything it copies must fit the block.
    int bits, bpp;
    std::string fault = picture_header(c, at, "sprite", info, bits, bpp);
    if (!fault.empty()) return fault;
    uint32_t size;
    if (!c.be32(size)) return "is damaged: " + at + " is too short for a sprite";
    uint32_t w = static_cast<uint32_t>(info.w), h = static_cast<uint32_t>(info.h);
    int unit = bits == 8 ? 1 : (bits == 15 || bits == 16) ? 2 : 4;  // bytes of one mark or pixel in memory
    uint64_t used = 0;  // bytes Allegro writes into the sprite's block
    for (uint32_t y = 0; y < h; y++)
        if (!line_of_runs(c, unit, bpp, w, used)) return "is damaged: " + at + " has sprite runs that do not fit the sprite";
    if (c.left() != 0) return "is damaged: " + at + " has bytes left over after its sprite runs";
    if (used > size || size > uint64_t(w) * h * 8 + uint64_t(h) * 4 + 16)
        return words("is damaged: %s claims %u bytes of sprite data for runs of %llu", at.text().c_str(), size,
                     (unsigned long long)used);
    tally.load_bytes += size * 2 + uint64_t(w) * h * 8;  // the runs, and the pictures a depth conversion draws
    return "";
}

std::string sample_fault(ByteReader c, const Place& at, LoadTally& tally) {
    // 8 or 16 bits mono, a frequency, and exactly its samples.
    int bits;
    uint16_t freq;
    uint32_t length;
    if (!signed_be16(c, bits) || !c.be16(freq) || !c.be32(length)) return "is damaged: " + at + " is too short for a sample";
    if (bits != 8 && bits != 16) return words("is damaged: %s has an unsupported sample format (%d bits)", at.text().c_str(), bits);
    if (freq < 1) return "is damaged: " + at + " has a sample frequency of 0";
    if (length < 1) return "is damaged: " + at + " is a sample without sound";
    if (uint64_t(length) * (bits / 8) != c.left())
        return words("is damaged: %s should hold %llu bytes of samples but holds %llu", at.text().c_str(),
                     (unsigned long long)(uint64_t(length) * (bits / 8)), (unsigned long long)c.left());
    tally.load_bytes += uint64_t(length) * 2;
    return "";
}

std::string font_fault(ByteReader c, const Place& at, LoadTally& tally) {
    // Any of Allegro's layouts, told apart by its first field.
    const std::string short_font = "is damaged: " + at + " is a font cut short";
    int format;
    if (!signed_be16(c, format)) return short_font;
    std::string fault;
    if (format > 0) {  // old fixed font: 95 glyphs 8 pixels wide and `format` high
        if (format > MAX_GLYPH_SIDE) return words("is damaged: %s is a font of impossible height (%d)", at.text().c_str(), format);
        if (!c.skip(95u * format)) return short_font;
        if (!tally.another_piece(95u * (format + 16))) return "is damaged: " + at + " has too many glyphs";
    } else if (format < 0) {  // old proportional font: 95 8-bit glyphs
        for (int g = 0; g < 95 && fault.empty(); g++) fault = glyph_fault(c, at, 1, tally);
    } else {
        fault = font_ranges_fault(c, at, tally);
    }
    if (!fault.empty()) return fault;
    if (c.left() != 0) return "is damaged: " + at + " has bytes left over after its glyphs";
    return "";
}

std::string midi_fault(ByteReader c, const Place& at, LoadTally& tally) {
    // Beat divisions, then 32 tracks each with its length.
    uint16_t divisions;
    uint32_t length;
    if (!c.be16(divisions)) return "is damaged: " + at + " is a tune cut short";
    for (int t = 0; t < 32; t++) {
        if (!c.be32(length) || length > 0x7FFFFFFFu || !c.skip(length)) return "is damaged: " + at + " is a tune cut short";
        tally.load_bytes += length;
    }
    return "";
}

} // namespace datafile_checks
