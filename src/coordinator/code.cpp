// The invite code's tag (BLAKE2b from libsodium, keyed with a
// fixed text of the game's own so the tag is nothing but a tag).
#include "coordinator/code.h"

#include <sodium.h>

namespace coordinator {

namespace {
constexpr char TAG_KEY[] = "Rotor Duel coordinator tag, v1";  // 30 bytes: within BLAKE2b's 16 to 64
}

Tag code_tag(const std::string& code) {
    static_assert(sizeof TAG_KEY - 1 >= crypto_generichash_KEYBYTES_MIN, "the tag's key is long enough");
    Tag tag{};
    crypto_generichash(tag.data(), tag.size(), reinterpret_cast<const unsigned char*>(code.data()), code.size(),
                       reinterpret_cast<const unsigned char*>(TAG_KEY), sizeof TAG_KEY - 1);
    return tag;
}

}  // namespace coordinator
