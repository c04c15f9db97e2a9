// rotorduel-vision: shows pictures as players with colour-blind vision see
// them, to judge whether the two helicopters can still be told apart.
//   rotorduel-vision OUT_DIR PICTURE.png...
// writes OUT_DIR/<vision>/<picture>.png for deuteranopia, protanopia and
// tritanopia (full severity).
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "colour_vision.h"

// Writes one picture as a viewer with this vision sees it.
static bool write_simulated(cairo_surface_t* source, const Vision& vision, const std::string& path) {
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    // Cairo may hold back drawing, so both surfaces are flushed before their memory is touched
    // directly.
    cairo_surface_flush(source);
    cairo_surface_flush(out);
    const unsigned char* in_data = cairo_image_surface_get_data(source);
    unsigned char* out_data = cairo_image_surface_get_data(out);
    // Strides are in bytes and can exceed 4 * w, so each row start is found on the byte pointer
    // before the cast to 32-bit pixels.
    const int in_stride = cairo_image_surface_get_stride(source);
    const int out_stride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < h; y++) {
        const uint32_t* in_row = reinterpret_cast<const uint32_t*>(in_data + (size_t)y * in_stride);
        uint32_t* out_row = reinterpret_cast<uint32_t*>(out_data + (size_t)y * out_stride);
        for (int x = 0; x < w; x++) {
            const uint32_t px = in_row[x];
            // Red, green and blue sit in bits 16-23, 8-15 and 0-7: 0x00FF8000 gives 255, 128, 0.
            // The top byte is ignored; as ARGB32 colours are premultiplied by alpha, a translucent
            // pixel counts as lying on black.
            Srgb seen = simulate({double((px >> 16) & 255), double((px >> 8) & 255), double(px & 255)}, vision);
            // Adding 0.5 before the truncating cast rounds to nearest, 127.6 to 128. Each channel
            // must stay below 255.5, or it would spill into its neighbour's bits.
            out_row[x] = uint32_t(seen.r + 0.5) << 16 | uint32_t(seen.g + 0.5) << 8 | uint32_t(seen.b + 0.5);
        }
    }
    // Tells cairo that the pixels changed behind its back; this has to come before the surface is
    // used again.
    cairo_surface_mark_dirty(out);
    cairo_status_t status = cairo_surface_write_to_png(out, path.c_str());
    cairo_surface_destroy(out);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "rotorduel-vision: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: rotorduel-vision OUT_DIR PICTURE.png...\n");
        return 2;
    }
    const std::string out_dir = argv[1];
    // The result is ignored because the folder may already exist; if it can't be made, the PNG
    // writes below fail and are counted.
    mkdir(out_dir.c_str(), 0755);
    int failed = 0;
    for (int i = 2; i < argc; i++) {
        const std::string path = argv[i];
        cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "rotorduel-vision: cannot read %s\n", path.c_str());
            // A failed load still returns a surface object, which has to be released too.
            cairo_surface_destroy(picture);
            failed++;
            continue;
        }
        // Only 32-bit pictures are read pixel by pixel; others are drawn into one first.
        if (cairo_image_surface_get_format(picture) != CAIRO_FORMAT_RGB24 &&
            cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32) {
            cairo_surface_t* converted = cairo_image_surface_create(
                CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture));
            cairo_t* cr = cairo_create(converted);
            cairo_set_source_surface(cr, picture, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_destroy(picture);
            // From here picture owns the converted surface, so the one destroy at the end of the
            // loop fits both cases.
            picture = converted;
        }
        // Keeps what follows the last slash: "shots/a.png" becomes "a.png".
        const size_t slash = path.find_last_of('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        for (const Vision& vision : VISIONS) {
            if (std::string(vision.name) == "normal") continue;
            const std::string dir = out_dir + "/" + vision.name;
            mkdir(dir.c_str(), 0755);
            if (!write_simulated(picture, vision, dir + "/" + name)) failed++;
        }
        cairo_surface_destroy(picture);
    }
    // The count is reduced to 1 because an exit status keeps only 8 bits, and 256 failures would
    // read as success.
    return failed ? 1 : 0;
}
