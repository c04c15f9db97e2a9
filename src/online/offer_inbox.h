// The other side's offers as the coordinator hands them over, each given
// out once. A joiner hears one, the host's. A host hears each joiner's
// with the joiner's id, again in every answer until the host says it has
// it: after taking one, the host names it in its messages (seen()) until an
// answer no longer carries it. A coordinator that restarts counts its
// joiners from 1 again, so an offer is a repeat only when both the id and
// the bytes are the same.
#pragma once

#include <cstdint>
#include <vector>

#include "coordinator/protocol.h"

class OfferInbox {
public:
    // An offer (a joiner's found; or a joiner with its id).
    void hear(uint32_t id, const std::vector<uint8_t>& offer);
    // A host's answer from the coordinator, with the joiner it carries (0 none).
    void hear_hosted(uint32_t joiner, const std::vector<uint8_t>& offer);
    // The offer heard and not yet taken; true once per offer.
    bool take(coordinator::Offer& offer);

    bool waiting() const { return waiting_; }
    bool heard_any() const { return heard_; }
    // The joiner taken that the coordinator may still carry; 0 none.
    uint32_t seen() const { return seen_; }

private:
    uint32_t id_ = 0;
    std::vector<uint8_t> offer_;
    bool heard_ = false;
    bool waiting_ = false;
    uint32_t seen_ = 0;
};
