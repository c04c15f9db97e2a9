#include "match.h"

// STUB: to be written
void draw_match() {}
