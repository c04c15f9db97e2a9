// The keyboard and the pads as a match step's input record: the program's loop reads
// them once per step, and the step reads only the record.
#pragma once

#include "dogfight/match.h"

// What is held now. Player 1: the arrow keys, Enter, Space or Right Ctrl to
// fire, or the first pad; Player 2: W A S D, Left Ctrl or Left Shift to fire,
// or the second pad. P or any pad's Start pauses, F5 and F6 restart, Esc or
// any pad's Back leaves. The pads are as read_pads last left them.
MatchInput read_match_input();
