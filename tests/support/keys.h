// The keyboard as the game reads it: Allegro's key[] array, written directly
// because the tests run without a keyboard driver.
#pragma once

#include <initializer_list>
#include <vector>

// Exactly these keys down, every other key up.
void hold_keys(std::initializer_list<int> keys);
void hold_keys(const std::vector<int>& keys);

// Every key up.
void release_all_keys();
