// rotorduel-datgen: paints, synthesizes and renders everything the game shows
// and plays, and writes "Graphics.dat", "Sfx.dat", "Menu Graphics.dat", the
// desktop icon at every size a desktop asks for ("rotorduel.png" at 64x64,
// "rotorduel-SIZE.png" at the others) and the window's icon as C source
// ("rotorduel_icon.h") into the directory given on the command line.
#include <allegro.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "art.h"
#include "data/catalogue.h"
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

// Lays out the painted objects in the order of the file's catalogue, each
// found by its name; a catalogue row nothing was painted for, or something
// painted that the catalogue does not list, is reported and fails.
static bool in_catalogue_order(const DatafileCatalogue& catalogue, std::vector<DatObject>& objects) {
    std::vector<DatObject> ordered;
    for (int i = 0; i < catalogue.count; i++) {
        const char* name = catalogue.objects[i].name;
        auto found = std::find_if(objects.begin(), objects.end(), [&](const DatObject& o) { return o.name == name; });
        if (found == objects.end()) {
            std::fprintf(stderr, "rotorduel-datgen: nothing made for %s's object %d, %s\n", catalogue.file, i, name);
            return false;
        }
        ordered.push_back(std::move(*found));
        objects.erase(found);
    }
    if (catalogue.named_object) {  // the object found by name comes after those used by position
        auto found = std::find_if(objects.begin(), objects.end(),
                                  [&](const DatObject& o) { return o.name == catalogue.named_object; });
        if (found != objects.end()) {
            ordered.push_back(std::move(*found));
            objects.erase(found);
        }
    }
    for (const DatObject& o : objects)
        std::fprintf(stderr, "rotorduel-datgen: %s is not in %s's catalogue\n", o.name.c_str(), catalogue.file);
    bool complete = objects.empty();
    objects = std::move(ordered);
    return complete;
}

// An icon pixel as 0xAARRGGBB: magenta is fully transparent, every other
// colour opaque.
static uint32_t icon_argb(uint32_t pixel) { return pixel == MAGENTA ? 0u : 0xFF000000u | pixel; }

// Writes a picture as a PNG, magenta becoming fully transparent.
static bool write_icon(const std::string& path, const Picture& picture) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.w, picture.h);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    cairo_surface_flush(surface);
    for (int y = 0; y < picture.h; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < picture.w; x++) row[x] = icon_argb(picture.pixels[static_cast<size_t>(y) * picture.w + x]);
    }
    cairo_surface_mark_dirty(surface);
    bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) std::fprintf(stderr, "rotorduel-datgen: cannot write %s\n", path.c_str());
    return ok;
}

// Writes a picture as C source the game compiles in as its window's icon
// (rotorduel_icon): the CARDINALs of the window's _NET_WM_ICON, its width,
// its height and its pixels as 0xAARRGGBB row by row, the PNG's pixels.
// Xlib takes a format-32 property as longs, so the array is of longs.
static bool write_icon_source(const std::string& path, const Picture& picture) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "rotorduel-datgen: cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(f, "/* The window's icon, made by rotorduel-datgen from the desktop icon: width, height,\n"
                    " * then the pixels as 0xAARRGGBB row by row, as the window's _NET_WM_ICON holds them. */\n");
    std::fprintf(f, "static const unsigned long rotorduel_icon[] = {\n%d, %d,\n", picture.w, picture.h);
    const size_t count = picture.pixels.size();
    for (size_t i = 0; i < count; i++)
        std::fprintf(f, "0x%08X%s", icon_argb(picture.pixels[i]), i + 1 == count ? "\n" : i % 8 == 7 ? ",\n" : ", ");
    std::fprintf(f, "};\n");
    bool ok = std::fclose(f) == 0;
    if (!ok) std::fprintf(stderr, "rotorduel-datgen: cannot write %s\n", path.c_str());
    return ok;
}

// The desktop icon at 64x64 as "rotorduel.png" and as the window's icon, and
// at the other sizes a desktop's icon theme holds as "rotorduel-SIZE.png".
static bool write_icons(const std::string& dir) {
    Picture icon = paint_icon();
    if (!write_icon(dir + "/rotorduel.png", icon) || !write_icon_source(dir + "/rotorduel_icon.h", icon)) return false;
    for (int size : {16, 32, 48, 128, 256})
        if (!write_icon(dir + "/rotorduel-" + std::to_string(size) + ".png", paint_icon(size))) return false;
    return true;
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

    if (!in_catalogue_order(GRAPHICS_FILE, graphics) || !in_catalogue_order(SOUND_FILE, sfx) ||
        !in_catalogue_order(MENU_FILE, menu))
        return 1;
    bool ok = write_file(dir, GRAPHICS_FILE.file, graphics) && write_file(dir, SOUND_FILE.file, sfx) &&
              write_file(dir, MENU_FILE.file, menu) && write_icons(dir);
    return ok ? 0 : 1;
}
END_OF_MAIN()
