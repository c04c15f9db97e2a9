// Allegro reads a datafile a byte at a time through its packfile layer, from
// a 4 KB buffer refilled by a system call each time; for the game's 8 MB of
// pictures that is most of the loading. Here the objects are laid out as
// Allegro lays them out (its load_file_object): a table of count + 1
// DATAFILE records ending in DAT_END, each object with the property list
// that preceded it, all allocated with malloc as Allegro's own allocator
// does, so that unload_datafile() frees them. Each object is built by the
// reader Allegro has registered for its type, given a packfile over the
// object's bytes in memory; 32-bit bitmaps are the exception, filled here
// with the same pixels Allegro's reader makes.
#include "data/datafile_load.h"

#include <allegro/internal/aintern.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bytes.h"

namespace {

// The bytes of one object, read from first to last by Allegro's readers
// through the packfile interface below.
struct MemoryReader {
    const unsigned char* begin;
    const unsigned char* pos;
    const unsigned char* end;
};

MemoryReader& reader(void* userdata) { return *static_cast<MemoryReader*>(userdata); }

int memory_fclose(void*) { return 0; }

int memory_getc(void* userdata) {
    MemoryReader& r = reader(userdata);
    return r.pos < r.end ? *r.pos++ : EOF;
}

int memory_ungetc(int c, void* userdata) {
    MemoryReader& r = reader(userdata);
    if (r.pos == r.begin) return EOF;
    r.pos--;
    return c;
}

long memory_fread(void* p, long n, void* userdata) {
    MemoryReader& r = reader(userdata);
    long left = static_cast<long>(r.end - r.pos);
    if (n > left) n = left;
    if (n <= 0) return 0;
    std::memcpy(p, r.pos, static_cast<std::size_t>(n));
    r.pos += n;
    return n;
}

int memory_putc(int, void*) { return EOF; }

long memory_fwrite(const void*, long, void*) { return 0; }

int memory_fseek(void* userdata, int offset) {
    MemoryReader& r = reader(userdata);
    if (offset < 0 || offset > r.end - r.pos) {
        r.pos = r.end;
        return -1;
    }
    r.pos += offset;
    return 0;
}

// As with Allegro's own files, true as soon as the last byte has been read.
int memory_feof(void* userdata) { return reader(userdata).pos >= reader(userdata).end; }

int memory_ferror(void*) { return 0; }

const PACKFILE_VTABLE MEMORY_VTABLE = {memory_fclose, memory_getc,   memory_ungetc, memory_fread, memory_putc,
                                       memory_fwrite, memory_fseek, memory_feof,   memory_ferror};

// The registered reader of a type, or null for raw bytes.
void* (*reader_for(int type))(PACKFILE*, long) {
    for (int i = 0; i < MAX_DATAFILE_TYPES; i++)
        if (_datafile_type[i].type == type) return _datafile_type[i].load;
    return nullptr;
}

// A 32-bit bitmap ("bits" 32, or -32 with alpha) at the screen's depth:
// three or four bytes a pixel, red first, made into pixels with makeacol32
// as Allegro's reader makes them. Null unless this is such a bitmap and no
// colour conversion applies; the caller then leaves it to Allegro.
BITMAP* bitmap_at_full_depth(const unsigned char* body, std::size_t size, bool& handled) {
    handled = false;
    ByteReader c(body, size);
    uint16_t stored_bits, w, h;
    if (!c.be16(stored_bits) || !c.be16(w) || !c.be16(h)) return nullptr;
    int bits = static_cast<int16_t>(stored_bits);
    if (bits != 32 && bits != -32) return nullptr;
    bool alpha = bits < 0;
    if (_color_load_depth(32, alpha) != 32) return nullptr;
    std::size_t step = alpha ? 4 : 3;
    const unsigned char* p;
    if (!c.take(std::size_t(w) * h * step, p)) return nullptr;
    handled = true;
    BITMAP* bmp = create_bitmap_ex(32, w, h);
    if (!bmp) {
        *allegro_errno = ENOMEM;
        return nullptr;
    }
    for (int y = 0; y < h; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(bmp->line[y]);
        for (int x = 0; x < w; x++, p += step) row[x] = makeacol32(p[0], p[1], p[2], alpha ? p[3] : 0);
    }
    return bmp;
}

DATAFILE* load_objects(ByteReader& c);

// One object's contents, as the reader for its type builds them.
void* load_object(int type, const unsigned char* body, std::size_t size) {
    if (type == DAT_FILE) {
        ByteReader nested(body, size);
        return load_objects(nested);
    }
    if (type == DAT_BITMAP) {
        bool handled;
        BITMAP* bmp = bitmap_at_full_depth(body, size, handled);
        if (handled) return bmp;
    }
    void* (*read)(PACKFILE*, long) = reader_for(type);
    if (!read) {  // a type Allegro does not know: its bytes as they are
        void* copy = std::malloc(size);
        if (!copy) *allegro_errno = ENOMEM;
        else std::memcpy(copy, body, size);
        return copy;
    }
    MemoryReader r{body, body, body + size};
    PACKFILE* f = pack_fopen_vtable(&MEMORY_VTABLE, &r);
    if (!f) return nullptr;
    void* made = read(f, static_cast<long>(size));
    pack_fclose(f);
    return made;
}

// A property's text, converted from UTF-8 to Allegro's current text format
// when that differs, as Allegro keeps it.
char* property_text(const unsigned char* bytes, std::size_t size) {
    char* text = static_cast<char*>(std::malloc(size + 1));
    if (!text) return nullptr;
    std::memcpy(text, bytes, size);
    text[size] = 0;
    if (need_uconvert(text, U_UTF8, U_CURRENT)) {
        int length = uconvert_size(text, U_UTF8, U_CURRENT);
        char* converted = static_cast<char*>(std::malloc(static_cast<std::size_t>(length)));
        if (converted) do_uconvert(text, U_UTF8, converted, U_CURRENT, length);
        std::free(text);
        text = converted;
    }
    return text;
}

// Appends a property to a DAT_END-terminated list, growing it by one.
bool add_property(DATAFILE_PROPERTY*& list, int type, char* text) {
    int length = 0;
    while (list && list[length].type != DAT_END) length++;
    auto* grown = static_cast<DATAFILE_PROPERTY*>(std::realloc(list, sizeof(DATAFILE_PROPERTY) * (length + 2)));
    if (!grown) return false;
    list = grown;
    list[length].dat = text;
    list[length].type = type;
    list[length + 1].dat = nullptr;
    list[length + 1].type = DAT_END;
    return true;
}

void free_properties(DATAFILE_PROPERTY* list) {
    if (!list) return;
    for (int i = 0; list[i].type != DAT_END; i++) std::free(list[i].dat);
    std::free(list);
}

// The next record of a list: a property, added to list, or an object, made
// into dat[made] with the properties before it. False when it cannot be made.
bool load_record(ByteReader& c, DATAFILE* dat, uint32_t& made, DATAFILE_PROPERTY*& list) {
    // A property's tag, type and size, or an object's type, size and
    // unpacked size (the same in a checked file).
    uint32_t type, second, third;
    if (!c.be32(type) || !c.be32(second) || !c.be32(third)) return false;
    const uint32_t size = type == uint32_t(DAT_PROPERTY) ? third : second;
    const unsigned char* bytes;
    if (!c.take(size, bytes)) return false;
    if (type == uint32_t(DAT_PROPERTY)) {
        char* text = property_text(bytes, size);
        if (text && add_property(list, static_cast<int>(second), text)) return true;
        std::free(text);
        *allegro_errno = ENOMEM;
        return false;
    }
    DATAFILE& object = dat[made];
    object.dat = load_object(static_cast<int>(type), bytes, size);
    if (!object.dat) return false;
    object.type = static_cast<int>(type);
    object.size = static_cast<long>(size);
    object.prop = list;
    list = nullptr;
    made++;
    return true;
}

// A list of objects: the count, then each object's properties and record.
DATAFILE* load_objects(ByteReader& c) {
    uint32_t count;
    if (!c.be32(count)) return nullptr;
    auto* dat = static_cast<DATAFILE*>(std::malloc(sizeof(DATAFILE) * (std::size_t(count) + 1)));
    if (!dat) {
        *allegro_errno = ENOMEM;
        return nullptr;
    }
    DATAFILE_PROPERTY* list = nullptr;
    bool failed = false;
    uint32_t made = 0;
    while (made < count && !failed) failed = !load_record(c, dat, made, list);
    dat[made].type = DAT_END;
    dat[made].dat = nullptr;
    dat[made].size = 0;
    dat[made].prop = nullptr;
    free_properties(list);
    if (failed) {
        unload_datafile(dat);
        return nullptr;
    }
    return dat;
}

} // namespace

DATAFILE* load_datafile_from_bytes(const unsigned char* data, std::size_t size) {
    ByteReader c(data, size);
    uint32_t magic;
    if (!c.be32(magic) || magic != uint32_t(DAT_MAGIC)) return nullptr;
    return load_objects(c);
}
