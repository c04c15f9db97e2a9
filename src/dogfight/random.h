// The game's own random numbers: a small value that can be copied, saved and
// compared. It gives exactly the numbers the GNU C library's rand() gives
// after the same srand() (its additive feedback generator: 31 words, each
// draw adds the word three places back), so a match drawn from it is the
// match the C library would have drawn.
#pragma once

#include <cstdint>

constexpr int RANDOM_WORDS = 31;        // words in the generator's table
constexpr int RANDOM_MAX = 2147483647;  // the largest number a draw gives, as glibc's RAND_MAX

struct Random {
    int32_t table[RANDOM_WORDS];  // the feedback table
    int front;                    // the word the next draw adds to; it adds the word 3 places back

    Random();  // seeded with 1, as the C library is before any srand()
};

// A generator seeded as srand(seed) seeds the C library's: seed 0 counts as 1.
Random random_from_seed(unsigned seed);

// The next number, 0 to RANDOM_MAX: what rand() would give next.
int next_random(Random& random);
