// The computer pilot's decisions at the edges of its rules.
#include "match_fixture.h"

namespace {

using PilotTest = MatchTest;

// Start state of one helicopter in a case. The two helpers below keep the field meant for the
// other side neutral: own up is false and the opponent's facing is 0.
struct Pose {
    float x, y, vx, vy;
    int health;
    int facing;   // own only
    bool up;      // opponent only: its player is climbing
};

// Flags the pilot must leave on its own helicopter, in the order fire, left, right, up. Down is
// absent because the test expects it false in every case.
struct Decision { bool fire, left, right, up; };

// One row of the table: two poses go in, one decision comes out. The name goes into the trace, so
// a failure tells which edge of which rule broke.
struct Case {
    const char* name;
    Pose own, opponent;
    Decision expect;
};

// Defaults: both level at y 300 (so the pilot climbs to stay above), at rest,
// full health; own faces right.
constexpr Pose own_at(float x, float y = 300, int facing = 1, float vx = 0, float vy = 0, int health = 50) {
    return {x, y, vx, vy, health, facing, false};
}
// There is no facing parameter, so no case can vary it for the opponent. The up flag comes last,
// so a case about climbing must spell out speed and health too, as in opp_at(600, 300, 0, 0, 50,
// true).
constexpr Pose opp_at(float x, float y = 300, float vx = 0, float vy = 0, int health = 50, bool up = false) {
    return {x, y, vx, vy, health, 0, up};
}

// Many rows pair up around a limit. Smaller y is higher, and halves are exact in a float: 300 -
// 265.5 is 34.5 and fires, 300 - 265 is 35 and does not. For the moving margin, own vx 0.5 and
// opponent vx 0.2 give 56 + 30 + 10 = 96, so a gap of 196 - 100 coasts and 196.5 - 100 presses on.
// Rows about firing or turning often expect up as well, only because of the default heights.
const Case CASES[] = {
    // fire: level within four body lengths
    {"level and in reach", own_at(100), opp_at(300), {true, false, true, true}},
    {"opponent 34.5 above", own_at(100), opp_at(300, 265.5f), {true, false, true, true}},
    {"opponent exactly 35 above", own_at(100), opp_at(300, 265), {false, false, true, true}},
    {"opponent exactly 35 below", own_at(100), opp_at(300, 335), {false, false, true, false}},
    {"opponent 34.5 below", own_at(100), opp_at(300, 334.5f), {true, false, true, false}},
    {"319.5 pixels away", own_at(100), opp_at(419.5f), {true, false, true, true}},
    {"exactly 320 pixels away", own_at(100), opp_at(420), {false, false, true, true}},
    {"320 pixels away on the left", own_at(420, 300, 0), opp_at(100), {false, true, false, true}},
    {"a wreck is still fired at", own_at(100), opp_at(300, 300, 0, 0, 0), {true, false, true, true}},
    // fire: both against the top edge
    {"both at the top, far apart", own_at(0, 13), opp_at(700, 19), {true, false, true, true}},
    {"opponent at y 20", own_at(0, 13), opp_at(700, 20), {false, false, true, true}},
    {"own y 14", own_at(0, 14), opp_at(700, 19), {false, false, true, true}},
    // side and facing
    {"equal x counts as on the left", own_at(300), opp_at(300), {true, true, false, true}},
    {"equal x facing left: coasts", own_at(300, 300, 0), opp_at(300), {true, false, false, true}},
    {"faces away: turns even toward a low opponent", own_at(100, 300, 0), opp_at(150, 480),
     {false, false, true, false}},
    // holding back from a low opponent
    {"gap 300, opponent low at 470", own_at(100), opp_at(400, 470), {false, false, false, false}},
    {"gap 300, opponent at 469.5", own_at(100), opp_at(400, 469.5f), {false, false, true, false}},
    {"gap 351, opponent low", own_at(100), opp_at(451, 470), {false, false, true, false}},
    {"gap 350, opponent low", own_at(100), opp_at(450, 470), {false, false, false, false}},
    // the stand-off margin: 56 + |60 own vx| + |50 opponent vx|
    {"gap exactly 56 at rest", own_at(100), opp_at(156), {true, false, false, true}},
    {"gap 56.5 at rest", own_at(100), opp_at(156.5f), {true, false, true, true}},
    {"gap exactly the margin when moving", own_at(100, 300, 1, 0.5f), opp_at(196, 300, 0.2f),
     {true, false, false, true}},
    {"gap just above the margin when moving", own_at(100, 300, 1, 0.5f), opp_at(196.5f, 300, 0.2f),
     {true, false, true, true}},
    {"margin counts speed in either direction", own_at(100, 300, 1, -0.5f), opp_at(196, 300, -0.2f),
     {true, false, false, true}},
    // fleeing opponents
    {"opponent flees right at 3.5", own_at(300), opp_at(340, 300, 3.5f), {true, false, true, true}},
    {"opponent moves right at exactly 3", own_at(300), opp_at(340, 300, 3), {true, false, false, true}},
    {"opponent flees left at 3.5", own_at(340, 300, 0), opp_at(300, 300, -3.5f), {true, true, false, true}},
    {"opponent moves left at exactly 3", own_at(340, 300, 0), opp_at(300, 300, -3), {true, false, false, true}},
    {"opponent comes closer fast", own_at(300), opp_at(340, 300, -3.5f), {true, false, false, true}},
    // health lead
    {"lead of 21 presses in", own_at(300, 300, 1, 0, 0, 45), opp_at(340, 300, 0, 0, 24),
     {true, false, true, true}},
    {"lead of exactly 20 coasts", own_at(300, 300, 1, 0, 0, 44), opp_at(340, 300, 0, 0, 24),
     {true, false, false, true}},
    // climbing
    {"below where the opponent will be", own_at(100, 300), opp_at(600, 200), {false, false, true, true}},
    {"exactly at the look-ahead", own_at(100, 290), opp_at(600, 300), {false, false, true, false}},
    {"look-ahead follows the opponent's fall", own_at(100, 300), opp_at(600, 290, 0, 10.5f),
     {false, false, true, false}},
    {"look-ahead follows the opponent's climb", own_at(100, 300), opp_at(600, 310, 0, -10.5f),
     {false, false, true, true}},
    {"sinking faster than the opponent", own_at(100, 200, 1, 0, 0.2f), opp_at(600, 300),
     {false, false, true, true}},
    {"sinking only 0.05 faster", own_at(100, 200, 1, 0, 0.3f), opp_at(600, 300, 0, 0.25f),
     {false, false, true, false}},
    {"opponent's player climbs", own_at(100, 200), opp_at(600, 300, 0, 0, 50, true), {false, false, true, true}},
    {"against the top edge: no climb", own_at(100, 0), opp_at(600, 0, 0, 0, 50, true),
     {true, false, true, false}},
    {"headroom exactly used up", own_at(100, 40, 1, 0, 1), opp_at(600, 300, 0, 0, 50, true),
     {false, false, true, false}},
    {"headroom left", own_at(100, 40.5f, 1, 0, 1), opp_at(600, 300, 0, 0, 50, true),
     {false, false, true, true}},
    {"no headroom while climbing fast", own_at(100, 100, 1, 0, -3), opp_at(600, 10, 0, 0, 50, true),
     {false, false, true, false}},
};

// Must run after start_match, which would overwrite these values. The up flag comes from the pose
// because the opponent's is an input to the climb rule; the pilot's own starts false, so an
// expected climb has to come from the pilot.
void place(Helicopter& h, const Pose& p) {
    h.x = p.x;
    h.y = p.y;
    h.vx = p.vx;
    h.vy = p.vy;
    h.health = p.health;
    h.facing = p.facing;
    h.up = p.up;
    h.down = h.left = h.right = h.fire = true;  // stale flags must be cleared
}

// The pilot is called directly instead of through step, so its flags are read before any movement
// or shot can alter the poses.
TEST_F(PilotTest, DecisionsAtTheEdgesOfItsRules) {
    for (int index = 1; index >= 0; index--) {  // it flies either helicopter
        for (const Case& c : CASES) {
            SCOPED_TRACE(testing::Message() << c.name << ", flying helicopter " << index + 1);
            // A new match for each case resets what place leaves alone on the helicopters, such as
            // ammo and bullets, so no row depends on the one before it.
            start_match(0);
            Helicopter& own = match.helicopters[index];
            Helicopter& opponent = match.helicopters[1 - index];
            place(own, c.own);
            place(opponent, c.opponent);
            computer_pilot(match, index);
            EXPECT_EQ(own.fire, c.expect.fire) << "fire";
            EXPECT_EQ(own.left, c.expect.left) << "left";
            EXPECT_EQ(own.right, c.expect.right) << "right";
            EXPECT_EQ(own.up, c.expect.up) << "up";
            // place set this flag to true, so the check passes only if the pilot clears it.
            EXPECT_FALSE(own.down) << "it never presses down";
            // the opponent's record is only read
            EXPECT_EQ(opponent.x, c.opponent.x);
            // place set these four to true as well, so a pilot that cleared the flags of the wrong
            // helicopter would be caught here. The up flag is compared on its own because it
            // differs from row to row.
            EXPECT_TRUE(opponent.down && opponent.left && opponent.right && opponent.fire);
            EXPECT_EQ(opponent.up, c.opponent.up);
        }
    }
}

// The pad tests expect a player's fire input to be ignored while match_steps is 10 or less; the
// pilot must not be held back that way. Helicopter 2 starts at x 80, so helicopter 1 at 300 is 220
// away, under the 320 limit.
TEST_F(PilotTest, FlyingAgainstTheComputerTheGunIsOpenFromTheFirstStep) {
    start_match(0, STATE_ONE_PLAYER);
    // Level on the ground, 560 apart: out of reach. Bring helicopter 1 within reach.
    match.helicopters[0].x = 300;
    step();
    EXPECT_EQ(match.match_steps, 1);
    EXPECT_EQ(match.helicopters[1].ammo, 19) << "the pilot fires in the first step";
    // Helicopter 1 keeps its full load, so the round counted above was fired by the pilot's choice
    // and not by a gun that goes off for both.
    EXPECT_EQ(match.helicopters[0].ammo, 20);
}

// Choice and effect are checked apart. Without the check on the fire flag, a full load of ammo
// could simply mean that the pilot had not wanted to shoot.
TEST_F(PilotTest, APilotWhoseHelicopterIsDestroyedStillDecidesButNothingHappens) {
    start_match(0, STATE_ONE_PLAYER);
    // Far beyond the opening steps, so an early hold on the guns cannot be the reason that no shot
    // follows.
    match.match_steps = 100;
    match.helicopters[0].x = 300;  // level and in reach
    Helicopter& wreck = match.helicopters[1];
    // Both fields are needed for a wreck that already lies on the ground; health 0 alone would
    // describe one still to land.
    wreck.health = 0;
    wreck.wreck_landed = true;
    step();
    EXPECT_TRUE(wreck.fire) << "the pilot still chose to fire";
    EXPECT_EQ(wreck.ammo, 20);
    EXPECT_EQ(plays(SFX_SHOT), 0);
    // Helicopter 2 starts with its rotor at 70, as the setup tests check, so a single step has
    // moved it by 1.
    EXPECT_EQ(wreck.rotor_angle, 71.0f);
}

}  // namespace
