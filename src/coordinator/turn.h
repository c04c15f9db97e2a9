// Short-lived TURN credentials in coturn's REST-API scheme (coturn's
// use-auth-secret with static-auth-secret): the user name is the expiry time
// in Unix seconds, a colon and a name; the password is the base64 of the
// HMAC-SHA1 of the user name keyed with the secret the coordinator shares
// with the TURN servers. coturn checks the password and refuses the name
// once its time has passed, so a stranger cannot use the relay and a leaked
// password is soon worth nothing.
#pragma once

#include <cstdint>
#include <string>

#include "coordinator/protocol.h"

namespace coordinator {

// base64(HMAC-SHA1(secret, text)), with padding.
std::string turn_password(const std::string& secret, const std::string& text);

// Credentials valid from `unix_now` for `lifetime` seconds, for `name`.
Credentials turn_credentials(const std::string& secret, uint64_t unix_now, uint32_t lifetime, const std::string& name);

}  // namespace coordinator
