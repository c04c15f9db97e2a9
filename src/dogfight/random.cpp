// glibc's TYPE_3 random(), which rand() calls: the seeding fills the table
// with a Lehmer sequence and throws the first 310 draws away.
#include "dogfight/random.h"

constexpr int RANDOM_SEPARATION = 3;  // a draw adds the word this many places back
constexpr int DRAWS_THROWN_AWAY = 10 * RANDOM_WORDS;

// Fills the table from seed, as srandom_r does.
static void seed_table(Random& random, unsigned seed) {
    if (seed == 0) seed = 1;
    int32_t word = static_cast<int32_t>(seed);
    random.table[0] = word;
    // word = 16807 * word % 2147483647, by Schrage's method so nothing overflows.
    for (int i = 1; i < RANDOM_WORDS; i++) {
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        word = static_cast<int32_t>(16807 * lo - 2836 * hi);
        if (word < 0) word += 2147483647;
        random.table[i] = word;
    }
    random.front = RANDOM_SEPARATION;
    for (int i = 0; i < DRAWS_THROWN_AWAY; i++) next_random(random);
}

Random::Random() { seed_table(*this, 1); }

Random random_from_seed(unsigned seed) {
    Random random;
    seed_table(random, seed);
    return random;
}

int next_random(Random& random) {
    const int back = (random.front + RANDOM_WORDS - RANDOM_SEPARATION) % RANDOM_WORDS;
    const uint32_t sum = static_cast<uint32_t>(random.table[random.front]) + static_cast<uint32_t>(random.table[back]);
    random.table[random.front] = static_cast<int32_t>(sum);
    random.front = (random.front + 1) % RANDOM_WORDS;
    return static_cast<int>(sum >> 1);  // the lowest bit is the least random: it is dropped
}
