// libFuzzer entry: any bytes, read as an online message, are refused, or
// taken as a message that encodes back to exactly the same bytes: the
// decoder takes nothing the encoder would not have made.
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
    return 0;
}
