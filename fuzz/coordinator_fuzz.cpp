// libFuzzer entry: any bytes, read as a datagram to the coordinator, are
// refused, or taken as a message that encodes back to exactly the same
// bytes and whose offer reads as an offer; and the coordinator's service
// answers the same bytes without fault and never with more bytes than came.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "coordinator/protocol.h"
#include "coordinator/service.h"

using namespace coordinator;

namespace {

// One service for the whole run, so that inputs meet the codes earlier ones
// left; small limits keep its memory small.
Service& service() {
    static Service* s = [] {
        if (sodium_init() < 0) __builtin_trap();
        Config c;
        c.turn_secret = "fuzz";
        c.turn_servers = {"127.0.0.1:3478"};
        c.max_codes = 64;
        c.max_pending = 16;
        c.rate_slots = 16;
        c.requests = {1e6, 1e6};
        c.lookups = {1e6, 1e6};
        static uint8_t key[32] = {1};
        return new Service(c, key);
    }();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint64_t clock_ms = 0;
    clock_ms += 7919;  // inputs come some seconds apart: codes and joiners expire as the run goes
    std::vector<Outgoing> out;
    Now now;
    now.steady_ms = clock_ms;
    now.unix_s = 1800000000 + clock_ms / 1000;
    service().handle(data, size, endpoint_v4(0x7f000001u + (size & 3), 40000), now, out);
    for (const Outgoing& o : out)
        if (o.bytes.size() > size) __builtin_trap();
    if (clock_ms % 10 == 0) service().tick(now);

    Message message;
    if (!decode_message(data, size, message)) return 0;
    const std::vector<uint8_t> again = encode_message(message);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) __builtin_trap();
    Offer offer;
    if (!message.offer.empty() && !decode_offer(message.offer.data(), message.offer.size(), offer)) __builtin_trap();
    return 0;
}
