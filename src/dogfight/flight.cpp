#include "match.h"

// STUB: to be written
void update_match() {}
void steer_helicopter(int) {}
void move_helicopter(int) {}
