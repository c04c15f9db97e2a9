#include "datwriter.h"

#include <allegro.h>

// Appends a 16-bit number, high byte first.
void put_be16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Appends a 32-bit number, high byte first.
void put_be32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// Lays out a picture as a 32-bit bitmap object (three colour bytes a pixel).
DatObject bitmap_object(const Picture& picture) {
    DatObject object;
    object.type = DAT_BITMAP;
    object.name = picture.name;
    std::vector<uint8_t>& d = object.data;
    d.reserve(6 + 3 * picture.pixels.size());
    put_be16(d, 32);
    put_be16(d, picture.w);
    put_be16(d, picture.h);
    for (uint32_t p : picture.pixels) {
        d.push_back(static_cast<uint8_t>(p >> 16));
        d.push_back(static_cast<uint8_t>(p >> 8));
        d.push_back(static_cast<uint8_t>(p));
    }
    return object;
}

// Lays out a sound as a 16-bit mono sample object; Allegro keeps samples
// unsigned, so the sign bit is flipped.
DatObject sample_object(const Sound& sound) {
    DatObject object;
    object.type = DAT_SAMPLE;
    object.name = sound.name;
    std::vector<uint8_t>& d = object.data;
    d.reserve(8 + 2 * sound.samples.size());
    put_be16(d, 16);
    put_be16(d, sound.frequency);
    put_be32(d, static_cast<uint32_t>(sound.samples.size()));
    for (int16_t s : sound.samples) {
        uint16_t u = static_cast<uint16_t>(static_cast<uint16_t>(s) ^ 0x8000u);
        d.push_back(static_cast<uint8_t>(u & 0xFF));
        d.push_back(static_cast<uint8_t>(u >> 8));
    }
    return object;
}

// Magic, object count, then each object: its NAME property, type, the
// stored and unpacked sizes (equal: no per-object compression) and contents.
std::vector<uint8_t> datafile_body(const std::vector<DatObject>& objects) {
    std::vector<uint8_t> out;
    put_be32(out, DAT_MAGIC);
    put_be32(out, static_cast<uint32_t>(objects.size()));
    for (const DatObject& object : objects) {
        put_be32(out, DAT_PROPERTY);
        put_be32(out, DAT_NAME);
        put_be32(out, static_cast<uint32_t>(object.name.size()));
        out.insert(out.end(), object.name.begin(), object.name.end());
        put_be32(out, static_cast<uint32_t>(object.type));
        put_be32(out, static_cast<uint32_t>(object.data.size()));
        put_be32(out, static_cast<uint32_t>(object.data.size()));
        out.insert(out.end(), object.data.begin(), object.data.end());
    }
    return out;
}

// Writes each object through an unpacked packfile. Unpacked, the game's files
// take about 8.5 MB on disk instead of 2.4 MB, and start-up reads them at
// the speed of the disk cache instead of unpacking them twice (once to check
// them, once to load them).
bool write_datafile(const std::string& path, const std::vector<DatObject>& objects) {
    PACKFILE* f = pack_fopen(path.c_str(), F_WRITE_NOPACK);
    if (!f) return false;
    pack_mputl(DAT_MAGIC, f);
    pack_mputl(static_cast<long>(objects.size()), f);
    for (const DatObject& object : objects) {
        pack_mputl(DAT_PROPERTY, f);
        pack_mputl(DAT_NAME, f);
        pack_mputl(static_cast<long>(object.name.size()), f);
        pack_fwrite(object.name.data(), static_cast<long>(object.name.size()), f);
        pack_mputl(object.type, f);
        pack_mputl(static_cast<long>(object.data.size()), f);
        pack_mputl(static_cast<long>(object.data.size()), f);
        if (!object.data.empty())
            pack_fwrite(object.data.data(), static_cast<long>(object.data.size()), f);
    }
    bool ok = pack_ferror(f) == 0;
    return pack_fclose(f) == 0 && ok;
}
