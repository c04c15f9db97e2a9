#include "match.h"

// STUB: to be written
bool pause_armed = true;
bool restart_armed = true;

void read_controls() {}
void match_keys() {}
