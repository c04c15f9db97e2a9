// The invite code's form and its tag (BLAKE2b from libsodium, keyed with a
// fixed text of the game's own so the tag is nothing but a tag).
#include "coordinator/code.h"

#include <sodium.h>

#include <cctype>
#include <cstring>

namespace coordinator {

namespace {
constexpr char TAG_KEY[] = "Rotor Duel coordinator tag, v1";  // 30 bytes: within BLAKE2b's 16 to 64
}

bool canonical_code(const std::string& text, std::string& code) {
    size_t begin = text.find_first_not_of(' ');
    size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos) return false;
    std::string out;
    bool dashed = false;
    for (size_t i = begin; i <= end; i++) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        if (c == '-' && out.size() == CODE_LENGTH / 2 && !dashed) {
            dashed = true;
            continue;
        }
        if (c == '\0' || std::strchr(CODE_ALPHABET, c) == nullptr || out.size() == CODE_LENGTH) return false;
        out += c;
    }
    if (out.size() != CODE_LENGTH) return false;
    code = out;
    return true;
}

Tag code_tag(const std::string& code) {
    static_assert(sizeof TAG_KEY - 1 >= crypto_generichash_KEYBYTES_MIN, "the tag's key is long enough");
    Tag tag{};
    crypto_generichash(tag.data(), tag.size(), reinterpret_cast<const unsigned char*>(code.data()), code.size(),
                       reinterpret_cast<const unsigned char*>(TAG_KEY), sizeof TAG_KEY - 1);
    return tag;
}

}  // namespace coordinator
