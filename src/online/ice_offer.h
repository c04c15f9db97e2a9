// What goes into this side's ICE offer and what an offer's credentials must
// be: the sizes and characters the coordinator's messages carry, kept apart
// from libnice so that they are checked on their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coordinator/protocol.h"

// One local candidate as libnice writes its line, with its priority.
struct CandidateLine {
    uint32_t priority = 0;
    std::string line;
};

// The offer of these credentials with the candidates of best priority that
// fit: at most MOST_CANDIDATES lines, each of at most LARGEST_CANDIDATE
// printable characters, the whole encoded in at most LARGEST_OFFER bytes.
// Candidates of equal priority keep their order.
coordinator::Offer choose_offer(const std::string& ufrag, const std::string& pwd, std::vector<CandidateLine> candidates);

// Whether an offer's user fragment (4 characters or more) and password (22
// or more) are ICE's: letters, digits, '+' and '/', at most
// LARGEST_ICE_TEXT of them.
bool ice_credentials(const coordinator::Offer& offer);
