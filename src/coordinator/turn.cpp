// The TURN REST-API credentials, with Nettle's HMAC-SHA1 and base64.
#include "coordinator/turn.h"

#include <nettle/base64.h>
#include <nettle/hmac.h>

namespace coordinator {

std::string turn_password(const std::string& secret, const std::string& text) {
    hmac_sha1_ctx context;
    hmac_sha1_set_key(&context, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()));
    hmac_sha1_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    hmac_sha1_digest(&context, sizeof digest, digest);
    // SHA-1's 20 bytes encode to 28 characters, the last a padding "="; no terminating zero is
    // written, so the string below is built with an explicit length.
    char encoded[BASE64_ENCODE_RAW_LENGTH(SHA1_DIGEST_SIZE)];
    base64_encode_raw(encoded, sizeof digest, digest);
    return std::string(encoded, sizeof encoded);
}

Credentials turn_credentials(const std::string& secret, uint64_t unix_now, uint32_t lifetime, const std::string& name) {
    Credentials c;
    // The sum is 64-bit: time 1000, lifetime 600 and name "ab" give "1600:ab". The password signs
    // this exact text, so it must be complete first.
    c.username = std::to_string(unix_now + lifetime) + ":" + name;
    c.password = turn_password(secret, c.username);
    c.lifetime = lifetime;
    return c;
}

}  // namespace coordinator
