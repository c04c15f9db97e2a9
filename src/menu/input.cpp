#include "menu.h"

// STUB: to be written
bool menu_keys_released = false;

void menu_input() {}
void update_menu() {}
