// The match picture: sky, ground, weather, the two players' displays, bullets
// and the helicopters with their damage frames and spinning rotors.
#include "dogfight/sky.h"
#include "dogfight/turning.h"
#include "platform/drawn_areas.h"
#include "platform/fast_draw.h"
#include "platform/present.h"
#include "state.h"
#include "dogfight/match.h"

constexpr int MAIN_ROTOR_ROWS = 10;  // the main rotor, seen edge-on, is squashed into a flat band this high

// The bitmaps the match picture is put together in, made on the first
// picture and kept for the whole run, so that drawing a picture allocates
// nothing.
struct MatchScratch {
    RotorScratch rotors;  // 34x34 tail rotor pair, 68x68 main rotor pair, and both spun to every angle
    BITMAP* flip;         // 80x44: overlay or body frame before it is mirrored
    BITMAP* label;        // 400x(font height): an online match's path label before it is mixed in
};

// The match drawing's scratch. It stays at file scope because it belongs to
// the drawing alone and lives as long as the program: no match owns it.
static MatchScratch scratch = {};

// The bitmap of a Graphics.dat object that has no Sprite of its own.
static BITMAP* graphics_bitmap(int index) {
    return static_cast<BITMAP*>(game_assets.graphics_data[index].dat);
}

// Makes the scratch bitmaps on the first call; they live for the whole run.
static void make_scratch_bitmaps() {
    if (scratch.rotors.tail_copy) return;
    make_rotor_scratch(scratch.rotors, 34, 68, MAIN_ROTOR_ROWS);
    scratch.flip = create_bitmap(80, 44);
}

// Draws the raindrops or snowflakes of one depth layer (1 behind, 0 in front);
// the clear scene has none.
static void draw_precipitation_layer(const Match& m, float layer) {
    if (m.scene <= 0) return;
    for (int i = 0; i < m.precipitation_count; i++) {
        const SkyObject& p = m.precipitation[i];
        if (p.layer != layer) continue;
        draw_picture(buffer, p.sprite.bmp, p.sprite.opaque, (int)p.x, (int)p.y);
    }
}

// Draws one bar: the fill's leftmost pixel column stretched to the given width.
static void draw_bar(const Sprite& fill, int x, int y, int width) {
    if (width <= 0) return;
    draw_stretched(fill.bmp, buffer, 0, 0, 1, fill.h, x, y, width, fill.h);
}

// Health and ammunition frames and bars of both players: Player 1 on the
// right, Player 2 on the left, the sides where they start.
static void draw_displays(const Match& m) {
    const Helicopter& one = m.helicopters[0];
    const Helicopter& two = m.helicopters[1];

    const Sprite& health_frame = game_assets.health_frame_sprite;
    const Sprite& ammo_frame = game_assets.ammo_frame_sprite;
    draw_picture(buffer, health_frame.bmp, health_frame.opaque, 4, 35);
    draw_picture(buffer, health_frame.bmp, health_frame.opaque, FIELD_W - 256, 35);
    draw_bar(game_assets.health_bar_1_sprite, FIELD_W - 255, 36, one.health * 5);
    draw_bar(game_assets.health_bar_2_sprite, 5, 36, two.health * 5);

    draw_picture(buffer, ammo_frame.bmp, ammo_frame.opaque, 4, 60);
    draw_picture(buffer, ammo_frame.bmp, ammo_frame.opaque, FIELD_W - 256, 60);
    if (one.ammo_max > 0) draw_bar(game_assets.ammo_bar_1_sprite, FIELD_W - 255, 61, one.ammo * 250 / one.ammo_max);
    if (two.ammo_max > 0) draw_bar(game_assets.ammo_bar_2_sprite, 5, 61, two.ammo * 250 / two.ammo_max);

    // White text in the game font on opaque black glyph cells.
    int white = makecol(255, 255, 255);
    int black = makecol(0, 0, 0);
    draw_text(buffer, font, FIELD_W - 256, 6, white, black, "Player 1");
    draw_text(buffer, font, 6, 6, white, black, "Player 2");
}

// Left edge of the body-sheet frame that shows the helicopter's damage: frames
// 0 to 4 by falling health, frame 5 for the wreck on the ground.
static int damage_frame_x(const Helicopter& h) {
    int frame;
    if (h.health < 1 && h.wreck_landed) frame = 5;
    else if (h.health < 10) frame = 4;
    else if (h.health < 20) frame = 3;
    else if (h.health < 30) frame = 2;
    else if (h.health < 40) frame = 1;
    else frame = 0;
    return frame * (h.width + 1) + 1;
}

// Draws one helicopter: canopy overlay while alive, the damage frame (3 pixels
// lower once destroyed), then the rotors unless it is a landed wreck. Facing 0
// draws the pictures as stored (nose left); any other facing mirrors them.
static void draw_helicopter(const Helicopter& h) {
    BITMAP* overlay = graphics_bitmap(GFX_HELI_OVERLAY);
    double drop = h.health <= 0 ? 3.0 : 0.0;
    int x = (int)h.x;
    int y = (int)h.y;
    int body_y = (int)(h.y + drop);
    int frame_x = damage_frame_x(h);
    bool left = h.facing == 0;

    if (left) {
        if (h.health > 0) draw_translucent(buffer, overlay, x, y, 170, 220);
        copy_masked(h.body.bmp, buffer, frame_x, 1, x, body_y, h.width, h.height);
    } else {
        if (h.health > 0) {
            clear_to_color(scratch.flip, mask_colour());
            draw_masked_mirrored(scratch.flip, overlay, 0, 0);
            draw_translucent(buffer, scratch.flip, x, y, 128);
        }
        clear_to_color(scratch.flip, mask_colour());
        copy_masked(h.body.bmp, scratch.flip, frame_x, 1, 0, 0, h.width, h.height);
        draw_masked_mirrored(buffer, scratch.flip, x, body_y);
    }

    if (h.health <= 0 && h.wreck_landed) return;
    int tail_x = left ? (int)(h.x + 59.0) : (int)(h.x - 13.0);
    int main_x = left ? (int)(h.x - 8.0) : (int)(h.x + 20.0);
    draw_spun_rotors(scratch.rotors, graphics_bitmap(GFX_TAIL_ROTOR), graphics_bitmap(GFX_MAIN_ROTOR), h.rotor_angle,
                     MAIN_ROTOR_ROWS, tail_x, (int)(h.y - 6.0), main_x, y);
}

constexpr int NOTICE_TOP = 96;   // top of an online match's notice band, pixels
constexpr int PAUSED_TOP = 132;  // top of the paused label's band, pixels: just under a notice's
// The label a paused match wears: what it is and what resumes it.
static const char PAUSED_LABEL[] = "Paused - P or Start on a pad resumes";

// A notice in the game font, white on a black band across the middle, its top at top.
static void draw_notice(const char* notice, int top) {
    const int w = text_length(font, notice) + 24;
    const int h = text_height(font) + 10;
    const int x = FIELD_W / 2 - w / 2;
    fill_area(buffer, x, top, w, h, makecol(0, 0, 0));
    draw_text(buffer, font, FIELD_W / 2, top + 5, makecol(255, 255, 255), -1, notice, true);
}

constexpr int LABEL_TOP = FIELD_H - 40;  // top of an online match's path label, pixels

// The label's text in white on the mask colour, then mixed onto the field at
// its alpha. Its scratch bitmap is made at the first label.
static void draw_label(const MatchLabel& label) {
    if (!label.text || label.alpha <= 0) return;
    if (!scratch.label) scratch.label = create_bitmap(400, text_height(font));
    BITMAP* line = scratch.label;
    if (!line) return;
    clear_to_color(line, bitmap_mask_color(line));
    textprintf_centre_ex(line, font, line->w / 2, 0, makecol(255, 255, 255), -1, "%s", label.text);
    draw_translucent(buffer, line, FIELD_W / 2 - line->w / 2, LABEL_TOP, label.alpha);
}

void draw_match(const Match& m, const char* notice) { draw_match(m, notice, MatchLabel()); }

static void compose_match(const Match& m, const char* notice, const MatchLabel& label);

// Composes one complete match picture in the back buffer, shows it on the
// screen and leaves the buffer black. Changes no game state.
void draw_match(const Match& m, const char* notice, const MatchLabel& label) {
    make_scratch_bitmaps();
    draw_frame_twice([&] { compose_match(m, notice, label); });
}

static void compose_match(const Match& m, const char* notice, const MatchLabel& label) {
    const Sprite& backdrop = game_assets.backdrop_sprites[m.scene];
    const Sprite& ground = game_assets.ground_sprites[m.scene];
    // An opaque ground strip across the field hides the backdrop's rows behind it.
    const bool ground_hides = ground.opaque && ground.w >= FIELD_W;
    begin_frame(backdrop.bmp, backdrop.opaque, ground_hides ? FIELD_H - ground.h : FIELD_H);
    draw_picture(buffer, ground.bmp, ground.opaque, 0, FIELD_H - ground.h);

    bool clear_sky = m.scene == 0;
    draw_precipitation_layer(m, 1.0);
    draw_cloud_layer(m.clouds, m.cloud_count, 1.0, clear_sky ? 170 : 130);

    draw_displays(m);

    BITMAP* bullet = graphics_bitmap(GFX_BULLET);
    for (const Helicopter& h : m.helicopters) {
        for (const Bullet& b : h.bullets)
            if (b.active) draw_masked(buffer, bullet, (int)b.x, (int)b.y);
        draw_helicopter(h);
    }

    draw_precipitation_layer(m, 0.0);
    draw_cloud_layer(m.clouds, m.cloud_count, 0.0, clear_sky ? 190 : 150);

    if (notice) draw_notice(notice, NOTICE_TOP);
    // A paused match looks like a frozen game without it.
    if (m.paused) draw_notice(PAUSED_LABEL, PAUSED_TOP);
    draw_label(label);

    present_frame();
}
