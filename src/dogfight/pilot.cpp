#include "match.h"

// STUB: to be written
void computer_pilot(int) {}
