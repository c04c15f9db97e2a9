// An online match as the player has it: waiting for an opponent or
// connecting to one, the handshake, the match with rollback, and the
// message that ends it, after which the game goes back to its menu. The
// program's loop runs it while GameState is STATE_ONLINE.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay.h"

// Starts hosting on port (host true: an invite code is made, shown and
// printed on stdout) or joining `join`, CODE@HOST[:PORT] as --join takes it
// (port is then what it names), from the next logic step on; the recording,
// when there is one, gets the match as this side played it.
void begin_online(bool host, const std::string& join, uint16_t port, Recorder* recorder);

// One logic step: the network heard, the handshake or one match step (or a
// wait), the local player's input sent. Esc cancels, or leaves the match.
void online_step();

// Draws the online screen: the waiting or connecting screen, the match, or
// the message that ended it.
void draw_online();

// Ends whatever online session is under way (the game is quitting): the
// other side is told, the recording closed for its match.
void end_online();
