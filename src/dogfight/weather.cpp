#include "match.h"

// STUB: to be written
int collision_cooldown = 0;

void update_precipitation() {}
void update_clouds() {}
void collide_helicopters() {}
