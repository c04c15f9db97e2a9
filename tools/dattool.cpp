// dattool: looks inside the game's datafiles.
//   dattool list FILE         one line per object: index, type, name, size
//   dattool export FILE DIR   pictures as PNG, samples as WAV, fonts as a PNG of sample text
//   dattool unpack FILE OUT   the datafile's bytes after decompression
#include <allegro.h>
#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The printable name of an object type id, such as "BMP " or "SAMP".
static std::string type_name(int type) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((type >> shift) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// The NAME property of an object, or "" when it has none.
static std::string object_name(const DATAFILE& object) {
    const char* name = get_datafile_property(&object, DAT_NAME);
    return name ? name : "";
}

// Writes a 32-bit bitmap as an opaque PNG, pixel for pixel (magenta stays magenta).
static bool export_bitmap(BITMAP* bmp, const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bmp->w, bmp->h);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < bmp->h; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < bmp->w; x++) {
            int c = getpixel(bmp, x, y);
            int depth = bitmap_color_depth(bmp);
            row[x] = 0xFF000000u | (static_cast<uint32_t>(getr_depth(depth, c)) << 16) |
                     (static_cast<uint32_t>(getg_depth(depth, c)) << 8) | static_cast<uint32_t>(getb_depth(depth, c));
        }
    }
    cairo_surface_mark_dirty(surface);
    bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// Appends a little-endian number of the given byte count.
static void put_le(std::vector<unsigned char>& out, unsigned long value, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

// Writes a sample as a PCM WAV file (plain RIFF header, signed 16-bit or unsigned 8-bit).
static bool export_sample(const SAMPLE* sample, const std::string& path) {
    int channels = sample->stereo ? 2 : 1;
    int bytes = sample->bits == 16 ? 2 : 1;
    unsigned long data_size = sample->len * channels * bytes;
    std::vector<unsigned char> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put_le(out, 36 + data_size, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, channels, 2);
    put_le(out, sample->freq, 4);
    put_le(out, sample->freq * channels * bytes, 4);
    put_le(out, channels * bytes, 2);
    put_le(out, bytes * 8, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put_le(out, data_size, 4);
    for (unsigned long i = 0; i < sample->len * channels; i++) {
        if (bytes == 2) put_le(out, static_cast<const unsigned short*>(sample->data)[i] ^ 0x8000u, 2);
        else out.push_back(static_cast<const unsigned char*>(sample->data)[i]);  // WAV 8-bit is unsigned too
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

// Renders every printable character and a few lines of the game's texts in
// black on white, so the font can be looked at.
static bool export_font(FONT* f, const std::string& path) {
    std::string all;
    for (int c = 32; c < 127; c++) all += static_cast<char>(c);
    std::vector<std::string> text = {
        all.substr(0, 48), all.substr(48), "Player 1 keys:", "Right...........Right arrow key",
        "Shoot.........Ctrl key", "Programming......................................Me",
        "Sorry, no options available...", "2026 Rotor Duel Studio"};
    int line = text_height(f) + 4;
    BITMAP* bmp = create_bitmap_ex(32, 520, static_cast<int>(text.size()) * line + 8);
    clear_to_color(bmp, makecol32(255, 255, 255));
    for (size_t i = 0; i < text.size(); i++)
        textout_ex(bmp, f, text[i].c_str(), 4, 4 + static_cast<int>(i) * line, makecol32(0, 0, 0), -1);
    bool ok = export_bitmap(bmp, path);
    destroy_bitmap(bmp);
    return ok;
}

// Lists every object of a datafile.
static int list_file(const char* path) {
    DATAFILE* dat = load_datafile(path);
    if (!dat) {
        std::fprintf(stderr, "dattool: cannot load %s\n", path);
        return 1;
    }
    for (int i = 0; dat[i].type != DAT_END; i++) {
        const DATAFILE& o = dat[i];
        char size[64];
        if (o.type == DAT_BITMAP) {
            BITMAP* b = static_cast<BITMAP*>(o.dat);
            std::snprintf(size, sizeof size, "%dx%d", b->w, b->h);
        } else if (o.type == DAT_SAMPLE) {
            SAMPLE* s = static_cast<SAMPLE*>(o.dat);
            std::snprintf(size, sizeof size, "%lu samples, %d-bit %d Hz", s->len, s->bits, s->freq);
        } else if (o.type == DAT_FONT) {
            std::snprintf(size, sizeof size, "%d pixels high", text_height(static_cast<FONT*>(o.dat)));
        } else {
            std::snprintf(size, sizeof size, "%ld bytes", o.size);
        }
        std::printf("%3d  %s  %-24s  %s\n", i, type_name(o.type).c_str(), object_name(o).c_str(), size);
    }
    unload_datafile(dat);
    return 0;
}

// Exports every picture, sample and font of a datafile into dir.
static int export_file(const char* path, const std::string& dir) {
    DATAFILE* dat = load_datafile(path);
    if (!dat) {
        std::fprintf(stderr, "dattool: cannot load %s\n", path);
        return 1;
    }
    int failures = 0;
    for (int i = 0; dat[i].type != DAT_END; i++) {
        const DATAFILE& o = dat[i];
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d_", i);
        std::string base = dir + "/" + prefix + object_name(o);
        bool ok = true;
        if (o.type == DAT_BITMAP) ok = export_bitmap(static_cast<BITMAP*>(o.dat), base + ".png");
        else if (o.type == DAT_SAMPLE) ok = export_sample(static_cast<SAMPLE*>(o.dat), base + ".wav");
        else if (o.type == DAT_FONT) ok = export_font(static_cast<FONT*>(o.dat), base + ".png");
        if (!ok) {
            std::fprintf(stderr, "dattool: cannot write %s\n", base.c_str());
            failures++;
        }
    }
    unload_datafile(dat);
    return failures ? 1 : 0;
}

// Copies the decompressed bytes of a datafile (after its packing magic) to out.
static int unpack_file(const char* path, const char* out_path) {
    PACKFILE* in = pack_fopen(path, F_READ_PACKED);
    if (!in) {
        std::fprintf(stderr, "dattool: cannot open %s as a datafile\n", path);
        return 1;
    }
    FILE* out = std::fopen(out_path, "wb");
    if (!out) {
        pack_fclose(in);
        std::fprintf(stderr, "dattool: cannot write %s\n", out_path);
        return 1;
    }
    std::vector<char> buffer(65536);
    long got;
    while ((got = pack_fread(buffer.data(), static_cast<long>(buffer.size()), in)) > 0)
        std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out);
    pack_fclose(in);
    return std::fclose(out) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "list") != 0 && argc < 4)) {
        std::fprintf(stderr, "usage: dattool list FILE | export FILE DIR | unpack FILE OUT\n");
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    set_color_conversion(COLORCONV_TOTAL);
    std::string command = argv[1];
    if (command == "list") return list_file(argv[2]);
    if (command == "export") return export_file(argv[2], argv[3]);
    if (command == "unpack") return unpack_file(argv[2], argv[3]);
    std::fprintf(stderr, "dattool: unknown command %s\n", argv[1]);
    return 2;
}
END_OF_MAIN()
