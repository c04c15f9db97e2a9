// Invite codes as the coordinator sees them: the form a code must have, and
// the tag a game sends in the code's place. A code is ten characters of
// CODE_ALPHABET, shown as two groups of five with a dash; players may type
// it in any case, with or without the dash. The coordinator is only ever
// given the code's tag, a keyed hash of it, so it can name the host without
// learning the code, which is also the secret of the players' handshake.
#pragma once

#include <string>

#include "coordinator/protocol.h"

namespace coordinator {

// Letters and digits that cannot be taken for one another: no 0, O, 1, I or L.
constexpr const char* CODE_ALPHABET = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr size_t CODE_ALPHABET_SIZE = 31;
constexpr size_t CODE_LENGTH = 10;  // 10 x log2(31): about 49.5 bits

// The code in `text` as ten upper-case characters, no dash; false for a text
// that is not a code. A single dash between the two groups and spaces
// around the code are allowed, nothing else.
bool canonical_code(const std::string& text, std::string& code);

// The tag of a code in its canonical form.
Tag code_tag(const std::string& code);

}  // namespace coordinator
