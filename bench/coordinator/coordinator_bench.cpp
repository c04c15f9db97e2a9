// `rotorduel-coordinator-bench`: the coordinator's figures on one core, its
// service fed datagrams as its socket loop hands them over. The memory that
// 100,000 waiting hosts hold (each with an offer of four candidates, as
// libnice gathers for a home player: host IPv4 and IPv6, server-reflexive,
// relayed), and lookups a second: joins that find their host (the found
// answer and the push to the host) and joins of codes no one holds (a
// guesser's).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sodium.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "coordinator/code.h"
#include "coordinator/service.h"

using namespace coordinator;

namespace {

constexpr int HOSTS = 100000;

Offer offer_of(int n) {
    Offer o;
    char text[160];
    std::snprintf(text, sizeof text, "u%05x", n & 0xfffff);
    o.ufrag = text;
    o.pwd = "Zq3pW8tYv0sKd2fHj5LmNb";
    const int port = 40000 + n % 20000;
    std::snprintf(text, sizeof text, "a=candidate:1 1 UDP 2015363327 127.168.%d.%d %d typ host", n / 250 % 250, n % 250 + 2, port);
    o.candidates.push_back(text);
    std::snprintf(text, sizeof text, "a=candidate:2 1 UDP 2015363071 2001:db8:%x:1::%x %d typ host", n / 65536, n % 65536, port);
    o.candidates.push_back(text);
    std::snprintf(text, sizeof text, "a=candidate:3 1 UDP 1679819007 127.0.%d.%d %d typ srflx raddr 127.168.%d.%d rport %d",
                  n / 250 % 250, n % 250, port + 1, n / 250 % 250, n % 250 + 2, port);
    o.candidates.push_back(text);
    std::snprintf(text, sizeof text, "a=candidate:4 1 UDP 8388607 127.51.100.3 %d typ relay raddr 127.0.%d.%d rport %d",
                  50000 + n % 15000, n / 250 % 250, n % 250, port + 1);
    o.candidates.push_back(text);
    return o;
}

Endpoint host_at(int n) { return endpoint_v4(0x7f000000u + static_cast<uint32_t>(n), 50000); }
Endpoint joiner_at(int n) { return endpoint_v4(0x7f800000u + static_cast<uint32_t>(n), 50001); }

std::string code_of(int n) {
    std::string code(CODE_LENGTH, '2');
    for (size_t i = 0; i < CODE_LENGTH; i++, n /= static_cast<int>(CODE_ALPHABET_SIZE)) code[i] = CODE_ALPHABET[n % CODE_ALPHABET_SIZE];
    return code;
}

Config bench_config() {
    Config c;
    c.turn_secret = "bench";
    c.turn_servers = {"127.0.2.1:3478"};
    c.max_codes = HOSTS;
    c.max_pending = HOSTS;
    c.rate_slots = 1 << 20;  // 100,000 hosts registering within a second would otherwise share buckets
    return c;
}

std::vector<uint8_t> host_datagram(int n) {
    Message m;
    m.type = MessageType::host;
    m.tag = code_tag(code_of(n));
    m.token.fill(static_cast<uint8_t>(n));
    m.offer = encode_offer(offer_of(n));
    return encode_message(m);
}

std::vector<uint8_t> join_datagram(const std::string& code, int n) {
    Message m;
    m.type = MessageType::join;
    m.tag = code_tag(code);
    m.offer = encode_offer(offer_of(n + 7));
    return encode_message(m);
}

size_t heap_in_use() { return mallinfo2().uordblks; }

// A service holding HOSTS waiting hosts; the heap bytes they took in `bytes`.
std::unique_ptr<Service> filled_service(size_t& bytes) {
    static uint8_t key[32] = {7};
    const size_t before = heap_in_use();
    auto service = std::make_unique<Service>(bench_config(), key);
    std::vector<Outgoing> out;
    Now now;
    for (int n = 0; n < HOSTS; n++) {
        const std::vector<uint8_t> d = host_datagram(n);
        out.clear();
        now.steady_ms = 1000000 + static_cast<uint64_t>(n) / 100;
        service->handle(d.data(), d.size(), host_at(n), now, out);
    }
    bytes = heap_in_use() - before;
    if (service->registry().codes() != HOSTS) std::fprintf(stderr, "only %zu codes held\n", service->registry().codes());
    return service;
}

void BM_MemoryOf100kCodes(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        std::unique_ptr<Service> s = filled_service(bytes);
        benchmark::DoNotOptimize(s.get());
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["bytes_per_code"] = static_cast<double>(bytes) / HOSTS;
}
BENCHMARK(BM_MemoryOf100kCodes)->Iterations(1)->Unit(benchmark::kMillisecond);

// Joins, among 100,000 waiting hosts; `found` picks codes that are held.
void lookups(benchmark::State& state, bool found) {
    size_t bytes = 0;
    std::unique_ptr<Service> s = filled_service(bytes);
    std::vector<std::vector<uint8_t>> joins;
    for (int n = 0; n < 4096; n++) joins.push_back(join_datagram(found ? code_of(n * 24 % HOSTS) : code_of(HOSTS + n * 7919), n));
    std::vector<Outgoing> out;
    Now now;
    now.steady_ms = 2000000;
    now.unix_s = 1800000000;
    size_t i = 0, answered = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& d = joins[i % joins.size()];
        out.clear();
        s->handle(d.data(), d.size(), joiner_at(static_cast<int>(i % joins.size())), now, out);
        answered += out.size();
        i++;
        if ((i & 1023) == 0) now.steady_ms += 1000;  // refill the joiners' buckets now and then
    }
    state.SetItemsProcessed(static_cast<int64_t>(i));
    state.counters["answers_per_join"] = static_cast<double>(answered) / static_cast<double>(i);
}
void BM_LookupsFound(benchmark::State& state) { lookups(state, true); }
void BM_LookupsUnknown(benchmark::State& state) { lookups(state, false); }
BENCHMARK(BM_LookupsFound)->MinTime(1.0);
BENCHMARK(BM_LookupsUnknown)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
