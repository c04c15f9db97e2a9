#include "scripted_random.h"

#include <cstdint>
#include <stdexcept>

// Each draw adds the word three places back to the word in front and gives
// half the sum. For the first 28 draws the word in front has not been
// touched yet, so it can be set to whatever makes the sum twice the wanted
// number: the word behind is either untouched or one a scripted draw wrote.
Random scripted_random(const std::vector<int>& values) {
    if (values.size() > static_cast<size_t>(MOST_SCRIPTED_DRAWS)) throw std::invalid_argument("too many draws");
    Random scripted = random_from_seed(1);
    Random after = scripted;  // the table as it stands after each draw
    for (size_t k = 0; k < values.size(); k++) {
        const int front = (scripted.front + static_cast<int>(k)) % RANDOM_WORDS;
        const int back = (front + RANDOM_WORDS - 3) % RANDOM_WORDS;
        const uint32_t sum = 2u * static_cast<uint32_t>(values[k]);
        scripted.table[front] = static_cast<int32_t>(sum - static_cast<uint32_t>(after.table[back]));
        after.table[front] = static_cast<int32_t>(sum);
    }
    return scripted;
}

int draws_between(const Random& before, const Random& now) {
    return (now.front - before.front + RANDOM_WORDS) % RANDOM_WORDS;
}
