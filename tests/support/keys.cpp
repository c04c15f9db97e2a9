#include "keys.h"

#include <allegro.h>

void release_all_keys() {
    for (int k = 0; k < KEY_MAX; k++) key[k] = 0;
}

void hold_keys(std::initializer_list<int> keys) {
    release_all_keys();
    for (int k : keys) key[k] = 1;
}

void hold_keys(const std::vector<int>& keys) {
    release_all_keys();
    for (int k : keys) key[k] = 1;
}
