// rotorduel-datgen: paints, synthesizes and renders everything the game shows
// and plays, and writes "Graphics.dat", "Sfx.dat", "Menu Graphics.dat" and
// the desktop icon into the directory given on the command line.
#include <allegro.h>
#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "art.h"
#include "datwriter.h"
#include "font.h"
#include "sounds.h"

// Writes one datafile, reporting a failure on standard error.
static bool write_file(const std::string& dir, const char* name, const std::vector<DatObject>& objects) {
    std::string path = dir + "/" + name;
    if (!write_datafile(path, objects)) {
        std::fprintf(stderr, "rotorduel-datgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Writes a picture as a PNG, magenta becoming fully transparent.
static bool write_icon(const std::string& path, const Picture& picture) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.w, picture.h);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    cairo_surface_flush(surface);
    for (int y = 0; y < picture.h; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < picture.w; x++) {
            uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.w + x];
            row[x] = p == MAGENTA ? 0u : (0xFF000000u | p);
        }
    }
    cairo_surface_mark_dirty(surface);
    bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) std::fprintf(stderr, "rotorduel-datgen: cannot write %s\n", path.c_str());
    return ok;
}

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : ".";
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::fprintf(stderr, "rotorduel-datgen: cannot start Allegro\n");
        return 1;
    }

    std::vector<DatObject> graphics;
    for (const Picture& p : paint_game_pictures()) graphics.push_back(bitmap_object(p));

    std::vector<DatObject> sfx;
    for (const Sound& s : synthesize_sounds()) sfx.push_back(sample_object(s));

    std::vector<DatObject> menu;
    for (const Picture& p : paint_menu_pictures()) menu.push_back(bitmap_object(p));
    DatObject font = menu_font_object();
    if (font.data.empty()) {
        std::fprintf(stderr, "rotorduel-datgen: cannot render the menu font\n");
        return 1;
    }
    menu.push_back(font);

    bool ok = write_file(dir, "Graphics.dat", graphics) && write_file(dir, "Sfx.dat", sfx) &&
              write_file(dir, "Menu Graphics.dat", menu) && write_icon(dir + "/rotorduel.png", paint_icon());
    return ok ? 0 : 1;
}
END_OF_MAIN()
