// Invite codes as the coordinator sees them: the form a code has, and the tag
// a game sends in the code's place. A code is ten characters of
// CODE_ALPHABET (the game shows it as two groups of five with a dash, and
// reads what the player types). The coordinator is only ever given the
// code's tag, a keyed hash of it, so it can name the host without learning
// the code, which is also the secret of the players' handshake.
#pragma once

#include <string>

#include "coordinator/protocol.h"

namespace coordinator {

// Letters and digits that cannot be taken for one another: no 0, O, 1, I or L.
constexpr const char* CODE_ALPHABET = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr size_t CODE_ALPHABET_SIZE = 31;
constexpr size_t CODE_LENGTH = 10;  // 10 x log2(31): about 49.5 bits

// The tag of a code as ten upper-case characters, no dash.
Tag code_tag(const std::string& code);

}  // namespace coordinator
