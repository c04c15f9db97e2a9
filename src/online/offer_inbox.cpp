// The offers heard from the coordinator, and the joiner a host has taken.
#include "online/offer_inbox.h"

void OfferInbox::hear(uint32_t id, const std::vector<uint8_t>& offer) {
    id_ = id;
    offer_ = offer;
    heard_ = true;
    waiting_ = true;
    seen_ = 0;  // the coordinator carries one joiner at a time: the one taken before is gone
}

void OfferInbox::hear_hosted(uint32_t joiner, const std::vector<uint8_t>& offer) {
    if (joiner != seen_) seen_ = 0;  // the coordinator has let the taken one go
    if (joiner == 0) return;
    if (heard_ && joiner == id_ && offer == offer_) {
        if (!waiting_) seen_ = joiner;  // taken already: say so again
        return;
    }
    hear(joiner, offer);
}

bool OfferInbox::take(coordinator::Offer& offer) {
    if (!waiting_) return false;
    waiting_ = false;
    seen_ = id_;
    return coordinator::decode_offer(offer_.data(), offer_.size(), offer);
}
