// The match as bytes: saved and loaded back field for field, laid out low
// byte first, its checksum over exactly those bytes, and refused whole when
// the bytes are not what save_match writes.
#include <cstdint>
#include <vector>

#include "match_fixture.h"

namespace {

class SavedMatch : public MatchTest {
protected:
    // Two seconds into a fight in the rain, both guns firing.
    void fight() {
        ASSERT_NO_FATAL_FAILURE(start_match(1));
        MatchInput input{};
        input.players[0] = {true, false, true, false, true};
        input.players[1] = {true, false, false, true, true};
        for (int n = 0; n < 120; n++) step(input);
        bool flying = false;
        for (const Bullet& b : match.helicopters[0].bullets) flying = flying || b.active;
        ASSERT_TRUE(flying) << "the fight has a bullet in the air";
    }
};

TEST_F(SavedMatch, LoadsBackAsTheSameMatchWithTheSameChecksum) {
    ASSERT_NO_FATAL_FAILURE(fight());
    const std::vector<uint8_t> bytes = save_match(match);
    Match loaded;
    ASSERT_TRUE(load_match(bytes, loaded));
    EXPECT_EQ(save_match(loaded), bytes);
    EXPECT_EQ(match_checksum(loaded), match_checksum(match));
    // 64-bit FNV-1a over the saved bytes, as recordings store it.
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    EXPECT_EQ(match_checksum(match), hash);
}

// Offsets in the saved bytes of the first helicopter's fields: its five
// control flags a byte each, then floats and whole numbers four bytes each.
constexpr size_t UP = 0, X = 5, HEALTH = 21, FACING = 33, FIRST_BULLET_PICTURE = 58;

TEST_F(SavedMatch, FieldsAreLaidOutLowByteFirst) {
    ASSERT_NO_FATAL_FAILURE(fight());
    Helicopter& h = match.helicopters[0];
    h.up = true;
    h.x = 1.5f;
    h.health = 0x010203;
    h.bullets[0].sprite = game_assets.bullet_sprite;
    const std::vector<uint8_t> bytes = save_match(match);
    EXPECT_EQ(bytes[UP], 1);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + X, bytes.begin() + X + 4), (std::vector<uint8_t>{0, 0, 0xc0, 0x3f}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + HEALTH, bytes.begin() + HEALTH + 4),
              (std::vector<uint8_t>{3, 2, 1, 0}));
    EXPECT_EQ(bytes[FIRST_BULLET_PICTURE], 1) << "the bullet picture is number 1";
}

struct Damage {
    const char* what;
    void (*apply)(std::vector<uint8_t>&);
};

TEST_F(SavedMatch, RefusesWhatSaveCouldNotHaveWrittenAndKeepsTheMatch) {
    ASSERT_NO_FATAL_FAILURE(fight());
    const std::vector<uint8_t> good = save_match(match);
    const Damage damages[] = {
        {"a byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"a byte over", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"nothing at all", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"a control flag of 2", [](std::vector<uint8_t>& b) { b[UP] = 2; }},
        {"x not a number", [](std::vector<uint8_t>& b) { b[X + 2] = 0xc0, b[X + 3] = 0x7f; }},
        {"x two billion", [](std::vector<uint8_t>& b) { b[X] = 0x28, b[X + 1] = 0x6b, b[X + 2] = 0xee, b[X + 3] = 0x4e; }},
        {"facing 2", [](std::vector<uint8_t>& b) { b[FACING] = 2; }},
        {"health below its range", [](std::vector<uint8_t>& b) { b[HEALTH + 3] = 0x80; }},
        {"a picture the game does not have", [](std::vector<uint8_t>& b) { b[FIRST_BULLET_PICTURE] = 10; }},
    };
    for (const Damage& damage : damages) {
        std::vector<uint8_t> bytes = good;
        damage.apply(bytes);
        Match kept = match;
        EXPECT_FALSE(load_match(bytes, kept)) << damage.what;
        EXPECT_EQ(save_match(kept), good) << damage.what << ": the match it was to replace is as it was";
    }
}

}  // namespace
