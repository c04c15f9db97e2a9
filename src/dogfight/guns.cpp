#include "match.h"

// STUB: to be written
void update_gun(int) {}
void update_bullets(int) {}
