// The online session: the link, the handshake, the rollback match, its
// recording, and the messages the player reads, on screen and on stderr.
#include "online/online.h"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "dogfight/match_input.h"
#include "menu/menu.h"
#include "platform/sound.h"
#include "state.h"
#include "version.h"
#include "online/link.h"
#include "online/rollback.h"

namespace {

constexpr double QUIET_NOTICE_MS = 500;     // the other side silent this long: the player is told
constexpr double QUIET_GIVE_UP_MS = 10000;  // ...and this long: the match is given up
constexpr double MESSAGE_SHOWN_MS = 4000;   // how long an ending message stays before the menu comes back
constexpr int LEAD_TO_WAIT = 2;             // steps ahead of the other side at which this side waits a step
constexpr int STEPS_BETWEEN_WAITS = 10;     // the least steps between two such waits, so the pace stays smooth
constexpr int CHECK_REPEAT_TICKS = 15;      // a checksum already sent goes again every this many steps
constexpr double LEAVING_WAIT_MS = 1500;    // a leaver waits at most this long for the other side to be sure of it

enum class Phase {
    waiting,     // hosting: no one has joined yet
    connecting,  // joining: the host has not answered yet
    greeting,    // connected: the hello, welcome and first inputs go back and forth
    playing,     // the match runs
    ended,       // a message is shown; then the menu
};

struct Session {
    Phase phase = Phase::ended;
    bool hosting = false;
    std::string where;               // "port N" or "HOST:PORT", for the screens
    uint16_t port = 0;
    Link link;
    Rollback rollback;
    uint32_t seed = 0;
    uint64_t fingerprint = 0;
    double greeting_sent_ms = 0;     // when this side sent its hello (joining) or welcome (hosting)
    double last_heard_ms = 0;        // when the other side was last heard
    double ended_ms = 0;
    bool leaving = false;            // Esc was pressed in the match: it ends once both sides are sure of it
    bool partner_gone = false;       // after a leave, the other side has already said goodbye or closed the link
    double leave_seen_ms = 0;        // when this side first knew of a leave
    double leaving_ms = 0;
    long ticks = 0;
    uint32_t last_check_sent = 0;    // the checked step this side last sent its checksum for
    long last_wait_tick = -STEPS_BETWEEN_WAITS;
    Recorder* recorder = nullptr;
    long recorded = 0;               // sure steps written to the recording
    bool recording_match = false;
    std::vector<std::string> message;    // what the screen says once the session has ended
    std::vector<std::string> addresses;  // this machine's IPv4 addresses, for the waiting screen
};

Session session;  // one online session at a time
MatchEvents heard;

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Ends the session with a message on the screen and on stderr.
void end_with(const std::vector<std::string>& lines) {
    std::string said;
    for (const std::string& l : lines) said += (said.empty() ? "" : ": ") + l;
    std::fprintf(stderr, "rotorduel: %s\n", said.c_str());
    session.message = lines;
    session.phase = Phase::ended;
    session.ended_ms = now_ms();
    stop_match_sounds();
}

// Writes the sure steps below `until` to the recording.
void record_sure_steps(long until) {
    if (!session.recording_match) return;
    const Rollback& r = session.rollback;
    for (; session.recorded < until && session.recorded < r.sure_until; session.recorded++)
        record_step(*session.recorder, inputs_of_step(r, session.recorded), match_after(r, session.recorded));
}

// Closes the recorded match at step `last` (or as far as this side is sure).
void end_recorded_match(long last) {
    if (!session.recording_match) return;
    record_sure_steps(last);
    if (session.recorded > 0)
        record_match_end(*session.recorder, match_after(session.rollback, session.recorded - 1));
    else
        record_match_end(*session.recorder, session.rollback.match);
    session.recording_match = false;
}

// The match begins on this side: both sides set it up alike from the seed.
void start_match(int round_trip) {
    const int delay = input_delay_for(round_trip);
    heard.sounds.clear();
    if (session.recorder) {
        Match before;  // what start_rollback sets up from
        before.random = random_from_seed(session.seed);
        record_match_start(*session.recorder, before, STATE_TWO_PLAYER);
        session.recording_match = true;
        session.recorded = 0;
    }
    start_rollback(session.rollback, session.hosting ? 0 : 1, session.seed, delay, heard);
    play_sounds(heard.sounds);
    session.phase = Phase::playing;
    std::fprintf(stderr, "rotorduel: online match, %s, round trip %d ms, input delay %d\n", session.where.c_str(),
                 round_trip, delay);
}

void send(const Message& m, bool reliable) { send_message(session.link, m, reliable); }

// This side's inputs, every step. A checksum to compare goes along when it
// is new and a few times a second after, not in every packet.
void send_inputs() {
    Message m{};
    m.kind = MessageKind::inputs;
    m.inputs = inputs_to_send(session.rollback);
    if (m.inputs.checked_step == session.last_check_sent && session.ticks % CHECK_REPEAT_TICKS != 0) {
        m.inputs.checked_step = 0;
        m.inputs.checksum = 0;
    } else {
        session.last_check_sent = m.inputs.checked_step;
    }
    send(m, false);
}

// Ends the match on this side after the step it left after: the recording
// closes there, the same step on both sides.
void close_match_at_leave() {
    end_recorded_match(session.rollback.leave_at + 1);
    stop_match_sounds();
}

// This side has left (Esc, or the game quits) and the match is over for it:
// the other side is told, in case the inputs saying so went astray.
void say_goodbye() {
    Message m{};
    m.kind = MessageKind::leave;
    send(m, true);
    close_link(session.link);
    session.phase = Phase::ended;
}

// The handshake's checks on the host: the same protocol, version and logic.
bool hello_agrees(const HelloMessage& h) {
    char ours[VERSION_TEXT_SIZE] = {};
    std::strncpy(ours, GAME_VERSION, VERSION_TEXT_SIZE - 1);
    return h.protocol == PROTOCOL_VERSION && std::memcmp(h.version, ours, VERSION_TEXT_SIZE) == 0 &&
           h.fingerprint == session.fingerprint;
}

// One message from the other side.
void take(const Message& m) {
    Session& s = session;
    s.last_heard_ms = now_ms();
    switch (m.kind) {
    case MessageKind::hello:
        if (!s.hosting || s.phase != Phase::greeting) return;
        if (!hello_agrees(m.hello)) {
            Message refuse{};
            refuse.kind = MessageKind::refuse;
            refuse.refuse.reason = RefuseReason::other_version;
            send(refuse, true);
            close_link(s.link);
            end_with({"Another version of Rotor Duel tried to join", "Both players need the same version."});
            return;
        }
        {
            Message welcome{};
            welcome.kind = MessageKind::welcome;
            welcome.welcome.seed = s.seed;
            send(welcome, true);
            s.greeting_sent_ms = now_ms();
        }
        return;
    case MessageKind::welcome:
        if (s.hosting || s.phase != Phase::greeting) return;
        s.seed = m.welcome.seed;
        start_match(static_cast<int>(now_ms() - s.greeting_sent_ms));
        send_inputs();
        return;
    case MessageKind::refuse:
        if (s.hosting) return;
        close_link(s.link);
        end_with(m.refuse.reason == RefuseReason::busy
                     ? std::vector<std::string>{"The host is already in a match"}
                     : std::vector<std::string>{"The host runs another version of Rotor Duel",
                                                "Both players need the same version."});
        return;
    case MessageKind::inputs:
        if (s.phase == Phase::greeting && s.hosting && s.greeting_sent_ms > 0)
            start_match(static_cast<int>(now_ms() - s.greeting_sent_ms));
        if (s.phase == Phase::playing) take_remote_inputs(s.rollback, m.inputs);
        return;
    case MessageKind::leave:
        // The other side's goodbye: its inputs up to the step it left after
        // came before it, and the match ends there (see play_step).
        if (s.phase != Phase::playing) return;
        s.partner_gone = true;
        if (s.rollback.leave_at < 0) {  // it left without a word in its inputs: end where this side is sure
            end_recorded_match(s.rollback.sure_until);
            close_link(s.link);
            end_with({"The other player left"});
        }
        return;
    }
}

// What the link has for this step: messages, a connection, its loss.
void hear_the_link() {
    Session& s = session;
    for (int n = 0; n < 200 && s.phase != Phase::ended; n++) {
        const LinkEvent e = poll_link(s.link, 0);
        if (e.kind == LinkEvent::Kind::nothing) break;
        if (e.kind == LinkEvent::Kind::connected) {
            s.phase = Phase::greeting;
            s.last_heard_ms = now_ms();
            if (!s.hosting) {
                Message hello{};
                hello.kind = MessageKind::hello;
                hello.hello.protocol = PROTOCOL_VERSION;
                std::strncpy(hello.hello.version, GAME_VERSION, VERSION_TEXT_SIZE - 1);
                hello.hello.fingerprint = s.fingerprint;
                send(hello, true);
                s.greeting_sent_ms = now_ms();
            }
        } else if (e.kind == LinkEvent::Kind::lost) {
            if (s.phase == Phase::connecting) {
                end_with({"No answer from " + s.where, "Is the game waiting there (rotorduel --host),",
                          "and can its port be reached?"});
            } else if (s.hosting && s.phase == Phase::greeting) {
                s.phase = Phase::waiting;  // the one who knocked went away: wait for another
            } else if (s.rollback.leave_at >= 0) {
                // A side has left and the other has gone: the steps up to the
                // leave are run out in play_step with the inputs already here.
                s.partner_gone = true;
                break;
            } else {
                end_recorded_match(s.rollback.sure_until);
                end_with({"The connection to the other player was lost"});
            }
        } else {
            take(e.message);
        }
    }
}

// One match step, or a wait when the other side is too far behind or this
// side runs ahead of it.
void play_step() {
    Session& s = session;
    Rollback& r = s.rollback;
    s.ticks++;
    const bool ahead = lead_in_steps(r, round_trip_ms(s.link)) >= LEAD_TO_WAIT &&
                       s.ticks - s.last_wait_tick >= STEPS_BETWEEN_WAITS;
    if (ahead) {
        s.last_wait_tick = s.ticks;
    } else if (can_run_step(r)) {
        SideInput input = side_input_from(read_match_input());
        if (s.leaving) input |= 1u << SIDE_LEAVE;
        heard.sounds.clear();
        run_rollback_step(r, input, heard);
        play_sounds(heard.sounds);
    } else {
        r.waits++;
    }
    send_inputs();
    record_sure_steps(r.leave_at >= 0 ? std::min(r.sure_until, r.leave_at + 1) : r.sure_until);

    // A side left after step leave_at. The match is over here once this side
    // is sure of that step and the other side has this side's inputs up to it
    // (so it can be sure too), or has gone: then both recordings end at the
    // same step. The leaver then says goodbye; the other side says who left.
    if (r.leave_at >= 0 && s.leave_seen_ms == 0) s.leave_seen_ms = now_ms();
    const bool waited_enough = s.leave_seen_ms > 0 && now_ms() - s.leave_seen_ms > LEAVING_WAIT_MS;
    const bool sure_of_leave = r.leave_at >= 0 && r.sure_until > r.leave_at;
    const bool partner_sure = r.acked > r.leave_at || s.partner_gone;
    const bool never_sure = s.partner_gone && !(r.leave_at >= 0 && r.remote_until > r.leave_at);
    if (r.leave_at >= 0 && ((sure_of_leave && partner_sure) || never_sure || waited_enough)) {
        if (sure_of_leave)
            close_match_at_leave();
        else
            end_recorded_match(r.sure_until);
        if (s.leaving) {
            say_goodbye();
            GameState = STATE_MENU;
        } else {
            close_link(s.link);
            end_with({"The other player left"});
        }
        return;
    }
    if (r.disagree_at > 0) {
        end_recorded_match(r.disagree_at);
        close_link(s.link);
        end_with({"The two games disagree (step " + std::to_string(r.disagree_at) + ")"});
    }
}

// Opens the link: hosting on the session's port, or joining the host; false
// (with the session ended and why) when it cannot.
bool open_link(const std::string& host_name) {
    Session& s = session;
    s.link = Link();
    s.link.timeout_ms = static_cast<int>(QUIET_GIVE_UP_MS);
    std::string error;
    if (s.hosting ? start_hosting(s.link, s.port, error) : start_joining(s.link, host_name, s.port, error)) {
        s.phase = s.hosting ? Phase::waiting : Phase::connecting;
        s.last_heard_ms = now_ms();
        return true;
    }
    end_with({s.hosting ? "Cannot wait for an opponent on port " + std::to_string(s.port) : "Cannot join " + s.where,
              error});
    return false;
}

}  // namespace

void begin_online(bool host, const std::string& host_name, uint16_t port, Recorder* recorder) {
    session = Session();
    session.hosting = host;
    session.port = port;
    session.recorder = recorder;
    session.fingerprint = logic_fingerprint();
    session.seed = std::random_device{}();
    session.where = host ? "port " + std::to_string(port) : host_name + ":" + std::to_string(port);
    // This machine's IPv4 addresses for the waiting screen (the network
    // library joins over IPv4 only), looked up once.
    for (const std::string& address : local_addresses())
        if (address.find(':') == std::string::npos && session.addresses.size() < 4)
            session.addresses.push_back(address);
    heard.sounds.reserve(64);
    GameState = STATE_ONLINE;
    open_link(host_name);
}

void online_step() {
    Session& s = session;
    if (s.phase == Phase::ended) {
        if (key[KEY_ESC] || key[KEY_ENTER] || now_ms() - s.ended_ms > MESSAGE_SHOWN_MS) GameState = STATE_MENU;
        return;
    }
    if (key[KEY_ESC] && s.phase != Phase::playing) {
        close_link(s.link);
        s.phase = Phase::ended;
        GameState = STATE_MENU;
        return;
    }
    if (key[KEY_ESC] && !s.leaving) {
        s.leaving = true;
        s.leaving_ms = now_ms();
    }
    hear_the_link();
    if (s.phase == Phase::playing) play_step();
    const bool quiet = now_ms() - s.last_heard_ms > QUIET_GIVE_UP_MS;
    if (s.hosting && s.phase == Phase::greeting && quiet) {
        // Whoever connected never finished the handshake: wait for someone else.
        close_link(s.link);
        s.greeting_sent_ms = 0;
        open_link("");
        return;
    }
    if ((s.phase == Phase::playing || s.phase == Phase::greeting) && quiet) {
        end_recorded_match(s.rollback.sure_until);
        close_link(s.link);
        end_with({"The other player stopped answering"});
    }
}

namespace {

// A screen of the session: its lines, then how to leave it.
void show(std::vector<std::string> lines) {
    lines.push_back("Esc goes back to the menu.");
    draw_message_screen(lines);
}

}  // namespace

void draw_online() {
    const Session& s = session;
    switch (s.phase) {
    case Phase::waiting: {
        std::vector<std::string> lines = {"Waiting for an opponent on port " + std::to_string(s.port),
                                          "They join with: rotorduel --join ADDRESS" +
                                              (s.port == DEFAULT_PORT ? std::string() : ":" + std::to_string(s.port)),
                                          "This machine's addresses:"};
        lines.insert(lines.end(), s.addresses.begin(), s.addresses.end());
        show(lines);
        break;
    }
    case Phase::connecting:
        show({"Connecting to " + s.where + "..."});
        break;
    case Phase::greeting:
        show({s.hosting ? "An opponent is joining..." : "Connected to " + s.where + "..."});
        break;
    case Phase::playing: {
        const bool quiet = now_ms() - s.last_heard_ms > QUIET_NOTICE_MS;
        draw_match(s.rollback.match, quiet ? "Waiting for the other player..."
                                     : s.recorder ? recording_notice(*s.recorder) : nullptr);
        break;
    }
    case Phase::ended:
        show(s.message);
        break;
    }
}

void end_online() {
    if (session.phase == Phase::playing) {
        end_recorded_match(session.rollback.sure_until);
        say_goodbye();
    } else {
        close_link(session.link);
        session.phase = Phase::ended;
    }
}
