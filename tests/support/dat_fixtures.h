// Small hand-built datafiles: objects laid out byte by byte, so each test can
// break exactly one thing, and the objects of a real datafile read back in the
// same form, so a test can change one and write the file again.
#pragma once

#include <allegro.h>

#include <algorithm>

#include <cstdint>
#include <string>
#include <vector>

#include "data/catalogue.h"

using Bytes = std::vector<unsigned char>;

// Appends big-endian numbers.
inline void be16(Bytes& b, int v) {
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    b.push_back(static_cast<unsigned char>(v & 0xFF));
}
inline void be32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>((v >> s) & 0xFF));
}

// One object record: NAME property, type, the two sizes, contents.
struct FixtureObject {
    int type;          // Allegro type id
    std::string name;  // NAME property, none when empty
    Bytes body;        // contents
    bool packed_alone = false;  // claim the object is compressed on its own (negative unpacked size)
    std::vector<std::string> more_names = {};  // further NAME properties after the first
    int other_properties = 0;             // further properties of another type ("ORIG")
    Bytes stored_properties = {};  // property records as read from a file, written before all others
};

// A 32-bit bitmap of w x h pixels, all one colour.
inline FixtureObject fixture_bitmap(int w, int h, const std::string& name = "") {
    FixtureObject o{DAT_BITMAP, name, {}};
    be16(o.body, 32);
    be16(o.body, w);
    be16(o.body, h);
    o.body.insert(o.body.end(), static_cast<size_t>(w) * h * 3, 0x40);
    return o;
}

// A 16-bit mono sample of n samples.
inline FixtureObject fixture_sample(int n, int bits = 16, const std::string& name = "") {
    FixtureObject o{DAT_SAMPLE, name, {}};
    be16(o.body, bits);
    be16(o.body, 22050);
    be32(o.body, static_cast<uint32_t>(n));
    o.body.insert(o.body.end(), static_cast<size_t>(n) * (bits == 16 ? 2 : 1), 0x80);
    return o;
}

// A mono font of the characters ' ' to '~', 6 x 14 pixel glyphs.
inline FixtureObject fixture_font(const std::string& name) {
    FixtureObject o{DAT_FONT, name, {}};
    be16(o.body, 0);
    be16(o.body, 1);
    o.body.push_back(1);
    be32(o.body, 32);
    be32(o.body, 126);
    for (int c = 32; c <= 126; c++) {
        be16(o.body, 6);
        be16(o.body, 14);
        o.body.insert(o.body.end(), 14, 0x30);
    }
    return o;
}

// Appends little-endian 32-bit numbers (the runs of RLE sprites).
inline void le32(Bytes& b, uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<unsigned char>((v >> s) & 0xFF));
}

// One line of a 32-bit RLE sprite: negative numbers skip that many
// transparent pixels, positive ones are followed by that many solid pixels.
using RleLine = std::vector<int>;

// A 32-bit RLE sprite of w x h pixels from its lines of runs. Its size field
// is what Allegro needs in memory for them, plus extra_size.
inline FixtureObject fixture_rle(int w, int h, const std::vector<RleLine>& lines, int extra_size = 0) {
    Bytes runs;
    uint32_t memory = 0;
    for (const RleLine& line : lines) {
        for (int run : line) {
            le32(runs, static_cast<uint32_t>(run));
            memory += 4;
            for (int p = 0; p < run; p++, memory += 4) runs.insert(runs.end(), {0x10, 0x20, 0x30});
        }
        le32(runs, 0xFF00FF);
        memory += 4;
    }
    FixtureObject o{DAT_RLE_SPRITE, "", {}};
    be16(o.body, 32);
    be16(o.body, w);
    be16(o.body, h);
    be32(o.body, memory + static_cast<uint32_t>(extra_size));
    o.body.insert(o.body.end(), runs.begin(), runs.end());
    return o;
}

// One character range of a font: its kind byte (1 or 255 one bit a pixel,
// 0 or a depth for colour), first and last character, and glyph size.
struct FontRange {
    int kind;
    uint32_t first, last;
    int w = 6, h = 14;
};

// A font of the given ranges, each glyph stored as Allegro reads its kind.
inline FixtureObject fixture_font_ranges(const std::string& name, const std::vector<FontRange>& ranges) {
    FixtureObject o{DAT_FONT, name, {}};
    be16(o.body, 0);
    be16(o.body, static_cast<int>(ranges.size()));
    for (const FontRange& r : ranges) {
        o.body.push_back(static_cast<unsigned char>(r.kind));
        be32(o.body, r.first);
        be32(o.body, r.last);
        int bytes_per_pixel = r.kind == 0 || r.kind == 8 ? 1 : r.kind == 15 || r.kind == 16 ? 2 : r.kind == 24 || r.kind == 32 ? 3 : 0;
        size_t glyph = bytes_per_pixel ? size_t(r.w) * r.h * bytes_per_pixel : size_t((r.w + 7) / 8) * r.h;
        for (uint64_t c = r.first; c <= r.last; c++) {
            be16(o.body, r.w);
            be16(o.body, r.h);
            o.body.insert(o.body.end(), glyph, 0x30);
        }
    }
    return o;
}

// The contents of a datafile after its packing magic: magic, count, records.
inline Bytes fixture_body(const std::vector<FixtureObject>& objects, bool with_magic = true) {
    Bytes b;
    if (with_magic) be32(b, DAT_MAGIC);
    be32(b, static_cast<uint32_t>(objects.size()));
    for (const FixtureObject& o : objects) {
        b.insert(b.end(), o.stored_properties.begin(), o.stored_properties.end());
        std::vector<std::string> names = o.more_names;
        if (!o.name.empty()) names.insert(names.begin(), o.name);
        for (const std::string& name : names) {
            be32(b, DAT_PROPERTY);
            be32(b, DAT_NAME);
            be32(b, static_cast<uint32_t>(name.size()));
            b.insert(b.end(), name.begin(), name.end());
        }
        for (int p = 0; p < o.other_properties; p++) {
            be32(b, DAT_PROPERTY);
            be32(b, DAT_ID('O', 'R', 'I', 'G'));
            be32(b, 1);
            b.push_back('x');
        }
        be32(b, static_cast<uint32_t>(o.type));
        be32(b, static_cast<uint32_t>(o.body.size()));
        be32(b, static_cast<uint32_t>(o.packed_alone ? -static_cast<int32_t>(o.body.size()) : static_cast<int32_t>(o.body.size())));
        b.insert(b.end(), o.body.begin(), o.body.end());
    }
    return b;
}

// A nested datafile object holding the given objects.
inline FixtureObject fixture_nested(const std::vector<FixtureObject>& objects) {
    return FixtureObject{DAT_FILE, "", fixture_body(objects, false)};
}

// The smallest objects that satisfy each datafile's rules.
// The smallest objects a catalogue accepts: for each position a picture of
// the least size its rule allows (a spare slot gets a 1x1 picture), or a
// short sample; then the object found by name, a font.
inline std::vector<FixtureObject> good_objects(const DatafileCatalogue& catalogue) {
    std::vector<FixtureObject> v;
    for (int i = 0; i < catalogue.count; i++) {
        const ObjectRule& rule = catalogue.objects[i].rule;
        if (rule.type == DAT_SAMPLE)
            v.push_back(fixture_sample(10 + i));
        else
            v.push_back(fixture_bitmap(std::max(rule.min_w, 1), std::max(rule.min_h, 1)));
    }
    if (catalogue.named_object) v.push_back(fixture_font(catalogue.named_object));
    return v;
}
inline std::vector<FixtureObject> good_graphics_objects() { return good_objects(GRAPHICS_FILE); }
inline std::vector<FixtureObject> good_sfx_objects() { return good_objects(SOUND_FILE); }
inline std::vector<FixtureObject> good_menu_objects() { return good_objects(MENU_FILE); }

// Reads a datafile through Allegro's packfile layer: its bytes after the
// packing magic, decompressed.
inline Bytes unpacked_bytes(const std::string& path) {
    Bytes out;
    PACKFILE* f = pack_fopen(path.c_str(), F_READ_PACKED);
    if (!f) return out;
    unsigned char block[65536];
    long n;
    while ((n = pack_fread(block, sizeof block, f)) > 0) out.insert(out.end(), block, block + n);
    pack_fclose(f);
    return out;
}

// The objects of a datafile's bytes after the packing magic (unpacked_bytes),
// each with its property records kept whole in stored_properties, so that
// fixture_body gives the same bytes back. False, with objects as far as they
// were read, when the bytes are not a datafile or end inside an object.
inline bool read_fixture_objects(const Bytes& b, std::vector<FixtureObject>& objects) {
    objects.clear();
    auto be32_at = [&b](size_t at) {
        return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
    };
    auto fits = [&b](size_t at, size_t n) { return at <= b.size() && n <= b.size() - at; };
    if (!fits(0, 8) || be32_at(0) != static_cast<uint32_t>(DAT_MAGIC)) return false;
    uint32_t count = be32_at(4);
    size_t at = 8;
    for (uint32_t i = 0; i < count; i++) {
        FixtureObject o{0, "", {}};
        size_t start = at;
        while (fits(at, 12) && be32_at(at) == static_cast<uint32_t>(DAT_PROPERTY)) {
            uint32_t size = be32_at(at + 8);
            if (!fits(at + 12, size)) return false;
            at += 12 + size;
        }
        if (!fits(at, 12)) return false;
        o.stored_properties.assign(b.begin() + start, b.begin() + at);
        o.type = static_cast<int>(be32_at(at));
        uint32_t size = be32_at(at + 4);
        at += 12;
        if (!fits(at, size)) return false;
        o.body.assign(b.begin() + at, b.begin() + at + size);
        at += size;
        objects.push_back(o);
    }
    return true;
}

// Writes bytes as a datafile, packed (compressed) or plain.
inline bool write_fixture_file(const std::string& path, const Bytes& body, bool packed) {
    PACKFILE* f = pack_fopen(path.c_str(), packed ? F_WRITE_PACKED : F_WRITE_NOPACK);
    if (!f) return false;
    if (!body.empty()) pack_fwrite(body.data(), static_cast<long>(body.size()), f);
    return pack_fclose(f) == 0;
}
