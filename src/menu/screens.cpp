#include "menu.h"

// STUB: to be written
void draw_menu() {}
