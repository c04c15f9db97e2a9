/*
 * Replaces the global menu pictures with solid-colour ones for the length of a test, then puts the
 * old ones back. SetUp works in a fixed order: the base class's screen, the colours, the pictures
 * and the in-memory datafile, and last reset_menu, which hands the pictures to the items,
 * helicopters and clouds. A test then draws with frame() and searches the returned pixels by
 * colour with count_pixels().
 */
#include "menu_fixture.h"

void MenuFixture::SetUp() {
    // If the base set-up fails, this returns at once, and nothing below runs without a screen.
    ASSERT_NO_FATAL_FAILURE(HeadlessScreenTest::SetUp());
    // Taken before the first make_sprite changes menu_assets, as TearDown assigns this copy back
    // whole.
    saved_assets_ = menu_assets;

    c.background = makecol(40, 70, 100);
    c.heli[0] = makecol(200, 120, 20);
    c.heli[1] = makecol(20, 120, 200);
    c.cloud[0] = makecol(250, 250, 240);
    c.cloud[1] = makecol(230, 240, 250);
    c.cloud[2] = makecol(210, 220, 230);
    c.cloud[3] = makecol(190, 200, 210);
    c.item[0] = makecol(255, 40, 40);
    c.item[1] = makecol(40, 255, 40);
    c.item[2] = makecol(40, 40, 255);
    c.item[3] = makecol(255, 255, 40);
    c.item[4] = makecol(40, 255, 255);
    c.item[5] = makecol(160, 40, 200);
    c.title = makecol(250, 160, 60);
    c.panel = makecol(150, 150, 110);
    c.highlight = makecol(255, 255, 255);
    c.tail_rotor = makecol(90, 30, 10);
    c.main_rotor = makecol(10, 30, 90);
    c.credits_picture = makecol(60, 130, 60);

    make_sprite(menu_assets.menu_background_sprite, solid(800, 600, c.background));
    make_sprite(menu_assets.menu_heli_1_sprite, solid(80, 40, c.heli[0]));
    make_sprite(menu_assets.menu_heli_2_sprite, solid(80, 40, c.heli[1]));
    // Four widths, two of them odd, so the halving in the cloud placement shows.
    const int cloud_w[4] = {100, 81, 150, 61};
    const int cloud_h[4] = {40, 30, 20, 25};
    for (int k = 0; k < 4; k++)
        make_sprite(menu_assets.menu_cloud_sprites[k], solid(cloud_w[k], cloud_h[k], c.cloud[k]));
    MenuAssets& a = menu_assets;
    Sprite* items[6] = {&a.options_item_sprite,     &a.controls_item_sprite, &a.one_player_item_sprite,
                        &a.two_players_item_sprite, &a.credits_item_sprite,  &a.exit_item_sprite};
    for (int i = 0; i < 6; i++)
        make_sprite(*items[i], solid(150, 60, c.item[i]));
    make_sprite(menu_assets.menu_title_sprite, solid(200, 50, c.title));
    make_sprite(menu_assets.menu_panel_sprite, solid(500, 400, c.panel));
    // The highlight is a frame: its see-through middle shows the item underneath.
    BITMAP* highlight = solid(150, 60, c.highlight);
    // Magenta is Allegro's see-through colour. Filling x 4 to 145 and y 4 to 55 of the 150x60
    // picture leaves a border 4 pixels wide on every side.
    rectfill(highlight, 4, 4, 145, 55, makecol(255, 0, 255));
    make_sprite(menu_assets.menu_highlight_sprite, highlight);

    // Pictures read straight from the datafile: a bar across the top of each,
    // so that turning them shows.
    int magenta = makecol(255, 0, 255);
    BITMAP* tail = solid(68, 68, magenta);
    rectfill(tail, 0, 0, 67, 9, c.tail_rotor);
    BITMAP* main_rotor = solid(136, 136, magenta);
    rectfill(main_rotor, 0, 0, 135, 19, c.main_rotor);
    BITMAP* picture = solid(250, 220, magenta);
    rectfill(picture, 0, 0, 249, 29, c.credits_picture);
    // Objects other than the three set below keep a null dat, so the menu's other pictures can be
    // had only through the sprites.
    for (int k = 0; k < MENU_OBJECT_COUNT; k++) {
        fake_menu_data[k].type = DAT_BITMAP;
        fake_menu_data[k].dat = nullptr;
    }
    fake_menu_data[MENU_TAIL_ROTOR].dat = tail;
    fake_menu_data[MENU_MAIN_ROTOR].dat = main_rotor;
    fake_menu_data[MENU_CREDITS_PICTURE].dat = picture;
    // The array has one entry more than there are objects, for the end mark Allegro expects on a
    // datafile.
    fake_menu_data[MENU_OBJECT_COUNT].type = DAT_END;
    menu_assets.menu_data = fake_menu_data;

    menu_random = random_from_seed(12345);
    GameState = STATE_MENU;
    reset_pending = false;
    front_end.menu_keys_released = true;
    front_end.credits_angle = 0;
    // reset_menu keeps a drift of 0.1 or more, so a speed left from earlier would survive it.
    for (int i = 0; i < front_end.menu_cloud_count; i++) {
        front_end.menu_clouds[i].vx = 0;  // each test starts from still clouds
        front_end.menu_clouds[i].vy = 0;
    }
    reset_menu(menu_random);
    // Has to follow reset_menu, which places the clouds anew.
    hide_clouds();
}

void MenuFixture::TearDown() {
    // The items, helicopters and clouds hold their own copies of the sprites, so restoring
    // menu_assets is not enough: they are blanked too.
    menu_assets = saved_assets_;
    for (MenuItem& item : front_end.menu_items) item = MenuItem();
    for (MenuHelicopter& heli : front_end.menu_helicopters) heli = MenuHelicopter();
    for (SkyObject& cloud : front_end.menu_clouds) cloud = SkyObject();
    HeadlessScreenTest::TearDown();
}

void MenuFixture::hide_clouds() {
    for (int i = 0; i < front_end.menu_cloud_count; i++) {
        front_end.menu_clouds[i].x = -5000;
        front_end.menu_clouds[i].y = -5000;
        front_end.menu_clouds[i].layer = 0;
    }
}

// The clearing colour belongs to no fixture picture, so nothing from an earlier frame is counted.
std::vector<uint32_t> MenuFixture::frame() {
    clear_to_color(screen_bmp, makecol(1, 2, 3));
    draw_menu();
    return screen_pixels();
}

// Counts exact matches only: a picture drawn blended with the background has to be looked for by
// its blended colour.
int MenuFixture::count_pixels(const std::vector<uint32_t>& f, int colour) {
    int n = 0;
    for (uint32_t p : f) n += (p == (uint32_t)colour);
    return n;
}
