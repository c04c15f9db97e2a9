#include "datafile_check.h"

#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <strings.h>

namespace {

const int MAX_SIDE = 4096;                   // largest sane bitmap side, pixels
const int MAX_NESTING = 4;                   // deepest nested datafile we walk
const uint32_t MAX_OBJECTS = 100000;         // most objects a sane datafile holds
const std::size_t MAX_FILE_BYTES = 256u << 20; // most bytes read from one datafile (decompressed)
const int MAX_GLYPH_SIDE = 1024;             // largest sane glyph side, pixels

// What the walk learnt about one top-level object.
struct ObjectInfo {
    int type = 0;      // Allegro type id
    std::string_view name; // NAME property (pointing into the file's bytes), or empty
    bool has_size = false; // bitmaps: w and h are known
    int w = 0, h = 0;  // bitmaps: size in pixels
};

// A bounds-checked cursor over [pos, end) of the datafile bytes.
struct Cursor {
    const unsigned char* data; // start of the whole file's bytes
    std::size_t pos;           // next byte to read
    std::size_t end;           // one past the last byte this cursor may read
    std::size_t left() const { return end - pos; }
    bool u8(uint32_t& v) {
        if (left() < 1) return false;
        v = data[pos++];
        return true;
    }
    bool u16(uint32_t& v) {
        if (left() < 2) return false;
        v = (uint32_t(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        return true;
    }
    bool s16(int& v) {
        uint32_t u;
        if (!u16(u)) return false;
        v = static_cast<int16_t>(static_cast<uint16_t>(u));
        return true;
    }
    bool u32(uint32_t& v) {
        if (left() < 4) return false;
        v = (uint32_t(data[pos]) << 24) | (uint32_t(data[pos + 1]) << 16) | (uint32_t(data[pos + 2]) << 8) | data[pos + 3];
        pos += 4;
        return true;
    }
    bool peek_u32(uint32_t& v) const {
        if (left() < 4) return false;
        v = (uint32_t(data[pos]) << 24) | (uint32_t(data[pos + 1]) << 16) | (uint32_t(data[pos + 2]) << 8) | data[pos + 3];
        return true;
    }
    bool skip(uint64_t n) {
        if (n > left()) return false;
        pos += static_cast<std::size_t>(n);
        return true;
    }
};

// The words for an object type: "a bitmap", "a sample", or its four letters.
std::string type_words(int type) {
    switch (type) {
    case DAT_BITMAP: return "a bitmap";
    case DAT_SAMPLE: return "a sample";
    case DAT_FONT: return "a font";
    case DAT_FILE: return "a nested datafile";
    case DAT_RLE_SPRITE: return "an RLE sprite";
    case DAT_C_SPRITE: return "a compiled sprite";
    case DAT_XC_SPRITE: return "a compiled mode-X sprite";
    default: break;
    }
    std::string s = "an object of type '";
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((static_cast<uint32_t>(type) >> shift) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s + "'";
}

// Formats like printf into a std::string.
template <typename... Args>
std::string words(const char* format, Args... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Bytes a pixel takes in a stored bitmap of the given depth, 0 if the depth is unknown.
int bytes_per_pixel(int bits) {
    switch (bits) {
    case 8: return 1;
    case 15: case 16: return 2;
    case 24: case 32: return 3;  // 32-bit bitmaps are stored without their padding byte
    case -32: return 4;          // red, green, blue and alpha
    default: return 0;
    }
}

// Where an object lies, put into words only when something is wrong there.
struct Place {
    int index; // position in its datafile
    int depth; // 0 for the file itself, more for nested datafiles
    std::string text() const {
        return depth == 0 ? words("object %d", index) : words("object %d of a nested datafile", index);
    }
};
std::string operator+(const char* a, const Place& p) { return a + p.text(); }

// The walk over one datafile (or a nested one). Each routine returns "" or
// the fault, phrased to follow "The datafile ...".
struct Walker {
    // A bitmap or sprite: depth, size, and exactly the pixel bytes they need.
    std::string bitmap(Cursor c, const Place& at, bool rle, ObjectInfo& info) {
        int bits;
        uint32_t w, h;
        if (!c.s16(bits) || !c.u16(w) || !c.u16(h)) return "is damaged: " + at + " is too short for a bitmap";
        int bpp = bytes_per_pixel(bits);
        if (bpp == 0) return words("is damaged: %s has an unknown colour depth (%d bits)", at.text().c_str(), bits);
        if (w < 1 || h < 1 || w > uint32_t(MAX_SIDE) || h > uint32_t(MAX_SIDE))
            return words("is damaged: %s is a bitmap of impossible size (%u x %u pixels)", at.text().c_str(), w, h);
        info.has_size = true;
        info.w = static_cast<int>(w);
        info.h = static_cast<int>(h);
        if (rle) {
            uint32_t size;
            if (!c.u32(size) || size != c.left()) return "is damaged: " + at + " has the wrong amount of sprite data";
            return "";
        }
        if (uint64_t(w) * h * uint64_t(bpp) != c.left())
            return words("is damaged: %s should hold %llu bytes of pixels but holds %llu", at.text().c_str(),
                         (unsigned long long)(uint64_t(w) * h * bpp), (unsigned long long)c.left());
        return "";
    }

    // A sample: 8 or 16 bits mono, a frequency, and exactly its samples.
    std::string sample(Cursor c, const Place& at) {
        int bits;
        uint32_t freq, length;
        if (!c.s16(bits) || !c.u16(freq) || !c.u32(length)) return "is damaged: " + at + " is too short for a sample";
        if (bits != 8 && bits != 16) return words("is damaged: %s has an unsupported sample format (%d bits)", at.text().c_str(), bits);
        if (freq < 1) return "is damaged: " + at + " has a sample frequency of 0";
        if (uint64_t(length) * (bits / 8) != c.left())
            return words("is damaged: %s should hold %llu bytes of samples but holds %llu", at.text().c_str(),
                         (unsigned long long)(uint64_t(length) * (bits / 8)), (unsigned long long)c.left());
        return "";
    }

    // A font in any of Allegro's layouts, every range and glyph walked.
    std::string font(Cursor c, const Place& at) {
        int format;
        const std::string short_font = "is damaged: " + at + " is a font cut short";
        if (!c.s16(format)) return short_font;
        if (format == 8 || format == 16) return c.skip(95u * format) ? "" : short_font;
        if (format == -1) {
            for (int g = 0; g < 95; g++) {
                uint32_t w, h;
                if (!c.u16(w) || !c.u16(h)) return short_font;
                if (w > uint32_t(MAX_GLYPH_SIDE) || h > uint32_t(MAX_GLYPH_SIDE))
                    return "is damaged: " + at + " has a glyph of impossible size";
                if (!c.skip(uint64_t(w) * h)) return short_font;
            }
            return "";
        }
        if (format != 0) return words("is damaged: %s is a font of unknown format (%d)", at.text().c_str(), format);
        uint32_t ranges;
        if (!c.u16(ranges)) return short_font;
        if (ranges < 1) return "is damaged: " + at + " is a font without characters";
        for (uint32_t r = 0; r < ranges; r++) {
            uint32_t mono, first, last;
            if (!c.u8(mono) || !c.u32(first) || !c.u32(last)) return short_font;
            if (last < first || last - first >= 0x110000u)
                return words("is damaged: %s has a character range of impossible size", at.text().c_str());
            for (uint64_t ch = first; ch <= last; ch++) {
                uint32_t w, h;
                if (!c.u16(w) || !c.u16(h)) return short_font;
                if (w < 1 || h < 1 || w > uint32_t(MAX_GLYPH_SIDE) || h > uint32_t(MAX_GLYPH_SIDE))
                    return words("is damaged: %s has a glyph of impossible size (%u x %u)", at.text().c_str(), w, h);
                uint64_t bytes = mono ? uint64_t((w + 7) / 8) * h : uint64_t(w) * h;
                if (!c.skip(bytes)) return short_font;
            }
        }
        return "";
    }

    // A MIDI tune: beat divisions, then 32 tracks each with its length.
    std::string midi(Cursor c, const Place& at) {
        uint32_t divisions, length;
        if (!c.u16(divisions)) return "is damaged: " + at + " is a tune cut short";
        for (int t = 0; t < 32; t++)
            if (!c.u32(length) || length > 0x7FFFFFFFu || !c.skip(length)) return "is damaged: " + at + " is a tune cut short";
        return "";
    }

    // A list of objects: count, then each object's properties, type, sizes
    // and contents, all within [c.pos, c.end).
    std::string objects(Cursor& c, int depth, std::vector<ObjectInfo>* infos) {
        uint32_t count;
        if (!c.u32(count)) return "is truncated: it ends before its object count";
        if (count > MAX_OBJECTS) return words("is damaged: it claims %u objects", count);
        for (uint32_t i = 0; i < count; i++) {
            int index = static_cast<int>(i);
            Place at{index, depth};
            ObjectInfo info;
            uint32_t tag;
            if (!c.peek_u32(tag)) return "is truncated: it ends before " + at;
            while (tag == uint32_t(DAT_PROPERTY)) {
                uint32_t prop_type, prop_size;
                c.pos += 4;
                if (!c.u32(prop_type) || !c.u32(prop_size) || prop_size > c.left())
                    return "is truncated: it ends inside a property of " + at;
                if (prop_type == uint32_t(DAT_NAME))
                    info.name = std::string_view(reinterpret_cast<const char*>(c.data + c.pos), prop_size);
                c.pos += prop_size;
                if (!c.peek_u32(tag)) return "is truncated: it ends before the contents of " + at;
            }
            uint32_t type, stored, unpacked;
            if (!c.u32(type) || !c.u32(stored) || !c.u32(unpacked)) return "is truncated: it ends inside the header of " + at;
            info.type = static_cast<int>(type);
            if (stored > 0x7FFFFFFFu) return words("is damaged: %s has an impossible size", at.text().c_str());
            if (unpacked > 0x7FFFFFFFu) return "is damaged: " + at + " is compressed on its own, which the game does not accept";
            if (unpacked != stored) return words("is damaged: %s has two different sizes", at.text().c_str());
            if (stored > c.left())
                return words("is truncated: %s needs %u bytes but only %llu remain", at.text().c_str(), stored, (unsigned long long)c.left());
            Cursor body{c.data, c.pos, c.pos + stored};
            std::string fault;
            switch (static_cast<int>(type)) {
            case DAT_BITMAP: case DAT_C_SPRITE: case DAT_XC_SPRITE: fault = bitmap(body, at, false, info); break;
            case DAT_RLE_SPRITE: fault = bitmap(body, at, true, info); break;
            case DAT_SAMPLE: fault = sample(body, at); break;
            case DAT_FONT: fault = font(body, at); break;
            case DAT_MIDI: fault = midi(body, at); break;
            case DAT_FILE:
                if (depth + 1 >= MAX_NESTING) return "is damaged: its datafiles are nested too deeply";
                fault = objects(body, depth + 1, nullptr);
                if (fault.empty() && body.left() != 0) fault = "is damaged: a nested datafile has bytes left over at its end";
                break;
            default: break;  // other objects are kept as raw bytes
            }
            if (!fault.empty()) return fault;
            c.pos += stored;
            if (infos) infos->push_back(info);
        }
        return "";
    }
};

// Applies the rules of one position to an object found there.
std::string apply_rule(int index, const ObjectRule& rule, const ObjectInfo& info) {
    if (rule.type != 0 && info.type != rule.type)
        return words("is unusable: object %d is of the wrong type (expected %s, found %s)", index, type_words(rule.type).c_str(),
                     type_words(info.type).c_str());
    if (!info.has_size) return "";
    if (info.w < rule.min_w || info.h < rule.min_h)
        return words("is unusable: object %d is too small (%d x %d pixels, at least %d x %d needed)", index, info.w, info.h,
                     rule.min_w, rule.min_h);
    if ((rule.max_w && info.w > rule.max_w) || (rule.max_h && info.h > rule.max_h))
        return words("is unusable: object %d is too large (%d x %d pixels, the limit is %d x %d)", index, info.w, info.h,
                     rule.max_w ? rule.max_w : MAX_SIDE, rule.max_h ? rule.max_h : MAX_SIDE);
    return "";
}

// The fault of a whole datafile's bytes, phrased to follow "The datafile".
std::string datafile_fault(const unsigned char* data, std::size_t size, const DatafileRules& rules) {
    if (size == 0) return "is empty";
    Cursor c{data, 0, size};
    uint32_t magic;
    if (!c.u32(magic)) return "is truncated: it ends inside its magic number";
    if (magic != uint32_t(DAT_MAGIC)) return "is not a datafile";
    std::vector<ObjectInfo> infos;
    infos.reserve(rules.objects.size() + 1);
    Walker walker;
    std::string fault = walker.objects(c, 0, &infos);
    if (!fault.empty()) return fault;
    if (infos.size() < rules.objects.size())
        return words("has too few objects: found %d, needs %d", static_cast<int>(infos.size()),
                     static_cast<int>(rules.objects.size()));
    for (std::size_t i = 0; i < rules.objects.size(); i++) {
        fault = apply_rule(static_cast<int>(i), rules.objects[i], infos[i]);
        if (!fault.empty()) return fault;
    }
    if (!rules.named_object.empty()) {
        const ObjectInfo* found = nullptr;
        for (const ObjectInfo& info : infos)
            if (info.name.size() == rules.named_object.size() &&
                strncasecmp(info.name.data(), rules.named_object.data(), info.name.size()) == 0) {
                found = &info;
                break;
            }
        std::string kind = rules.named_type == DAT_FONT ? "font" : "object";
        if (!found) return "is missing its " + kind + " \"" + rules.named_object + "\"";
        if (rules.named_type != 0 && found->type != rules.named_type)
            return "is unusable: \"" + rules.named_object + "\" is of the wrong type (expected " +
                   type_words(rules.named_type) + ", found " + type_words(found->type) + ")";
    }
    return "";
}

// A rule for a bitmap with optional size limits.
ObjectRule bitmap_rule(int min_w = 0, int min_h = 0, int max_w = 0, int max_h = 0) {
    return ObjectRule{DAT_BITMAP, min_w, min_h, max_w, max_h};
}

} // namespace

// Checks the decompressed bytes of a datafile; never reads outside them.
std::string check_datafile_bytes(const unsigned char* data, std::size_t size, const DatafileRules& rules) {
    std::string fault = datafile_fault(data, size, rules);
    return fault.empty() ? "" : "The datafile " + fault + ".";
}

// Reads a datafile through Allegro's packfile layer (packed or not) and checks it.
std::string check_datafile(const std::string& path, const DatafileRules& rules) {
    std::string named = "The datafile \"" + path + "\" ";
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return named + "is missing.";
    if (!std::filesystem::is_regular_file(status)) return named + "is unreadable: it is not a file.";
    FILE* raw = std::fopen(path.c_str(), "rb");
    if (!raw) return named + "is unreadable.";
    unsigned char head[4];
    std::size_t got = std::fread(head, 1, 4, raw);
    std::fclose(raw);
    if (got == 0) return named + "is empty.";
    uint32_t magic = got == 4 ? (uint32_t(head[0]) << 24) | (uint32_t(head[1]) << 16) | (uint32_t(head[2]) << 8) | head[3] : 0;
    if (magic != uint32_t(F_PACK_MAGIC) && magic != uint32_t(F_NOPACK_MAGIC)) return named + "is not a datafile.";
    PACKFILE* f = pack_fopen(path.c_str(), F_READ_PACKED);
    if (!f) return named + "is unreadable.";
    std::vector<unsigned char> bytes;
    std::vector<unsigned char> block(1 << 16);
    long n;
    while ((n = pack_fread(block.data(), static_cast<long>(block.size()), f)) > 0) {
        bytes.insert(bytes.end(), block.begin(), block.begin() + n);
        if (bytes.size() > MAX_FILE_BYTES) {
            pack_fclose(f);
            return named + words("is too large: over %u MB", unsigned(MAX_FILE_BYTES >> 20)) + ".";
        }
    }
    bool read_error = pack_ferror(f) != 0;
    pack_fclose(f);
    if (read_error) return named + "is unreadable.";
    std::string fault = datafile_fault(bytes.data(), bytes.size(), rules);
    if (fault == "is empty") fault = "is truncated: it holds nothing after its magic number";
    return fault.empty() ? "" : named + fault + ".";
}

// Graphics.dat: 24 bitmaps; the drawing code relies on the body sheets, the
// rotors, the overlay and ground strips lower than a sixth of the screen.
DatafileRules graphics_dat_rules() {
    DatafileRules rules;
    rules.objects.assign(24, bitmap_rule());
    rules.objects[3] = bitmap_rule(487, 45);       // helicopter 1's six 80x44 frames
    rules.objects[4] = bitmap_rule(487, 45);       // helicopter 2's
    rules.objects[6] = bitmap_rule(1, 1, 0, 99);   // ground strips: under 100 pixels high
    rules.objects[16] = bitmap_rule(1, 1, 0, 99);
    rules.objects[20] = bitmap_rule(1, 1, 0, 99);
    rules.objects[18] = bitmap_rule(34, 34, 34, 34);  // tail rotor square
    rules.objects[22] = bitmap_rule(68, 68, 68, 68);  // main rotor square
    rules.objects[23] = bitmap_rule(80, 44, 80, 44);  // helicopter overlay
    return rules;
}

// Sfx.dat: 6 samples.
DatafileRules sfx_dat_rules() {
    DatafileRules rules;
    rules.objects.assign(6, ObjectRule{DAT_SAMPLE});
    return rules;
}

// Menu Graphics.dat: 21 objects, the pictures that are turned fitting their
// scratch bitmaps, and the font "univ14".
DatafileRules menu_dat_rules() {
    DatafileRules rules;
    rules.objects.assign(21, bitmap_rule());
    rules.objects[17] = ObjectRule{0};              // reserved, any type
    rules.objects[20] = ObjectRule{0};
    rules.objects[8] = bitmap_rule(0, 0, 250, 220);  // credits picture
    rules.objects[16] = bitmap_rule(0, 0, 68, 68);   // tail rotor
    rules.objects[18] = bitmap_rule(0, 0, 136, 136); // main rotor
    rules.named_object = "univ14";
    rules.named_type = DAT_FONT;
    return rules;
}
