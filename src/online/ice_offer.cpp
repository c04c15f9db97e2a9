// Choosing the candidates of an offer, and checking an offer's credentials.
#include "online/ice_offer.h"

#include <algorithm>

namespace {

constexpr size_t SHORTEST_UFRAG = 4;
constexpr size_t SHORTEST_PWD = 22;

bool is_ice_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Bytes above 0x7e fail whether char is signed or not: they are then either negative or too large.
bool is_printable(char c) { return c >= 0x20 && c <= 0x7e; }

bool ice_text(const std::string& text, size_t shortest) {
    return text.size() >= shortest && text.size() <= coordinator::LARGEST_ICE_TEXT &&
           std::all_of(text.begin(), text.end(), is_ice_char);
}

}  // namespace

coordinator::Offer choose_offer(const std::string& ufrag, const std::string& pwd, std::vector<CandidateLine> candidates) {
    coordinator::Offer offer;
    offer.ufrag = ufrag;
    offer.pwd = pwd;
    // The loop below takes lines in this order, so when room runs out it is the lowest priorities
    // that lose.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CandidateLine& a, const CandidateLine& b) { return a.priority > b.priority; });
    // The size with credentials and no candidates yet; the loop adds to this count instead of
    // encoding again for each line.
    size_t bytes = coordinator::encode_offer(offer).size();
    // A line that does not fit is skipped without ending the loop, as a shorter one of lower
    // priority may still go in: with 30 bytes left, 30 characters cost 31 and are passed over,
    // then 29 cost 30 and are taken.
    for (const CandidateLine& c : candidates) {
        if (offer.candidates.size() == coordinator::MOST_CANDIDATES) break;
        // all_of holds for an empty line, so emptiness needs its own test.
        const bool fits = !c.line.empty() && c.line.size() <= coordinator::LARGEST_CANDIDATE &&
                          std::all_of(c.line.begin(), c.line.end(), is_printable);
        // Each line costs its length byte and its text.
        if (!fits || bytes + 1 + c.line.size() > coordinator::LARGEST_OFFER) continue;
        bytes += 1 + c.line.size();
        offer.candidates.push_back(c.line);
    }
    return offer;
}

bool ice_credentials(const coordinator::Offer& offer) {
    return ice_text(offer.ufrag, SHORTEST_UFRAG) && ice_text(offer.pwd, SHORTEST_PWD);
}
