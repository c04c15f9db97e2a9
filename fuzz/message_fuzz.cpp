// libFuzzer entry: any bytes, read as an online message, are refused, or
// taken as a message that encodes back to exactly the same bytes: the
// decoder takes nothing the encoder would not have made. A sealed greeting
// or a resume it takes is checked with a key (never the one it was made
// with, if any): the check refuses it, and never reads past what it was
// given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "online/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Message message;
    std::memset(&message, 0xa5, sizeof message);  // no field read back may come from before the decoding
    if (!decode_message(data, size, message)) return 0;
    const std::vector<uint8_t> again = encode_message(message);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) __builtin_trap();
    SessionKey key{};
    key[0] = 0x5a;
    const uint8_t nonce[NONCE_SIZE] = {};
    if (message.kind == MessageKind::sealed_hello && hello_is_sealed_with(message.sealed_hello, key)) __builtin_trap();
    if (message.kind == MessageKind::sealed_welcome && welcome_is_sealed_with(message.sealed_welcome, nonce, key))
        __builtin_trap();
    if (message.kind == MessageKind::resume && resume_is_sealed_with(message.resume, key)) __builtin_trap();
    return 0;
}
