// Meeting the other game by invite code: the coordinator first, then the
// ICE path (see meeting.h).
#include "online/meeting.h"

#include "coordinator/code.h"

namespace {

// A joiner told no host waits with the code this soon after it began asks
// again: the host may have shown its code a moment before it registered.
constexpr double JOIN_GRACE_MS = 3000;
constexpr double JOIN_AGAIN_MS = 400;  // ...after this long

// A fresh path for this side, with the relay the coordinator gave.
void make_path(Meeting& m) {
    IceSettings settings = m.options;
    settings.controlling = !m.hosting;  // the joiner starts the checks and picks the pair
    settings.relay = m.rendezvous->credentials();
    m.path = std::make_unique<IcePath>(settings);
    if (m.hosting) m.path->deliver_to(m.deliver_port);
    m.offered = false;
    m.checking = false;
}

bool has_credentials(const Rendezvous& r) {
    const RendezvousState s = r.state();
    return s != RendezvousState::starting && s != RendezvousState::failed;
}

// The other side's offer, when the coordinator has passed one on. A host
// takes a joiner only on a path nobody is checking yet; one that comes
// while another is being let in finds no way through and may try again.
void take_the_other_offer(Meeting& m) {
    coordinator::Offer offer;
    if (!m.rendezvous->take_offer(offer)) return;
    if (m.checking) return;
    m.joiners++;
    if (m.path->set_remote(offer)) {
        m.checking = true;
    } else if (!m.hosting) {
        m.failure = "The host's answer could not be used";
    }
}

}  // namespace

void start_meeting(Meeting& meeting, bool hosting, const std::string& code, const CoordinatorAddress& where,
                   uint16_t deliver_port, const MeetingOptions& options, double now_ms) {
    meeting = Meeting();
    meeting.hosting = hosting;
    meeting.tag = coordinator::code_tag(code);
    meeting.options = options;
    meeting.deliver_port = deliver_port;
    meeting.where = where;
    meeting.started_ms = now_ms;
    meeting.rendezvous = std::make_unique<Rendezvous>(where);
}

void step_meeting(Meeting& m, double now_ms) {
    if (!m.failure.empty() || !m.rendezvous) return;
    Rendezvous& r = *m.rendezvous;
    r.step(now_ms);
    const bool path_works = m.path && m.path->state() == IceState::connected;
    if (r.state() == RendezvousState::failed && !path_works && !m.checking) {
        if (!m.hosting && m.offered && r.failure() == notice_text(coordinator::Notice::unknown_code) &&
            now_ms - m.started_ms < JOIN_GRACE_MS) {
            m.rendezvous = std::make_unique<Rendezvous>(m.where);  // the same path's offer goes again
            m.offered = false;
            m.next_join_ms = now_ms + JOIN_AGAIN_MS;
            return;
        }
        m.failure = r.failure();
        return;
    }
    if (!m.path && has_credentials(r)) make_path(m);
    if (!m.path) return;
    if (!m.offered && now_ms >= m.next_join_ms && m.path->state() != IceState::gathering &&
        m.path->state() != IceState::failed) {
        const coordinator::Offer offer = m.path->local_offer();
        if (m.hosting)
            r.host(m.tag, offer);
        else
            r.join(m.tag, offer);
        m.offered = true;
    }
    if (m.offered) take_the_other_offer(m);
    if (m.path->state() == IceState::failed) {
        // A fresh path is for the next joiner, after one who did not get
        // through. One that failed before it could be offered (no libnice,
        // no address, no relay) would only fail again.
        if (m.hosting && m.offered)
            offer_a_new_path(m);
        else
            m.failure = m.path->failure();
    }
}

MeetingState meeting_state(const Meeting& m) {
    if (!m.failure.empty()) return MeetingState::failed;
    if (m.path && m.path->state() == IceState::connected) return MeetingState::connected;
    if (m.checking) return MeetingState::connecting;
    if (m.rendezvous && m.hosting && m.rendezvous->state() == RendezvousState::hosting) return MeetingState::waiting;
    if (!m.hosting && m.offered) return MeetingState::looking;
    return MeetingState::starting;
}

void close_meeting_code(Meeting& meeting) {
    if (meeting.hosting && meeting.rendezvous) meeting.rendezvous->unhost();
}

void offer_a_new_path(Meeting& meeting) {
    // A failed meeting offers nothing more (step_meeting no longer moves it).
    if (!meeting.hosting || !meeting.failure.empty() || !meeting.rendezvous || !has_credentials(*meeting.rendezvous))
        return;
    make_path(meeting);  // offered under the same tag as soon as it has gathered
}
