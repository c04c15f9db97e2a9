// Faster forms of the drawing calls that dominate a frame, each giving
// exactly the pixels of the Allegro call it stands in for: an opaque picture
// copied instead of drawn masked, masked pictures drawn, mirrored and copied
// a part at a time, and the one translucent blend the game uses
// (set_trans_blender(r, g, b, alpha) then draw_trans_sprite, 32-bit to
// 32-bit), in plain loops the compiler vectorises. Every drawing call the
// game makes onto the back buffer goes through here, the texts, filled areas
// and stretches too, so that a frame's calls can be written down and drawn
// only where they must (platform/drawn_areas.h).
#pragma once

#include <allegro.h>

// When set, the forms below make the Allegro calls they stand in for: the
// reference the tests compare the fast forms with, pixel for pixel.
extern bool plain_drawing;

// Whether a picture has no pixel of the mask colour, so drawing it masked is
// the same as copying it. Looked at once, when its datafile is loaded.
bool has_no_mask_pixel(BITMAP* picture);

// draw_sprite(target, picture, x, y) for a picture known to be opaque or not.
void draw_picture(BITMAP* target, BITMAP* picture, bool opaque, int x, int y);

// The same where everything from row `bottom` of the target down is drawn
// over afterwards by an opaque picture: an opaque picture is copied only
// above that row. (Drawing plainly, all of it is drawn.)
void draw_picture_above(BITMAP* target, BITMAP* picture, bool opaque, int x, int y, int bottom);

// draw_sprite, draw_sprite_h_flip and masked_blit: every pixel but the mask
// colour copied, clipped as Allegro clips them.
void draw_masked(BITMAP* target, BITMAP* picture, int x, int y);
void draw_masked_mirrored(BITMAP* target, BITMAP* picture, int x, int y);
void copy_masked(BITMAP* source, BITMAP* target, int sx, int sy, int dx, int dy, int w, int h);

// set_trans_blender(128, 128, blue, alpha) and draw_trans_sprite(target,
// picture, x, y): mask-coloured pixels skipped, the others mixed with what is
// under them at alpha. The blender is set either way, as later Allegro calls
// may rely on it. (At 32 bits only alpha changes the mix, not blue.)
void draw_translucent(BITMAP* target, BITMAP* picture, int x, int y, int alpha, int blue = 128);

// textprintf_ex(target, font, x, y, colour, background, "%s", text), or with
// centred textprintf_centre_ex, centred on x.
void draw_text(BITMAP* target, FONT* font, int x, int y, int colour, int background, const char* text,
               bool centred = false);

// rectfill of the w x h area at x, y.
void fill_area(BITMAP* target, int x, int y, int w, int h, int colour);

// stretch_blit, or with masked masked_stretch_blit.
void draw_stretched(BITMAP* source, BITMAP* target, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
                    bool masked = false);
