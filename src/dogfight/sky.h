// The drifting sky objects: clouds, and the raindrops and snowflakes that
// share their record. The match owns them; the menu's sky uses them too.
#pragma once

#include <allegro.h>

#include "data/assets.h"
#include "dogfight/random.h"

// A cloud or a raindrop or snowflake; the menu's clouds use it too.
struct SkyObject {
    float x, y;     // top-left corner, pixels
    float layer;    // 1 behind the helicopters, 0 in front of them
    float vx, vy;   // drift, pixels per step
    Sprite sprite;  // the picture

    SkyObject() : x(0), y(0), layer(0), vx(0), vy(0), sprite() {}
};

// Scatters a cloud over the sky from pictures[4]: two clouds in six stay
// low_margin above the bottom of the screen, the rest high_margin; only
// clouds below line 100 may pass in front; pictures 2 and 3, the long flat
// ones, appear only above line 180. A cloud keeps a drift of 0.1 or more,
// else it draws a new one. Draws from random in that order.
void scatter_cloud(SkyObject& cloud, const Sprite pictures[4], int low_margin, int high_margin, Random& random);

// Moves a cloud by its drift; one wholly off one side comes back in on the other.
void drift_cloud(SkyObject& cloud);

// Draws the first count clouds of one depth layer translucently, at alpha, into the back buffer.
void draw_cloud_layer(const SkyObject clouds[], int count, float layer, int alpha);
