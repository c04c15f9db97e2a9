// An online match as the player has it: waiting for an opponent or
// connecting to one, the handshake, the match with rollback, and the
// message that ends it, after which the game goes back to its menu. The
// program's loop runs it while GameState is STATE_ONLINE.
#pragma once

#include <cstdint>
#include <string>

#include "online/protocol.h"
#include "replay/replay.h"

// What an online session is asked to do, from the command line or the
// Online screen.
struct OnlineStart {
    bool host = false;             // wait for an opponent (an invite code is made, shown and printed on stdout)
    std::string join;              // or join: a code alone (through the coordinator), or CODE@HOST[:PORT]
    uint16_t port = DEFAULT_PORT;  // hosting: the UDP port a direct join knocks on
    std::string coordinator;       // HOST[:PORT] of the coordinator the code goes through; "": none
};

// Starts hosting or joining as asked, from the next logic step on; the
// recording, when there is one, gets the match as this side played it.
void begin_online(const OnlineStart& start, Recorder* recorder);

// One logic step: the network heard, the handshake or one match step (or a
// wait), the local player's input sent. Esc cancels, or leaves the match.
void online_step();

// Draws the online screen: the waiting or connecting screen, the match, or
// the message that ended it.
void draw_online();

// Ends whatever online session is under way (the game is quitting): the
// other side is told, the recording closed for its match.
void end_online();
