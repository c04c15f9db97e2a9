// Clouds scattered over the sky, drifting, and drawn a depth layer at a time.
#include "dogfight/sky.h"

#include <cmath>

#include "platform/fast_draw.h"
#include "state.h"

constexpr int CLOUD_FRONT_LINE = 100;    // only a cloud below this line may pass in front
constexpr int HIGH_CLOUD_LINE = 180;     // the long flat cloud pictures appear only above this line
constexpr double MIN_CLOUD_DRIFT = 0.1;  // a cloud drifting slower than this draws a new drift

void scatter_cloud(SkyObject& cloud, const Sprite pictures[4], int low_margin, int high_margin, Random& random) {
    if (next_random(random) % 6 < 2)
        cloud.y = next_random(random) % (FIELD_H - low_margin);
    else
        cloud.y = next_random(random) % (FIELD_H - high_margin);
    if (cloud.y > CLOUD_FRONT_LINE)
        cloud.layer = next_random(random) % 2;
    else
        cloud.layer = 1;  // high clouds always pass behind
    if (cloud.y < HIGH_CLOUD_LINE)
        cloud.sprite = pictures[next_random(random) % 4];
    else
        cloud.sprite = pictures[next_random(random) % 2];
    cloud.x = next_random(random) % FIELD_W - cloud.sprite.w / 2;
    // A still or slow cloud draws drifts of -15/35 to 15/35 until one is fast enough.
    while (std::fabs(cloud.vx) < MIN_CLOUD_DRIFT) cloud.vx = (next_random(random) % 31 - 15) / 35.0;
    cloud.vy = 0;
}

void drift_cloud(SkyObject& cloud) {
    cloud.x += cloud.vx;
    cloud.y += cloud.vy;
    if (cloud.sprite.w + (double)cloud.x < 0) cloud.x = FIELD_W;  // wholly off the left edge
    if (cloud.x > FIELD_W) cloud.x = -cloud.sprite.w;             // wholly off the right edge
}

void draw_cloud_layer(const SkyObject clouds[], int count, float layer, int alpha) {
    for (int i = 0; i < count; i++) {
        const SkyObject& c = clouds[i];
        if (c.layer != layer) continue;
        draw_translucent(buffer, c.sprite.bmp, (int)c.x, (int)c.y, alpha);
    }
}
