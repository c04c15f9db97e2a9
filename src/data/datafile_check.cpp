#include "data/datafile_check.h"

#include <allegro.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string_view>

namespace {

const int MAX_NESTING = 4;  // deepest nested datafile we walk

// A bounds-checked cursor over [pos, end) of the datafile bytes. Datafile
// headers are big-endian; the runs of RLE sprites are little-endian.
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
        if (!peek_u32(v)) return false;
        pos += 4;
        return true;
    }
    bool peek_u32(uint32_t& v) const {
        if (left() < 4) return false;
        v = (uint32_t(data[pos]) << 24) | (uint32_t(data[pos + 1]) << 16) | (uint32_t(data[pos + 2]) << 8) | data[pos + 3];
        return true;
    }
    bool le16(uint32_t& v) {
        if (left() < 2) return false;
        v = data[pos] | (uint32_t(data[pos + 1]) << 8);
        pos += 2;
        return true;
    }
    bool le32(uint32_t& v) {
        if (left() < 4) return false;
        v = data[pos] | (uint32_t(data[pos + 1]) << 8) | (uint32_t(data[pos + 2]) << 16) | (uint32_t(data[pos + 3]) << 24);
        pos += 4;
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

// Bytes a pixel takes in a stored bitmap or sprite of the given depth, 0 if
// Allegro cannot be trusted with the depth.
int bytes_per_pixel(int bits) {
    switch (bits) {
    case 8: return 1;
    case 15: case 16: return 2;
    case 24: case 32: return 3;  // 32-bit pictures are stored without their padding byte
    case -32: return 4;          // red, green, blue and alpha
    default: return 0;
    }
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

// Where an object lies, put into words only when something is wrong there.
struct Place {
    int index; // position in its datafile
    int depth; // 0 for the file itself, more for nested datafiles
    std::string text() const {
        return depth == 0 ? words("object %d", index) : words("object %d of a nested datafile", index);
    }
};
std::string operator+(const char* a, const Place& p) { return a + p.text(); }

// What the walk learnt about one top-level object.
struct ObjectInfo {
    int type = 0;          // Allegro type id
    std::string_view name; // NAME property (pointing into the file's bytes), or empty
    bool has_name = false; // a NAME property was seen
    bool has_size = false; // bitmaps: w and h are known
    int w = 0, h = 0;      // bitmaps: size in pixels
};

// The walk over one datafile (or a nested one). Each routine returns "" or
// the fault, phrased to follow "The datafile ...". It also counts the pieces
// Allegro will allocate and the memory they take.
struct Walker {
    int pieces = 0;           // objects, properties and glyphs seen so far
    uint64_t load_bytes = 0;  // memory Allegro needs for what was seen so far

    // One more piece; false once the file holds more than a sane datafile.
    bool another_piece(uint64_t bytes) {
        load_bytes += bytes + 64;  // the piece and its allocation's overhead
        return ++pieces <= MAX_DATAFILE_PIECES;
    }

    // The depth, width and height a bitmap or sprite starts with; "" when
    // Allegro can read them, else the fault. What is a "bitmap" or a "sprite".
    std::string picture_header(Cursor& c, const Place& at, const char* what, ObjectInfo& info, int& bits, int& bpp) {
        uint32_t w, h;
        if (!c.s16(bits) || !c.u16(w) || !c.u16(h)) return "is damaged: " + at + " is too short for a " + what;
        bpp = bytes_per_pixel(bits);
        if (bpp == 0) return words("is damaged: %s has an unknown colour depth (%d bits)", at.text().c_str(), bits);
        if (w < 1 || h < 1 || w > uint32_t(MAX_BITMAP_SIDE) || h > uint32_t(MAX_BITMAP_SIDE))
            return words("is damaged: %s is a %s of impossible size (%u x %u pixels)", at.text().c_str(), what, w, h);
        info.has_size = true;
        info.w = static_cast<int>(w);
        info.h = static_cast<int>(h);
        return "";
    }

    // A bitmap or compiled sprite: depth, size, and exactly the pixel bytes they need.
    std::string bitmap(Cursor c, const Place& at, ObjectInfo& info) {
        int bits, bpp;
        std::string fault = picture_header(c, at, "bitmap", info, bits, bpp);
        if (!fault.empty()) return fault;
        uint64_t w = uint64_t(info.w), h = uint64_t(info.h);
        if (w * h * uint64_t(bpp) != c.left())
            return words("is damaged: %s should hold %llu bytes of pixels but holds %llu", at.text().c_str(),
                         (unsigned long long)(w * h * bpp), (unsigned long long)c.left());
        load_bytes += w * h * 8;  // read at its own depth, then converted to 32 bits
        return "";
    }

    // An RLE sprite: its size, then h lines of runs, each line ending in the
    // end-of-line mark. Allegro copies the runs into a block of the stated
    // size and draws them without bounds, so every line must cover at most
    // w pixels and everything it copies must fit the block.
    std::string rle(Cursor c, const Place& at, ObjectInfo& info) {
        int bits, bpp;
        std::string fault = picture_header(c, at, "sprite", info, bits, bpp);
        if (!fault.empty()) return fault;
        uint32_t size;
        if (!c.u32(size)) return "is damaged: " + at + " is too short for a sprite";
        uint32_t w = static_cast<uint32_t>(info.w), h = static_cast<uint32_t>(info.h);
        const std::string bad_runs = "is damaged: " + at + " has sprite runs that do not fit the sprite";
        int unit = bits == 8 ? 1 : (bits == 15 || bits == 16) ? 2 : 4;  // bytes of one mark or pixel in memory
        uint64_t used = 0;  // bytes Allegro writes into the sprite's block
        for (uint32_t y = 0; y < h; y++) {
            uint64_t x = 0;
            for (;;) {
                int64_t run;  // negative: transparent pixels skipped; positive: solid pixels that follow
                bool end_of_line;
                if (unit == 1) {
                    uint32_t b;
                    if (!c.u8(b)) return bad_runs;
                    run = static_cast<int8_t>(b);
                    end_of_line = b == 0;
                } else if (unit == 2) {
                    uint32_t v;
                    if (!c.le16(v)) return bad_runs;
                    run = static_cast<int16_t>(v);
                    end_of_line = v == MASK_COLOR_16;
                } else {
                    uint32_t v;
                    if (!c.le32(v)) return bad_runs;
                    run = static_cast<int32_t>(v);
                    end_of_line = v == uint32_t(MASK_COLOR_32);
                }
                used += unit;
                if (end_of_line) break;
                if (run < 0) {
                    x += static_cast<uint64_t>(-run);
                } else {
                    x += static_cast<uint64_t>(run);
                    if (x <= w && !c.skip(uint64_t(run) * bpp)) return bad_runs;
                    used += uint64_t(run) * unit;
                }
                if (x > w) return bad_runs;
            }
        }
        if (c.left() != 0) return "is damaged: " + at + " has bytes left over after its sprite runs";
        if (used > size || size > uint64_t(w) * h * 8 + uint64_t(h) * 4 + 16)
            return words("is damaged: %s claims %u bytes of sprite data for runs of %llu", at.text().c_str(), size,
                         (unsigned long long)used);
        load_bytes += size * 2 + uint64_t(w) * h * 8;  // the runs, and the pictures a depth conversion draws
        return "";
    }

    // A sample: 8 or 16 bits mono, a frequency, and exactly its samples.
    std::string sample(Cursor c, const Place& at) {
        int bits;
        uint32_t freq, length;
        if (!c.s16(bits) || !c.u16(freq) || !c.u32(length)) return "is damaged: " + at + " is too short for a sample";
        if (bits != 8 && bits != 16) return words("is damaged: %s has an unsupported sample format (%d bits)", at.text().c_str(), bits);
        if (freq < 1) return "is damaged: " + at + " has a sample frequency of 0";
        if (length < 1) return "is damaged: " + at + " is a sample without sound";
        if (uint64_t(length) * (bits / 8) != c.left())
            return words("is damaged: %s should hold %llu bytes of samples but holds %llu", at.text().c_str(),
                         (unsigned long long)(uint64_t(length) * (bits / 8)), (unsigned long long)c.left());
        load_bytes += uint64_t(length) * 2;
        return "";
    }

    // One glyph of a font: its size, then its bytes (bytes_per_pixel 0: one bit a pixel).
    std::string glyph(Cursor& c, const Place& at, int bytes_per_pixel) {
        uint32_t w, h;
        if (!c.u16(w) || !c.u16(h)) return "is damaged: " + at + " is a font cut short";
        if (w < 1 || h < 1 || w > uint32_t(MAX_GLYPH_SIDE) || h > uint32_t(MAX_GLYPH_SIDE))
            return words("is damaged: %s has a glyph of impossible size (%u x %u)", at.text().c_str(), w, h);
        uint64_t bytes = bytes_per_pixel == 0 ? uint64_t((w + 7) / 8) * h : uint64_t(w) * h * bytes_per_pixel;
        if (!c.skip(bytes)) return "is damaged: " + at + " is a font cut short";
        if (!another_piece(bytes_per_pixel == 0 ? bytes : uint64_t(w) * h * 8)) return "is damaged: " + at + " has too many glyphs";
        return "";
    }

    // A font in any of Allegro's layouts, every range and glyph walked.
    // Allegro treats a range's kind byte 1 or 255 as one bit a pixel, 0 as
    // 8-bit colour and anything else as a colour depth, and it picks one way
    // of drawing for the whole font from its last range: so every range must
    // be of one kind, and that kind a depth Allegro can read.
    std::string font(Cursor c, const Place& at) {
        const std::string short_font = "is damaged: " + at + " is a font cut short";
        int format;
        if (!c.s16(format)) return short_font;
        if (format > 0) {  // old fixed font: 95 glyphs 8 pixels wide and `format` high
            if (format > MAX_GLYPH_SIDE) return words("is damaged: %s is a font of impossible height (%d)", at.text().c_str(), format);
            if (!c.skip(95u * format)) return short_font;
            if (!another_piece(95u * (format + 16))) return "is damaged: " + at + " has too many glyphs";
        } else if (format < 0) {  // old proportional font: 95 8-bit glyphs
            for (int g = 0; g < 95; g++) {
                std::string fault = glyph(c, at, 1);
                if (!fault.empty()) return fault;
            }
        } else {
            uint32_t ranges;
            if (!c.u16(ranges)) return short_font;
            if (ranges < 1) return "is damaged: " + at + " is a font without characters";
            if (ranges > uint32_t(MAX_FONT_RANGES)) return words("is damaged: %s has %u character ranges", at.text().c_str(), ranges);
            int font_kind = -1;
            for (uint32_t r = 0; r < ranges; r++) {
                uint32_t kind, first, last;
                if (!c.u8(kind) || !c.u32(first) || !c.u32(last)) return short_font;
                if (kind == 255) kind = 1;
                if (kind == 0) kind = 8;
                int bpp = kind == 1 ? 0 : kind == 8 ? 1 : (kind == 15 || kind == 16) ? 2 : (kind == 24 || kind == 32) ? 3 : -1;
                if (bpp < 0) return words("is damaged: %s has a character range of unknown kind (%u)", at.text().c_str(), kind);
                if (font_kind >= 0 && int(kind) != font_kind)
                    return "is damaged: " + at + " mixes character ranges of different kinds";
                font_kind = static_cast<int>(kind);
                if (last < first || last > 0x10FFFFu)
                    return words("is damaged: %s has a character range of impossible size", at.text().c_str());
                for (uint64_t ch = first; ch <= last; ch++) {
                    std::string fault = glyph(c, at, bpp);
                    if (!fault.empty()) return fault;
                }
            }
        }
        if (c.left() != 0) return "is damaged: " + at + " has bytes left over after its glyphs";
        return "";
    }

    // A MIDI tune: beat divisions, then 32 tracks each with its length.
    std::string midi(Cursor c, const Place& at) {
        uint32_t divisions, length;
        if (!c.u16(divisions)) return "is damaged: " + at + " is a tune cut short";
        for (int t = 0; t < 32; t++) {
            if (!c.u32(length) || length > 0x7FFFFFFFu || !c.skip(length)) return "is damaged: " + at + " is a tune cut short";
            load_bytes += length;
        }
        return "";
    }

    // The properties in front of an object. Allegro keeps each one; its name
    // must be plain UTF-8 and single, so that Allegro's look-up by name and
    // ours find the same object.
    std::string properties(Cursor& c, const Place& at, ObjectInfo& info) {
        uint32_t tag;
        int count = 0;
        while (c.peek_u32(tag) && tag == uint32_t(DAT_PROPERTY)) {
            uint32_t prop_type, prop_size;
            c.pos += 4;
            if (!c.u32(prop_type) || !c.u32(prop_size) || prop_size > c.left())
                return "is truncated: it ends inside a property of " + at;
            if (++count > MAX_PROPERTIES) return "is damaged: " + at + " has too many properties";
            if (!another_piece(prop_size)) return "is damaged: it holds too many objects";
            if (prop_type == uint32_t(DAT_NAME)) {
                std::string_view name(reinterpret_cast<const char*>(c.data + c.pos), prop_size);
                if (info.has_name) return "is damaged: " + at + " has two names";
                if (!plain_utf8(name)) return "is damaged: " + at + " has a name that is not plain text";
                info.name = name;
                info.has_name = true;
            }
            c.pos += prop_size;
        }
        return "";
    }

    // A list of objects: count, then each object's properties, type, sizes
    // and contents, all within [c.pos, c.end).
    std::string objects(Cursor& c, int depth, std::vector<ObjectInfo>* infos) {
        uint32_t count;
        if (!c.u32(count)) return "is truncated: it ends before its object count";
        if (count > uint32_t(MAX_DATAFILE_PIECES)) return words("is damaged: it claims %u objects", count);
        load_bytes += uint64_t(count + 1) * 32;  // the object table
        for (uint32_t i = 0; i < count; i++) {
            int index = static_cast<int>(i);
            Place at{index, depth};
            ObjectInfo info;
            std::string fault = properties(c, at, info);
            if (!fault.empty()) return fault;
            if (c.left() == 0) return "is truncated: it ends before " + at;
            uint32_t type, stored, unpacked;
            if (!c.u32(type) || !c.u32(stored) || !c.u32(unpacked)) return "is truncated: it ends inside the header of " + at;
            info.type = static_cast<int>(type);
            if (type == uint32_t(DAT_END)) return "is damaged: " + at + " has no type";
            if (stored > 0x7FFFFFFFu) return words("is damaged: %s has an impossible size", at.text().c_str());
            if (unpacked > 0x7FFFFFFFu) return "is damaged: " + at + " is compressed on its own, which the game does not accept";
            if (unpacked != stored) return words("is damaged: %s has two different sizes", at.text().c_str());
            if (stored > c.left())
                return words("is truncated: %s needs %u bytes but only %llu remain", at.text().c_str(), stored, (unsigned long long)c.left());
            if (!another_piece(0)) return "is damaged: it holds too many objects";
            Cursor body{c.data, c.pos, c.pos + stored};
            switch (static_cast<int>(type)) {
            case DAT_BITMAP: case DAT_C_SPRITE: case DAT_XC_SPRITE: fault = bitmap(body, at, info); break;
            case DAT_RLE_SPRITE: fault = rle(body, at, info); break;
            case DAT_SAMPLE: fault = sample(body, at); break;
            case DAT_FONT: fault = font(body, at); break;
            case DAT_MIDI: fault = midi(body, at); break;
            case DAT_FILE:
                if (depth + 1 >= MAX_NESTING) return "is damaged: its datafiles are nested too deeply";
                fault = objects(body, depth + 1, nullptr);
                if (fault.empty() && body.left() != 0) fault = "is damaged: a nested datafile has bytes left over at its end";
                break;
            default: load_bytes += stored; break;  // other objects are kept as raw bytes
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
                     rule.max_w ? rule.max_w : MAX_BITMAP_SIDE, rule.max_h ? rule.max_h : MAX_BITMAP_SIDE);
    return "";
}

// A verdict with a fault.
DatafileVerdict fault(FaultKind kind, const std::string& detail, int object = -1) {
    DatafileVerdict verdict;
    verdict.kind = kind;
    verdict.detail = detail;
    verdict.object = object;
    return verdict;
}

// The verdict on a whole datafile's bytes.
DatafileVerdict datafile_verdict(const unsigned char* data, std::size_t size, const DatafileRules& rules) {
    DatafileVerdict verdict;
    if (size == 0) return fault(FaultKind::not_a_datafile, "is empty");
    if (size > MAX_DATAFILE_BYTES)
        return fault(FaultKind::too_large, words("is too large: over %u MB", unsigned(MAX_DATAFILE_BYTES >> 20)));
    Cursor c{data, 0, size};
    uint32_t magic;
    if (!c.u32(magic)) return fault(FaultKind::broken, "is truncated: it ends inside its magic number");
    if (magic != uint32_t(DAT_MAGIC)) return fault(FaultKind::not_a_datafile, "is not a datafile");
    std::vector<ObjectInfo> infos;
    Walker walker;
    std::string broken = walker.objects(c, 0, &infos);
    if (!broken.empty()) return fault(FaultKind::broken, broken);
    // Allegro stops reading after the last object; bytes beyond it mean the
    // file is not what it claims, as they do inside a nested datafile.
    if (c.left() != 0) return fault(FaultKind::broken, "is damaged: it has bytes left over after its last object");
    if (infos.size() < rules.objects.size())
        return fault(FaultKind::too_few_objects, words("has too few objects: found %d, needs %d", static_cast<int>(infos.size()),
                                                       static_cast<int>(rules.objects.size())));
    for (std::size_t i = 0; i < rules.objects.size(); i++) {
        std::string unusable = apply_rule(static_cast<int>(i), rules.objects[i], infos[i]);
        if (!unusable.empty()) return fault(FaultKind::unusable, unusable, static_cast<int>(i));
    }
    if (!rules.named_object.empty()) {
        // Allegro's own case-blind comparison, on names known to be plain UTF-8.
        for (std::size_t i = 0; i < infos.size() && verdict.named_index < 0; i++)
            if (infos[i].has_name && ustricmp(std::string(infos[i].name).c_str(), rules.named_object.c_str()) == 0)
                verdict.named_index = static_cast<int>(i);
        std::string kind = rules.named_type == DAT_FONT ? "font" : "object";
        if (verdict.named_index < 0)
            return fault(FaultKind::missing_named, "is missing its " + kind + " \"" + rules.named_object + "\"");
        int found = infos[verdict.named_index].type;
        if (rules.named_type != 0 && found != rules.named_type)
            return fault(FaultKind::unusable, "is unusable: \"" + rules.named_object + "\" is of the wrong type (expected " +
                                                  type_words(rules.named_type) + ", found " + type_words(found) + ")");
    }
    verdict.load_bytes = static_cast<std::size_t>(walker.load_bytes);
    return verdict;
}

// Reads an unpacked file whole, with one system call for all of it where
// the system allows: a copy in memory, so that what is checked is what is
// later loaded, whatever happens to the file meanwhile. False when it cannot
// be read; at most one byte more than the limit is kept.
bool read_unpacked_file(const std::string& path, DatafileBytes& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0;
    std::vector<unsigned char>& out = bytes.unpacked;
    if (ok) {
        std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)), MAX_DATAFILE_BYTES + 5);
        out.resize(want);
        std::size_t got = 0;
        while (got < want) {
            ssize_t n = read(fd, out.data() + got, want - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        out.resize(got);
        ok = got >= 4;
    }
    close(fd);
    if (!ok) return false;
    bytes.data = out.data() + 4;
    bytes.size = out.size() - 4;
    return true;
}

// Reads the unpacked bytes of a datafile. Returns a good verdict, or what
// kept the bytes from being read.
DatafileVerdict read_unpacked(const std::string& path, DatafileBytes& bytes) {
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return fault(FaultKind::missing, "is missing");
    if (!std::filesystem::is_regular_file(status)) return fault(FaultKind::unreadable, "is unreadable: it is not a file");
    FILE* raw = std::fopen(path.c_str(), "rb");
    if (!raw) return fault(FaultKind::unreadable, "is unreadable");
    unsigned char head[4];
    std::size_t got = std::fread(head, 1, 4, raw);
    std::fclose(raw);
    if (got == 0) return fault(FaultKind::not_a_datafile, "is empty");
    uint32_t magic = got == 4 ? (uint32_t(head[0]) << 24) | (uint32_t(head[1]) << 16) | (uint32_t(head[2]) << 8) | head[3] : 0;
    if (magic != uint32_t(F_PACK_MAGIC) && magic != uint32_t(F_NOPACK_MAGIC)) return fault(FaultKind::not_a_datafile, "is not a datafile");
    if (magic == uint32_t(F_NOPACK_MAGIC) && read_unpacked_file(path, bytes)) return DatafileVerdict{};
    PACKFILE* f = pack_fopen(path.c_str(), F_READ_PACKED);
    if (!f) return fault(FaultKind::unreadable, "is unreadable");
    std::vector<unsigned char>& out = bytes.unpacked;
    const long block = 1 << 16;
    bool read_error = false;
    try {
        // Room for the whole file at once, guessed at four times its size.
        uintmax_t stored = std::filesystem::file_size(path, ec);
        out.reserve(static_cast<std::size_t>(std::min<uintmax_t>(ec ? 0 : stored * 4, MAX_DATAFILE_BYTES)) + block);
        for (;;) {
            std::size_t at = out.size();
            out.resize(at + block);
            long n = pack_fread(out.data() + at, block, f);
            out.resize(at + (n > 0 ? n : 0));
            if (n < block || out.size() > MAX_DATAFILE_BYTES) break;
        }
        read_error = pack_ferror(f) != 0;
    } catch (const std::bad_alloc&) {
        pack_fclose(f);
        throw;
    }
    pack_fclose(f);
    bytes.data = out.data();
    bytes.size = out.size();
    return read_error ? fault(FaultKind::unreadable, "is unreadable") : DatafileVerdict{};
}

} // namespace

std::string DatafileVerdict::message() const {
    if (good()) return "";
    return "The datafile " + (file.empty() ? "" : "\"" + file + "\" ") + detail + ".";
}

DatafileVerdict inspect_datafile_bytes(const unsigned char* data, std::size_t size, const DatafileRules& rules) {
    return datafile_verdict(data, size, rules);
}

std::string check_datafile_bytes(const unsigned char* data, std::size_t size, const DatafileRules& rules) {
    return inspect_datafile_bytes(data, size, rules).message();
}

DatafileVerdict inspect_datafile(const std::string& path, const DatafileRules& rules, std::unique_ptr<DatafileBytes>* keep) {
    auto bytes = std::make_unique<DatafileBytes>();
    DatafileVerdict verdict = read_unpacked(path, *bytes);
    if (verdict.good() && bytes->size == 0)
        verdict = fault(FaultKind::broken, "is truncated: it holds nothing after its magic number");
    else if (verdict.good())
        verdict = datafile_verdict(bytes->data, bytes->size, rules);
    verdict.file = path;
    if (keep && verdict.good()) *keep = std::move(bytes);
    return verdict;
}

std::string check_datafile(const std::string& path, const DatafileRules& rules) {
    return inspect_datafile(path, rules).message();
}

DatafileRules rules_for(const DatafileCatalogue& catalogue) {
    DatafileRules rules;
    for (int i = 0; i < catalogue.count; i++) rules.objects.push_back(catalogue.objects[i].rule);
    if (catalogue.named_object) {
        rules.named_object = catalogue.named_object;
        rules.named_type = catalogue.named_type;
    }
    return rules;
}

DatafileRules graphics_dat_rules() { return rules_for(GRAPHICS_FILE); }
DatafileRules sfx_dat_rules() { return rules_for(SOUND_FILE); }
DatafileRules menu_dat_rules() { return rules_for(MENU_FILE); }
