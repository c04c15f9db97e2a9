#include "match.h"

// STUB: to be written
Helicopter helicopters[2];
SkyObject clouds[40];
int cloud_count = 40;
SkyObject precipitation[120];
int precipitation_count = 120;
int scene = 0;
int match_steps = 0;
bool paused = false;
bool versus_computer = false;

void new_match() {}
