// The datafile checker: reads a datafile whole (unpacking a packed one
// through Allegro's packfile layer), walks its objects and nested datafiles
// with the checks of datafile_objects.cpp, then holds what it found against
// the rules of what the game needs of that file, and puts any fault into
// words for the player.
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

#include "bytes.h"
#include "data/datafile_objects.h"

using namespace datafile_checks;

namespace {

const int MAX_NESTING = 4;  // deepest nested datafile we walk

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

// The walk over one datafile (or a nested one): each object's properties
// and header, then its contents, handed to the check for its type. Each
// routine returns "" or the fault, phrased to follow "The datafile ...";
// the tally counts the pieces Allegro will allocate and the memory they take.
struct Walker {
    LoadTally tally;

    // A list of objects: count, then each object's properties, header and
    // contents, all within c.
    std::string objects(ByteReader& c, int depth, std::vector<ObjectInfo>* infos) {
        uint32_t count;
        if (!c.be32(count)) return "is truncated: it ends before its object count";
        if (count > uint32_t(MAX_DATAFILE_PIECES)) return words("is damaged: it claims %u objects", count);
        tally.load_bytes += uint64_t(count + 1) * 32;  // the object table
        for (uint32_t i = 0; i < count; i++) {
            Place at{static_cast<int>(i), depth};
            ObjectInfo info;
            std::string fault = properties_fault(c, at, info, tally);
            if (fault.empty()) fault = object(c, at, info);
            if (!fault.empty()) return fault;
            if (infos) infos->push_back(info);
        }
        return "";
    }

    // One object after its properties: type and sizes, then the contents,
    // which c moves past.
    std::string object(ByteReader& c, const Place& at, ObjectInfo& info) {
        if (c.left() == 0) return "is truncated: it ends before " + at;
        uint32_t type, stored, unpacked;
        if (!c.be32(type) || !c.be32(stored) || !c.be32(unpacked)) return "is truncated: it ends inside the header of " + at;
        info.type = static_cast<int>(type);
        if (type == uint32_t(DAT_END)) return "is damaged: " + at + " has no type";
        if (stored > 0x7FFFFFFFu) return words("is damaged: %s has an impossible size", at.text().c_str());
        if (unpacked > 0x7FFFFFFFu) return "is damaged: " + at + " is compressed on its own, which the game does not accept";
        if (unpacked != stored) return words("is damaged: %s has two different sizes", at.text().c_str());
        if (stored > c.left())
            return words("is truncated: %s needs %u bytes but only %llu remain", at.text().c_str(), stored, (unsigned long long)c.left());
        if (!tally.another_piece(0)) return "is damaged: it holds too many objects";
        const uint8_t* body;
        c.take(stored, body);
        return contents(info.type, ByteReader(body, stored), at, info);
    }

    // An object's contents, by its type.
    std::string contents(int type, ByteReader body, const Place& at, ObjectInfo& info) {
        switch (type) {
        case DAT_BITMAP: case DAT_C_SPRITE: case DAT_XC_SPRITE: return bitmap_fault(body, at, info, tally);
        case DAT_RLE_SPRITE: return rle_sprite_fault(body, at, info, tally);
        case DAT_SAMPLE: return sample_fault(body, at, tally);
        case DAT_FONT: return font_fault(body, at, tally);
        case DAT_MIDI: return midi_fault(body, at, tally);
        case DAT_FILE: return nested(body, at.depth + 1);
        default: tally.load_bytes += body.left(); return "";  // other objects are kept as raw bytes
        }
    }

    // A nested datafile, all of body.
    std::string nested(ByteReader body, int depth) {
        if (depth >= MAX_NESTING) return "is damaged: its datafiles are nested too deeply";
        std::string fault = objects(body, depth, nullptr);
        if (fault.empty() && body.left() != 0) fault = "is damaged: a nested datafile has bytes left over at its end";
        return fault;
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
    ByteReader c(data, size);
    uint32_t magic;
    if (!c.be32(magic)) return fault(FaultKind::broken, "is truncated: it ends inside its magic number");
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
    verdict.load_bytes = static_cast<std::size_t>(walker.tally.load_bytes);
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
    uint32_t magic = 0;
    ByteReader(head, got).be32(magic);  // 0 for a file shorter than a magic number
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
