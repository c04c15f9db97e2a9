// The keyboard as the game reads it: Allegro's key[] array, written directly
// because the tests run without a keyboard driver, and the keys typed, which
// Allegro's keypressed() and readkey() hand out through their hooks.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// Exactly these keys down, every other key up.
void hold_keys(std::initializer_list<int> keys);
void hold_keys(const std::vector<int>& keys);

// Every key up.
void release_all_keys();

// Keys typed, as readkey() gives them (the scancode in the high byte, the
// character in the low one), queued after any not read yet. The first call
// gives Allegro the hooks that read this queue.
void type_keys(const std::vector<int>& keys);
// A key as readkey() gives it.
constexpr int typed_key(int scancode, char c) { return scancode << 8 | static_cast<unsigned char>(c); }
// The keys that type text: letters (either case), digits, dashes and blanks;
// any other character comes with no scancode.
std::vector<int> typed_text(const std::string& text);
// The keys typed and not read yet; dropped by forget_typed_keys.
int typed_keys_waiting();
void forget_typed_keys();
