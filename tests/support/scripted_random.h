// A random generator told what to give: for tests that need a routine to
// draw particular numbers, in order.
#pragma once

#include <vector>

#include "dogfight/random.h"

constexpr int MOST_SCRIPTED_DRAWS = 28;  // draws a generator can be told: the table's words not yet read twice

// A generator whose next draws are exactly values (each 0 to RANDOM_MAX, at
// most MOST_SCRIPTED_DRAWS of them); after them it goes on as any generator does.
Random scripted_random(const std::vector<int>& values);

// How many draws `now` has made since it was `before`, for fewer than 31.
int draws_between(const Random& before, const Random& now);
