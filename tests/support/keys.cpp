// The tests' keyboard: key[] written directly, and a queue of typed keys
// that Allegro's keypressed() and readkey() read through their hooks.
#include "keys.h"

#include <allegro.h>

#include <cctype>
#include <deque>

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

namespace {

// Typed and not read yet. Global: Allegro's hooks take no argument.
std::deque<int> typed;

int any_typed() { return !typed.empty(); }

int next_typed() {
    if (typed.empty()) return 0;
    const int k = typed.front();
    typed.pop_front();
    return k;
}

}  // namespace

void type_keys(const std::vector<int>& keys) {
    // Once: giving Allegro its hooks empties its buffer, and with it this queue.
    static bool hooked = false;
    if (!hooked) install_keyboard_hooks(any_typed, next_typed);
    hooked = true;
    typed.insert(typed.end(), keys.begin(), keys.end());
}

std::vector<int> typed_text(const std::string& text) {
    std::vector<int> keys;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        int scancode = 0;
        if (std::isalpha(u)) scancode = KEY_A + (std::tolower(u) - 'a');
        else if (std::isdigit(u)) scancode = KEY_0 + (c - '0');
        else if (c == '-') scancode = KEY_MINUS;
        else if (c == ' ') scancode = KEY_SPACE;
        keys.push_back(typed_key(scancode, c));
    }
    return keys;
}

int typed_keys_waiting() { return static_cast<int>(typed.size()); }

void forget_typed_keys() { typed.clear(); }
