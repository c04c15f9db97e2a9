// The computer pilot: flies a helicopter by setting its control flags afresh in every step.
#include <cmath>

#include "match.h"

// Sets the control flags of helicopter index against the other one, as a player's keys would.
void computer_pilot(int index) {
    Helicopter& own = helicopters[index];
    const Helicopter opponent = helicopters[index == 0 ? 1 : 0];

    own.up = own.down = own.left = own.right = own.fire = false;  // it never presses down

    // Fire at a roughly level opponent within four body lengths, or when both hug the top edge.
    const float dx = own.x - opponent.x;
    const bool level = (double)opponent.y - 35 < own.y && own.y < (double)opponent.y + 35;
    if ((std::fabs(dx) < 4 * own.width && level) || (opponent.y < 20 && own.y < 14)) own.fire = true;

    const bool to_right = own.x < opponent.x;  // equal x counts as to the left
    const float gap = std::fabs(dx);
    const bool faces_away = to_right ? own.facing == 0 : own.facing == 1;
    const bool fleeing = to_right ? opponent.vx > 3 : opponent.vx < -3;
    const float own_drift = 60 * own.vx;
    const float opponent_drift = 50 * opponent.vx;
    const double margin = 0.7 * own.width + std::fabs(own_drift) + std::fabs(opponent_drift);

    const bool closing_in = margin < gap || faces_away || fleeing || own.health - opponent.health > 20;
    if (closing_in) {
        const bool low = opponent.y >= SCREEN_H - 130;  // near the bottom of the screen
        if (gap > 350 || !low || faces_away) {
            if (to_right)
                own.right = true;
            else
                own.left = true;
        }
    }
    // Not closing in: it already faces the opponent and coasts.

    // Climb toward where the opponent will be two steps on, but not into the top edge.
    const bool headroom = own.y > std::fabs(40.0 * own.vy);
    const bool below = own.y > (double)opponent.y + 2.0 * opponent.vy - 10;
    const bool sinking = own.vy > opponent.vy + 0.1;
    if (headroom && (below || sinking || opponent.up)) own.up = true;
}
