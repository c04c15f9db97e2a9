// The keyboard and the pads read as one match step's input: each player's
// flying and fire keys or pad, and the match keys (P, F5, F6, Esc) or any
// pad's Start and Back.
#include "dogfight/match_input.h"

#include <allegro.h>

#include "platform/pads.h"

MatchInput read_match_input() {
    MatchInput input{};
    const Pad& pad_one = pads[0];
    input.players[0] = {key[KEY_UP] || pad_one.up, key[KEY_DOWN] || pad_one.down, key[KEY_LEFT] || pad_one.left,
                        key[KEY_RIGHT] || pad_one.right,
                        key[KEY_ENTER] || key[KEY_SPACE] || key[KEY_RCONTROL] || pad_one.fire};
    const Pad& pad_two = pads[1];
    input.players[1] = {key[KEY_W] || pad_two.up, key[KEY_S] || pad_two.down, key[KEY_A] || pad_two.left,
                        key[KEY_D] || pad_two.right, key[KEY_LCONTROL] || key[KEY_LSHIFT] || pad_two.fire};
    input.pause = key[KEY_P] || any_pad(&Pad::start);
    input.restart_two = key[KEY_F5];
    input.restart_one = key[KEY_F6];
    input.leave = key[KEY_ESC] || any_pad(&Pad::back);
    return input;
}
