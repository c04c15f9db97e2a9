// The computer pilot: flies a helicopter by setting its control flags afresh in every step.
#include <cmath>

#include "state.h"
#include "dogfight/match.h"

constexpr int LEVEL_BAND = 35;           // the opponent counts as level within this many pixels up or down
constexpr int FIRE_RANGE = 4;            // it fires within this many of its own widths
constexpr int TOP_OPPONENT = 20;         // an opponent above this line hugs the top edge...
constexpr int TOP_OWN = 14;              // ...and so does the pilot above this one
constexpr int FLEEING_SPEED = 3;         // an opponent faster than this away from the pilot is fleeing
constexpr int OWN_LOOKAHEAD = 60;        // steps of its own drift the pilot keeps as distance
constexpr int OPPONENT_LOOKAHEAD = 50;   // steps of the opponent's drift it keeps as distance
constexpr double CLOSE_WIDTHS = 0.7;     // its own widths it keeps as distance on top of both drifts
constexpr int HEALTH_LEAD = 20;          // with more health than this over the opponent it closes in anyway
constexpr int LOW_LINE = 130;            // an opponent this near the bottom of the screen is low
constexpr int FAR_GAP = 350;             // beyond this gap it flies at a low opponent all the same
constexpr double HEADROOM_STEPS = 40.0;  // steps of its own climb or fall it keeps clear of the top edge
constexpr double LEAD_STEPS = 2.0;       // steps ahead it guesses where the opponent will be
constexpr int BELOW_MARGIN = 10;         // it climbs once lower than this many pixels above that place
constexpr double SINKING_MARGIN = 0.1;   // it climbs when falling faster than the opponent by more than this

// Sets the control flags of helicopter index against the other one, as a player's keys would.
void computer_pilot(Match& m, int index) {
    Helicopter& own = m.helicopters[index];
    const Helicopter opponent = m.helicopters[index == 0 ? 1 : 0];

    own.up = own.down = own.left = own.right = own.fire = false;  // it never presses down

    // Fire at a roughly level opponent within four body lengths, or when both hug the top edge.
    const float dx = own.x - opponent.x;
    const bool level = (double)opponent.y - LEVEL_BAND < own.y && own.y < (double)opponent.y + LEVEL_BAND;
    if ((std::fabs(dx) < FIRE_RANGE * own.width && level) || (opponent.y < TOP_OPPONENT && own.y < TOP_OWN))
        own.fire = true;

    const bool to_right = own.x < opponent.x;  // equal x counts as to the left
    const float gap = std::fabs(dx);
    const bool faces_away = to_right ? own.facing == 0 : own.facing == 1;
    const bool fleeing = to_right ? opponent.vx > FLEEING_SPEED : opponent.vx < -FLEEING_SPEED;
    const float own_drift = OWN_LOOKAHEAD * own.vx;
    const float opponent_drift = OPPONENT_LOOKAHEAD * opponent.vx;
    const double margin = CLOSE_WIDTHS * own.width + std::fabs(own_drift) + std::fabs(opponent_drift);

    const bool closing_in = margin < gap || faces_away || fleeing || own.health - opponent.health > HEALTH_LEAD;
    if (closing_in) {
        const bool low = opponent.y >= FIELD_H - LOW_LINE;
        if (gap > FAR_GAP || !low || faces_away) {
            if (to_right)
                own.right = true;
            else
                own.left = true;
        }
    }
    // Not closing in: it already faces the opponent and coasts.

    // Climb toward where the opponent will be two steps on, but not into the top edge.
    const bool headroom = own.y > std::fabs(HEADROOM_STEPS * own.vy);
    const bool below = own.y > (double)opponent.y + LEAD_STEPS * opponent.vy - BELOW_MARGIN;
    const bool sinking = own.vy > opponent.vy + SINKING_MARGIN;
    if (headroom && (below || sinking || opponent.up)) own.up = true;
}
