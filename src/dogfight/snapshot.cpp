// The match as bytes: one walk over every field in a fixed order, shared by
// the checksum, the saver and the loader, so the three can never disagree
// about what a match is.
#include <cmath>
#include <cstring>

#include "bytes.h"
#include "dogfight/match.h"

namespace {

const Sprite NO_PICTURE{};  // the picture of a slot never set up

// The pictures a match can hold, by the number a saved match gives them; 0
// is no picture.
const Sprite* picture_by_number(int number) {
    const Sprite* pictures[] = {&NO_PICTURE,
                                &game_assets.bullet_sprite,
                                &game_assets.heli_1_sprite,
                                &game_assets.heli_2_sprite,
                                &game_assets.cloud_sprites[0],
                                &game_assets.cloud_sprites[1],
                                &game_assets.cloud_sprites[2],
                                &game_assets.cloud_sprites[3],
                                &game_assets.precipitation_sprites[0],
                                &game_assets.precipitation_sprites[1]};
    constexpr int count = sizeof pictures / sizeof *pictures;
    return number >= 0 && number < count ? pictures[number] : nullptr;
}

bool same_picture(const Sprite& a, const Sprite& b) {
    return a.w == b.w && a.h == b.h && a.bmp == b.bmp && a.opaque == b.opaque;
}

// The number of a picture, or 255 for one the game does not have (which no
// loader accepts).
uint8_t picture_number(const Sprite& sprite) {
    for (int n = 0; const Sprite* p = picture_by_number(n); n++)
        if (same_picture(*p, sprite)) return static_cast<uint8_t>(n);
    return 255;
}

// The largest magnitude a saved number may have: far beyond anything a match
// reaches, small enough that no step or drawing of it can overflow.
constexpr double LARGEST_FLOAT = 1e9;
constexpr int LARGEST_INT = 1000000000;
constexpr int LARGEST_COUNT = 1000000;  // health and ammunition, which drawing multiplies

// Walks every field of a match, helicopters first, then the sky, then the
// match's own numbers and its random generator. Each field is handed to the
// visitor with the range a loaded one must fall in.
template <class M, class Visitor>
void walk_match(M& m, Visitor& v) {
    for (auto& h : m.helicopters) {
        v.flag(h.up), v.flag(h.down), v.flag(h.left), v.flag(h.right), v.flag(h.fire);
        v.number(h.x), v.number(h.y), v.number(h.vx), v.number(h.vy);
        v.whole(h.health, -LARGEST_COUNT, LARGEST_COUNT);
        v.whole(h.ammo_max, 0, LARGEST_COUNT);
        v.whole(h.ammo, -LARGEST_COUNT, LARGEST_COUNT);
        v.whole(h.facing, 0, 1);
        v.number(h.rotor_angle);
        for (auto& b : h.bullets) {
            v.number(b.x), v.number(b.y), v.number(b.vx), v.number(b.vy);
            v.flag(b.active);
            v.picture(b.sprite);
        }
        v.whole(h.fire_delay, -LARGEST_INT, LARGEST_INT);
        v.flag(h.reloading), v.flag(h.wreck_landed);
        v.whole(h.width, 0, 1000), v.whole(h.height, 0, 1000);
        v.picture(h.body);
    }
    auto sky = [&v](auto& o) {
        v.number(o.x), v.number(o.y), v.number(o.layer), v.number(o.vx), v.number(o.vy);
        v.picture(o.sprite);
    };
    for (auto& c : m.clouds) sky(c);
    v.whole(m.cloud_count, 0, MAX_CLOUDS);
    for (auto& p : m.precipitation) sky(p);
    v.whole(m.precipitation_count, 0, PRECIPITATION_SLOTS);
    v.whole(m.scene, 0, 2);
    v.whole(m.match_steps, 0, LARGEST_INT);
    v.flag(m.paused), v.flag(m.versus_computer);
    v.whole(m.collision_cooldown, -LARGEST_INT, LARGEST_INT);
    v.flag(m.pause_armed), v.flag(m.restart_armed);
    for (auto& word : m.random.table) v.word(word);
    v.whole(m.random.front, 0, RANDOM_WORDS - 1);
}

// The bytes the fields take, for the saver to make room for them at once.
struct Sizer {
    size_t bytes = 0;

    void flag(bool) { bytes += 1; }
    void number(float) { bytes += 4; }
    void whole(int, int, int) { bytes += 4; }
    void word(int32_t) { bytes += 4; }
    void picture(const Sprite&) { bytes += 1; }
};

// 64-bit FNV-1a of the bytes a ByteWriter would write, taking them one at a
// time as the encoder makes them: the checksum never builds the saved bytes.
struct HashingWriter {
    uint64_t hash = 14695981039346656037ull;

    void u8(uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    void le(uint64_t value, int bytes) {
        for (int i = 0; i < bytes; i++) u8(static_cast<uint8_t>(value >> (8 * i)));
    }
};

// Writes each field as its bytes, low byte first, to a ByteWriter or a HashingWriter.
template <class Writer>
struct Encoder {
    Writer& out;

    void flag(bool b) { out.u8(b ? 1 : 0); }
    void number(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        out.le(bits, 4);
    }
    void whole(int n, int, int) { out.le(static_cast<uint32_t>(n), 4); }
    void word(int32_t w) { out.le(static_cast<uint32_t>(w), 4); }
    void picture(const Sprite& s) { out.u8(picture_number(s)); }
};

// Reads the fields back, refusing anything save_match could not have written.
struct Decoder {
    ByteReader in;
    bool good = true;

    uint32_t take4() {
        uint32_t u = 0;
        if (!in.le32(u)) good = false;
        return u;
    }
    uint8_t take1() {
        uint8_t u = 0;
        if (!in.u8(u)) good = false;
        return u;
    }
    void flag(bool& b) {
        const uint8_t u = take1();
        if (u > 1) good = false;
        b = u == 1;
    }
    void number(float& f) {
        const uint32_t bits = take4();
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f) || std::fabs(f) > LARGEST_FLOAT) {
            good = false;
            f = 0;
        }
    }
    void whole(int& n, int lowest, int highest) {
        n = static_cast<int32_t>(take4());
        if (n < lowest || n > highest) {
            good = false;
            n = lowest;
        }
    }
    void word(int32_t& w) { w = static_cast<int32_t>(take4()); }
    void picture(Sprite& s) {
        const Sprite* p = picture_by_number(take1());
        if (!p) {
            good = false;
            return;
        }
        s = *p;
    }
};

}  // namespace

uint64_t match_checksum(const Match& m) {
    HashingWriter hashing;
    Encoder<HashingWriter> encoder{hashing};
    walk_match(m, encoder);
    return hashing.hash;
}

std::vector<uint8_t> save_match(const Match& m) {
    Sizer sizer;
    walk_match(m, sizer);
    std::vector<uint8_t> bytes;
    bytes.reserve(sizer.bytes);
    ByteWriter writer(bytes);
    Encoder<ByteWriter> encoder{writer};
    walk_match(m, encoder);
    return bytes;
}

bool load_match(const std::vector<uint8_t>& bytes, Match& m) {
    Match loaded;
    Decoder decoder{ByteReader(bytes.data(), bytes.size())};
    walk_match(loaded, decoder);
    if (!decoder.good || decoder.in.left() != 0) return false;
    m = loaded;
    return true;
}
