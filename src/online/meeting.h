// Meeting the other game by invite code: the coordinator passes each
// side's ICE offer to the other (rendezvous.h), then the ICE path between
// the two machines is found (ice.h). Once it is, ENet runs the session over
// the path's bridge on 127.0.0.1 as it would over any other address.
//
// A host gathers its candidates, registers them under the code's tag and
// waits; each joiner's offer starts the checks on this side's path, and a
// fresh path is offered for the next joiner whenever one fails to connect.
// A joiner gathers, joins, and checks the path the host's offer gives. A
// path that fails before its offer could go ends the meeting on either side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "online/ice.h"
#include "online/rendezvous.h"

enum class MeetingState {
    starting,    // reaching the coordinator, gathering this side's candidates
    waiting,     // hosting: registered, no joiner yet (or the last one did not get through)
    looking,     // joining: asking the coordinator for the host
    connecting,  // the two offers are in: the path is being checked
    connected,   // the path works: ENet may run over it
    failed,      // the meeting's failure says why, in one sentence
};

// What every path of the meeting may use: the path's own settings, as the
// caller gives them (tests keep the path on one address and off the router).
// Which side controls the checks and the relay are the meeting's to set.
using MeetingOptions = IceSettings;

struct Meeting {
    bool hosting = false;
    coordinator::Tag tag{};
    MeetingOptions options;
    std::unique_ptr<Rendezvous> rendezvous;
    std::unique_ptr<IcePath> path;
    bool offered = false;           // this path's offer has gone to the coordinator
    bool checking = false;          // the other side's offer is in this path
    uint16_t deliver_port = 0;      // hosting: the ENet port the bridge hands the joiner's datagrams to
    std::string failure;            // why the meeting failed
    CoordinatorAddress where;       // the coordinator
    double started_ms = 0;
    double next_join_ms = 0;        // joining: the join goes (again) from then
    long joiners = 0;               // hosting: joiners' offers taken
};

// Starts meeting the other side of `code` (as read_invite_code gives it)
// through the coordinator at `where`. Hosting, deliver_port is the local
// ENet port the path hands what comes from the joiner to.
void start_meeting(Meeting& meeting, bool hosting, const std::string& code, const CoordinatorAddress& where,
                   uint16_t deliver_port, const MeetingOptions& options, double now_ms);

// Moves the meeting on: call every step.
void step_meeting(Meeting& meeting, double now_ms);

MeetingState meeting_state(const Meeting& meeting);

// Hosting, once the match has begun: the code is closed at the coordinator
// (the path in use stays).
void close_meeting_code(Meeting& meeting);

// Hosting, when the joiner on the path did not get into a match: a fresh
// path is gathered and offered for the next one.
void offer_a_new_path(Meeting& meeting);
