// The online session: the link, the handshake, the rollback match, its
// recording, and the messages the player reads, on screen and on stderr.
//
// The host makes an invite code and screens whoever connects: only a
// sealed hello made with the code's key is answered with a welcome (sealed
// in turn over the hello's nonce, so the joiner knows the host holds the
// code too); anyone else is turned away, counted, and said once on stderr,
// and the host goes on waiting. The joiner looks the host's name up on a
// thread, so the connecting screen stays live and Esc leaves at once.
#include "online/online.h"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dogfight/match_input.h"
#include "menu/menu.h"
#include "platform/sound.h"
#include "state.h"
#include "version.h"
#include "online/invite.h"
#include "online/link.h"
#include "online/lookup.h"
#include "online/meeting.h"
#include "online/rollback.h"

namespace {

constexpr double QUIET_NOTICE_MS = 500;     // the other side silent this long: the player is told
constexpr double QUIET_GIVE_UP_MS = 10000;  // ...and this long: the match is given up
constexpr double MESSAGE_SHOWN_MS = 4000;   // how long an ending message stays before the menu comes back
constexpr int LEAD_TO_WAIT = 2;             // steps ahead of the other side at which this side waits a step
constexpr int STEPS_BETWEEN_WAITS = 10;     // the least steps between two such waits, so the pace stays smooth
constexpr int CHECK_REPEAT_TICKS = 15;      // a checksum already sent goes again every this many steps
constexpr double LEAVING_WAIT_MS = 1500;    // the other side's leave: how long this side waits to be sure of it
constexpr double LEAVE_WITHIN_MS = 350;     // Esc in a match: left by then, agreed on or not
constexpr double ANSWER_WAIT_MS = 3000;     // a greeting unanswered this long (welcome, first inputs): given up
constexpr size_t RESUMES_REMEMBERED = 64;   // resume nonces kept to refuse a replayed one
constexpr double PATH_RETRY_MS = 600;       // joining: the host silent this long in a match, a new connection is tried
constexpr double PATH_LABEL_MS = 4000;      // how long the line saying the path stays, the last second fading

// Who the host turned away while it waited, by why.
enum class TurnedAway { other_version, no_code, not_a_game, silent, kinds };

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
    MatchEvents heard;               // what the last step asked to be heard
    long recorded = 0;               // sure steps written to the recording
    bool recording_match = false;
    std::vector<std::string> message;    // what the screen says once the session has ended
    std::vector<std::string> addresses;  // this machine's IPv4 addresses, for the waiting screen
    std::string invite;              // hosting: the code to give, as shown
    SessionKey key{};                // the code's key
    uint8_t hello_nonce[NONCE_SIZE] = {};  // joining: the nonce of the hello sent
    std::string join_host;           // joining: the host's name, and its lookup until it answers
    std::unique_ptr<HostLookup> lookup;
    std::string host_address;        // joining: the host's address once looked up, for new connections
    SessionKey secret{};             // the match's own secret, from the key and the greetings' nonces
    bool path_broken = false;        // joining: the link was lost in the match: a new one is tried
    double path_tried_ms = 0;        // joining: when the last new connection was tried...
    double new_link_ms = 0;          // ...and when the last one connected
    std::vector<std::vector<uint8_t>> resumes_seen;  // hosting: the nonces of resumes taken, refused again
    long resumed = 0;                // hosting: times the other game came back on a new path
    long paths_tried = 0;            // joining: new connections tried in the match
    double pace = FULL_PACE;  // the steps a second the path allows (pace_for)
    double pace_budget = 0;          // steps the pace allows that have not been run yet
    double step_ms = 0;              // when the last step ran...
    double longest_still_ms = 0;     // ...and the longest time between two, for the figures
    double match_started_ms = 0;
    long turned_away[static_cast<int>(TurnedAway::kinds)] = {};
    long dropped_counted = 0;        // the link's dropped candidates already in turned_away
    long garbled_counted = 0;        // ...and its garbled ones
    long progress_steps = -1;        // the match's steps when last seen to move...
    double progress_ms = 0;          // ...and when
    bool by_code = false;            // meeting through the coordinator (hosting: registered with it too)
    Meeting meeting;                 // ...and how far that has gone
    std::string code_shown;          // joining by code: the code as the screens show it
    double begun_ms = 0;             // when the session was asked for (Enter on the code, or the start)
    bool first_step_said = false;    // joining by code: the time to the first step said on stderr
    std::string path_label;          // how the path goes, shown as the match begins
    bool meeting_failure_said = false;  // hosting: the coordinator's failure said on stderr
    bool keys_up_since_end = false;  // Esc and Enter both up since the session ended
};

// The one online session, kept by this file: the program's loop calls
// online_step and draw_online with no argument while GameState says online.
Session session;

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// One more turned away while the host waits: the first of each kind is said
// on stderr (the screen keeps waiting for the invited player).
void count_turned_away(TurnedAway why, long how_many = 1) {
    static const char* const said[] = {
        "Another version of Rotor Duel tried to join",
        "A game without this session's invite code tried to join",
        "Something that is not Rotor Duel connected",
        "A connection that did not show the invite code within 2 s was dropped",
    };
    long& count = session.turned_away[static_cast<int>(why)];
    if (count == 0 && how_many > 0)
        std::fprintf(stderr, "rotorduel: %s (turned away, still waiting; more are counted)\n",
                     said[static_cast<int>(why)]);
    count += how_many;
}

long all_turned_away() {
    long n = 0;
    for (const long c : session.turned_away) n += c;
    return n;
}

// What the match was like on this side, for the figures: once, when it ends.
void say_match_figures() {
    Session& s = session;
    if (s.match_started_ms == 0) return;
    // The link's own bytes, with the 28 bytes of UDP and IPv4 header each datagram carries.
    const double seconds = std::max((now_ms() - s.match_started_ms) / 1000, 0.001);
    const LinkTraffic& t = s.link.traffic;
    const double out = (t.bytes_sent + 28.0 * t.datagrams_sent) * 8 / 1000 / seconds;
    const double in = (t.bytes_received + 28.0 * t.datagrams_received) * 8 / 1000 / seconds;
    std::fprintf(stderr,
                 "rotorduel: match figures: %ld steps in %.1f s, longest still %.0f ms, pace %.0f steps/s, "
                 "%.1f kbit/s out, %.1f kbit/s in\n",
                 s.rollback.steps, seconds, s.longest_still_ms, s.pace, out, in);
    s.match_started_ms = 0;
}

// Ends the session with a message on the screen and on stderr.
void end_with(const std::vector<std::string>& lines) {
    std::string said;
    for (const std::string& l : lines) said += (said.empty() ? "" : ": ") + l;
    std::fprintf(stderr, "rotorduel: %s\n", said.c_str());
    say_match_figures();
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

// How the link goes: over the met path as it chose, or straight to the
// other game's address.
PathKind path_kind_now() {
    const Meeting& m = session.meeting;
    if (m.path && m.path->state() == IceState::connected) return m.path->kind();
    return PathKind::direct;
}

// The match begins on this side: both sides set it up alike from the seed.
void start_match(int round_trip) {
    const int delay = input_delay_for(round_trip);
    session.heard.sounds.clear();
    if (session.recorder) {
        Match before;  // what start_rollback sets up from
        before.random = random_from_seed(session.seed);
        record_match_start(*session.recorder, before, STATE_TWO_PLAYER);
        session.recording_match = true;
        session.recorded = 0;
    }
    start_rollback(session.rollback, session.hosting ? 0 : 1, session.seed, delay, session.heard);
    play_sounds(session.heard.sounds);
    session.phase = Phase::playing;
    const PathKind kind = path_kind_now();
    session.path_label = std::string(path_kind_text(kind)) + ", round trip " + std::to_string(round_trip) + " ms";
    std::fprintf(stderr, "rotorduel: online match, %s, path %s, round trip %d ms, input delay %d", session.where.c_str(),
                 path_kind_text(kind), round_trip, delay);
    if (session.by_code && session.hosting) close_meeting_code(session.meeting);
    if (session.hosting) std::fprintf(stderr, ", %ld turned away while waiting", all_turned_away());
    std::fprintf(stderr, "\n");
    session.progress_steps = -1;
    session.match_started_ms = session.step_ms = now_ms();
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
// the other side is told, in case the inputs saying so went astray. No
// waiting for an answer: the player is on the way out.
void say_goodbye() {
    Message m{};
    m.kind = MessageKind::leave;
    send(m, true);
    drop_link(session.link);
    session.phase = Phase::ended;
}

// Esc has taken this side out of the session: the menu comes back (and
// stderr says so, for whoever watches the game from outside).
void back_to_menu() {
    say_match_figures();
    std::fprintf(stderr, "rotorduel: left the online session\n");
    session.phase = Phase::ended;
    GameState = STATE_MENU;
}

// The handshake's checks on the host: the same protocol, version and logic.
bool hello_agrees(const HelloMessage& h) {
    char ours[VERSION_TEXT_SIZE] = {};
    std::strncpy(ours, GAME_VERSION, VERSION_TEXT_SIZE - 1);
    return h.protocol == PROTOCOL_VERSION && std::memcmp(h.version, ours, VERSION_TEXT_SIZE) == 0 &&
           h.fingerprint == session.fingerprint;
}

// The host's answer to a sealed hello with the right key and the same game:
// the candidate is the other game, and is welcomed.
void welcome_candidate(int from, const SealedHelloMessage& hello) {
    Session& s = session;
    if (!accept_candidate(s.link, from)) return;
    Message welcome{};
    welcome.kind = MessageKind::sealed_welcome;
    welcome.sealed_welcome.seed = s.seed;
    fresh_random(welcome.sealed_welcome.nonce, NONCE_SIZE);
    seal_welcome(welcome.sealed_welcome, hello.nonce, s.key);
    s.secret = session_secret(s.key, hello.nonce, welcome.sealed_welcome.nonce);
    send(welcome, true);
    s.phase = Phase::greeting;
    s.greeting_sent_ms = s.last_heard_ms = now_ms();
}

// The other game back on a new connection in the middle of the match, with
// the match's secret: it takes the old connection's place, and the match
// carries on from what each side holds of the other's inputs.
void take_resume(int from, const ResumeMessage& resume) {
    Session& s = session;
    const std::vector<uint8_t> nonce(resume.nonce, resume.nonce + NONCE_SIZE);
    const bool seen = std::find(s.resumes_seen.begin(), s.resumes_seen.end(), nonce) != s.resumes_seen.end();
    if (seen || !resume_is_sealed_with(resume, s.secret) || !accept_candidate(s.link, from)) {
        turn_away(s.link, from, nullptr);
        count_turned_away(TurnedAway::no_code);
        return;
    }
    if (s.resumes_seen.size() >= RESUMES_REMEMBERED) s.resumes_seen.erase(s.resumes_seen.begin());
    s.resumes_seen.push_back(nonce);
    s.resumed++;
    std::fprintf(stderr, "rotorduel: the other player is back on a new connection after %.0f ms of silence (%ld so far)\n",
                 now_ms() - s.last_heard_ms, s.resumed);
}

// A message from a connection the host has not accepted. Only a sealed
// hello with the code's key from the same game gets in; an old or other
// game with the code is told it is another version; anyone else is let go
// without a word.
void take_candidate(int from, const Message& m) {
    Session& s = session;
    Message refuse{};
    refuse.kind = MessageKind::refuse;
    refuse.refuse.reason = RefuseReason::other_version;
    if (s.phase == Phase::playing && m.kind == MessageKind::resume) {
        take_resume(from, m.resume);
    } else if (s.phase != Phase::waiting) {
        refuse.refuse.reason = RefuseReason::busy;
        turn_away(s.link, from, &refuse);
    } else if (m.kind == MessageKind::hello) {  // a game from before invite codes
        turn_away(s.link, from, &refuse);
        count_turned_away(TurnedAway::other_version);
    } else if (m.kind != MessageKind::sealed_hello) {
        turn_away(s.link, from, nullptr);
        count_turned_away(TurnedAway::not_a_game);
    } else if (!hello_is_sealed_with(m.sealed_hello, s.key)) {
        turn_away(s.link, from, nullptr);
        count_turned_away(TurnedAway::no_code);
    } else if (!hello_agrees(m.sealed_hello.hello)) {
        turn_away(s.link, from, &refuse);
        count_turned_away(TurnedAway::other_version);
    } else {
        welcome_candidate(from, m.sealed_hello);
    }
}

// The joiner's hello, sealed with the code's key over a fresh nonce.
void send_hello() {
    Session& s = session;
    Message hello{};
    hello.kind = MessageKind::sealed_hello;
    HelloMessage& h = hello.sealed_hello.hello;
    h.protocol = PROTOCOL_VERSION;
    std::strncpy(h.version, GAME_VERSION, VERSION_TEXT_SIZE - 1);
    h.fingerprint = s.fingerprint;
    fresh_random(hello.sealed_hello.nonce, NONCE_SIZE);
    std::memcpy(s.hello_nonce, hello.sealed_hello.nonce, NONCE_SIZE);
    seal_hello(hello.sealed_hello, s.key);
    send(hello, true);
    s.greeting_sent_ms = now_ms();
}

// The joiner back on a new connection in a match: the same game, by the
// match's secret.
void send_resume() {
    Message m{};
    m.kind = MessageKind::resume;
    fresh_random(m.resume.nonce, NONCE_SIZE);
    seal_resume(m.resume, session.secret);
    send(m, true);
}

// Joining, in a match whose path has failed (the link lost, or the host
// silent): a new connection from a new socket, so a new port, now and then
// until the host answers or the silence runs out. The match waits meanwhile.
void try_a_new_path() {
    Session& s = session;
    const double now = now_ms();
    // A new connection just made is given time to be taken (the host takes
    // it once the old one has been quiet a while) before it is given up.
    const bool new_one_pending = s.link.connected && now - s.new_link_ms < 2 * PATH_RETRY_MS;
    const bool failing = s.path_broken || (now - s.last_heard_ms > PATH_RETRY_MS && !new_one_pending);
    if (s.hosting || !failing || now - s.path_tried_ms < PATH_RETRY_MS) return;
    s.path_tried_ms = now;
    drop_link(s.link);
    s.link = Link();
    s.link.timeout_ms = static_cast<int>(QUIET_GIVE_UP_MS);
    std::string error;
    s.path_broken = !start_joining(s.link, s.host_address, s.port, error);
    if (s.paths_tried++ == 0) std::fprintf(stderr, "rotorduel: the host went quiet; trying a new connection\n");
}

// The joiner's words when the host would not let it in.
const std::vector<std::string> NOT_LET_IN = {"The host did not let this game in",
                                             "Check the invite code; both players need the same version."};

// One message from the other side. Only what moves the session on counts
// as hearing from it: refused inputs do not keep a match alive.
void take(const Message& m) {
    Session& s = session;
    switch (m.kind) {
    case MessageKind::sealed_welcome:
        if (s.hosting || s.phase != Phase::greeting) return;
        if (!welcome_is_sealed_with(m.sealed_welcome, s.hello_nonce, s.key)) return;  // not from the host
        s.last_heard_ms = now_ms();
        s.seed = m.sealed_welcome.seed;
        s.secret = session_secret(s.key, s.hello_nonce, m.sealed_welcome.nonce);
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
        if (s.phase == Phase::playing && take_remote_inputs(s.rollback, m.inputs)) s.last_heard_ms = now_ms();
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
    default:  // greetings out of turn
        return;
    }
}

// The link lost the other side (or, joining, never reached it).
void take_loss() {
    Session& s = session;
    if (s.phase == Phase::connecting && s.by_code) {
        end_with({"Cannot join " + s.code_shown, "The host found by the code did not answer"});
    } else if (s.phase == Phase::connecting) {
        end_with({"No answer from " + s.where, "Is the game waiting there (rotorduel --host),",
                  "and can its port be reached?"});
    } else if (s.hosting && s.phase == Phase::greeting) {
        s.phase = Phase::waiting;  // the one who knocked went away: wait for another
        if (s.by_code) offer_a_new_path(s.meeting);
    } else if (s.phase == Phase::greeting) {
        close_link(s.link);
        end_with(NOT_LET_IN);  // the host let this game go without a welcome
    } else if (s.rollback.leave_at >= 0) {
        // A side has left and the other has gone: the steps up to the
        // leave are run out in play_step with the inputs already here.
        s.partner_gone = true;
    } else {
        // The path failed, not (yet) the match: the joiner tries a new
        // connection, the host waits for one; the silence limit still holds.
        s.path_broken = true;
    }
}

// What the link has for this step: messages, a connection, its loss.
void hear_the_link() {
    Session& s = session;
    for (int n = 0; n < 200 && s.phase != Phase::ended; n++) {
        const LinkEvent e = poll_link(s.link, 0);
        if (e.kind == LinkEvent::Kind::nothing) break;
        if (e.kind == LinkEvent::Kind::connected && s.phase == Phase::playing) {
            s.path_broken = false;
            s.new_link_ms = now_ms();
            send_resume();  // a new path to the host, in the match
        } else if (e.kind == LinkEvent::Kind::connected) {
            s.phase = Phase::greeting;
            s.last_heard_ms = now_ms();
            if (!s.hosting) send_hello();
        } else if (e.kind == LinkEvent::Kind::lost) {
            take_loss();
            if (s.partner_gone) break;
        } else if (e.kind == LinkEvent::Kind::candidate) {
            take_candidate(e.from, e.message);
        } else {
            take(e.message);
        }
    }
    if (s.link.candidates_dropped > s.dropped_counted) {
        count_turned_away(TurnedAway::silent, s.link.candidates_dropped - s.dropped_counted);
        s.dropped_counted = s.link.candidates_dropped;
    }
    if (s.link.candidates_garbled > s.garbled_counted) {
        count_turned_away(TurnedAway::not_a_game, s.link.candidates_garbled - s.garbled_counted);
        s.garbled_counted = s.link.candidates_garbled;
    }
}

// Esc in a match: this side's last step is marked, and the match ends when
// both sides are sure of it (play_step); if that has not happened in
// LEAVE_WITHIN_MS (the other side is silent, frozen or far away), this side
// leaves anyway, telling the other side as it goes.
bool left_anyway() {
    Session& s = session;
    if (!s.leaving || now_ms() - s.leaving_ms < LEAVE_WITHIN_MS) return false;
    end_recorded_match(s.rollback.sure_until);
    say_goodbye();
    back_to_menu();
    return true;
}

// A side left after step leave_at. The match is over here once this side
// is sure of that step and the other side has this side's inputs up to it
// (so it can be sure too), or has gone: then both recordings end at the
// same step. The leaver then says goodbye; the other side says who left.
void end_after_leave() {
    Session& s = session;
    Rollback& r = s.rollback;
    if (r.leave_at < 0) return;
    if (s.leave_seen_ms == 0) s.leave_seen_ms = now_ms();
    const bool waited_enough = now_ms() - s.leave_seen_ms > LEAVING_WAIT_MS;
    const bool sure_of_leave = r.sure_until > r.leave_at;
    const bool partner_sure = r.acked > r.leave_at || s.partner_gone;
    const bool never_sure = s.partner_gone && !(r.remote_until > r.leave_at);
    if (!((sure_of_leave && partner_sure) || never_sure || waited_enough)) return;
    if (sure_of_leave)
        close_match_at_leave();
    else
        end_recorded_match(r.sure_until);
    if (s.leaving) {
        say_goodbye();
        back_to_menu();
    } else {
        close_link(s.link);
        end_with({"The other player left"});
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
    if (round_trip_ms(s.link) > 0) s.pace = pace_for(round_trip_ms(s.link), r.delay);
    s.pace_budget = std::min(s.pace_budget + s.pace / FULL_PACE, 2.0);
    if (ahead) {
        s.last_wait_tick = s.ticks;
    } else if (s.pace_budget < 1) {
        // The path's pace: this tick goes without a step, as the other side's does.
    } else if (can_run_step(r)) {
        s.pace_budget -= 1;
        SideInput input = side_input_from(read_match_input());
        if (s.leaving) input |= 1u << SIDE_LEAVE;
        session.heard.sounds.clear();
        run_rollback_step(r, input, session.heard);
        play_sounds(session.heard.sounds);
        if (s.by_code && !s.hosting && !s.first_step_said) {
            s.first_step_said = true;
            std::fprintf(stderr, "rotorduel: first match step %.0f ms after the code was given\n", now_ms() - s.begun_ms);
        }
    } else {
        r.waits++;
    }
    if (r.steps != s.progress_steps) {
        s.progress_steps = r.steps;
        s.progress_ms = now_ms();
        s.longest_still_ms = std::max(s.longest_still_ms, s.progress_ms - s.step_ms);
        s.step_ms = s.progress_ms;
    }
    send_inputs();
    record_sure_steps(r.leave_at >= 0 ? std::min(r.sure_until, r.leave_at + 1) : r.sure_until);
    end_after_leave();
    if (s.phase == Phase::playing && r.disagree_at > 0) {
        end_recorded_match(r.disagree_at);
        close_link(s.link);
        end_with({"The two games disagree (step " + std::to_string(r.disagree_at) + ")"});
    }
}

// Opens the link: hosting on the session's port, or joining the host at
// its looked-up address; false (with the session ended and why) when it
// cannot.
bool open_link(const std::string& address) {
    Session& s = session;
    s.link = Link();
    s.link.timeout_ms = static_cast<int>(QUIET_GIVE_UP_MS);
    s.link.screening = s.hosting;
    std::string error;
    if (s.hosting ? start_hosting(s.link, s.port, error) : start_joining(s.link, address, s.port, error)) {
        s.phase = s.hosting ? Phase::waiting : Phase::connecting;
        s.last_heard_ms = now_ms();
        return true;
    }
    end_with({s.hosting ? "Cannot wait for an opponent on port " + std::to_string(s.port) : "Cannot join " + s.where,
              error});
    return false;
}

// Joining: once the host's name is looked up, the knock goes out.
void knock_when_found() {
    Session& s = session;
    if (!s.lookup || !s.lookup->done()) return;
    const bool found = s.lookup->found();
    s.host_address = s.lookup->address();
    s.lookup.reset();
    if (!found) {
        end_with({"Cannot join " + s.where, "cannot find host " + short_text(s.join_host)});
        return;
    }
    open_link(s.host_address);
}

// The session is given up on: the other side silent too long, or (hosting)
// an accepted joiner that never started the match.
void give_up_when_quiet() {
    Session& s = session;
    const double quiet = now_ms() - s.last_heard_ms;
    if (s.hosting && s.phase == Phase::greeting && quiet > ANSWER_WAIT_MS) {
        // Whoever was welcomed never started the match: wait for someone else.
        close_link(s.link);
        s.greeting_sent_ms = 0;
        open_link("");
        if (s.by_code) offer_a_new_path(s.meeting);
    } else if (!s.hosting && s.phase == Phase::greeting && quiet > ANSWER_WAIT_MS) {
        close_link(s.link);
        end_with(NOT_LET_IN);  // an older host drops a sealed hello unread
    } else if (s.phase == Phase::playing && quiet > QUIET_GIVE_UP_MS) {
        end_recorded_match(s.rollback.sure_until);
        close_link(s.link);
        end_with({"The other player stopped answering"});
    }
}

// Hosting: the joiner starts its match when the welcome reaches it, half a
// round trip after it went; the host starts then too (or at the joiner's
// first inputs, if sooner), so that neither side starts a long way ahead
// of the other and then waits that long for its first inputs.
void start_with_the_joiner() {
    Session& s = session;
    if (!s.hosting || s.phase != Phase::greeting || s.greeting_sent_ms == 0) return;
    const int round_trip = round_trip_ms(s.link);
    if (now_ms() - s.greeting_sent_ms >= round_trip / 2.0) start_match(round_trip);
}

// Esc before the match: whatever is under way is dropped at once.
void leave_before_the_match() {
    Session& s = session;
    if (s.phase == Phase::greeting)
        close_link(s.link);  // the other side is told, waiting at most a moment
    else
        drop_link(s.link);
    s.lookup.reset();  // its thread ends on its own
    if (s.by_code) close_meeting_code(s.meeting);
    back_to_menu();
}

// Joining by code: the coordinator and the path first; once the path
// works, the knock goes out over it, to the path's end on this machine.
void knock_when_met() {
    Session& s = session;
    const MeetingState state = meeting_state(s.meeting);
    if (state == MeetingState::failed) {
        end_with({"Cannot join " + s.code_shown, s.meeting.failure});
    } else if (state == MeetingState::connected) {
        std::fprintf(stderr, "rotorduel: a path to the host was found (%s) %.0f ms after the code was given\n",
                     path_kind_text(s.meeting.path->kind()), now_ms() - s.begun_ms);
        s.host_address = "127.0.0.1";
        s.port = s.meeting.path->bridge_port();
        open_link(s.host_address);
    }
}

// What the path may use: every local address and the router, unless the
// environment names the addresses (the tests keep the path on 127.0.0.1 so,
// and then leave the router alone too).
MeetingOptions meeting_options() {
    MeetingOptions options;
    const char* only = std::getenv("ROTORDUEL_ONLINE_ADDRESSES");
    if (!only || !*only) return options;
    std::string list = only;
    for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at) options.local_addresses.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    options.port_mapping = false;
    return options;
}

// Reads the coordinator's address for a session by code; false (and why,
// in error) when there is none to use.
bool coordinator_for(const std::string& text, CoordinatorAddress& where, std::string& error) {
    if (text.empty()) {
        error = "No coordinator is set: give one with --coordinator HOST";
        return false;
    }
    return parse_coordinator(text, where, error);
}

}  // namespace

namespace {

// Hosting: the code is made, printed and, with a coordinator, registered;
// the link waits on the port for whoever joins directly or over a path.
void begin_hosting(const OnlineStart& start) {
    Session& s = session;
    s.where = "port " + std::to_string(s.port);
    s.invite = make_invite_code();
    std::string code;
    read_invite_code(s.invite, code);
    s.key = invite_key(code);
    // This machine's IPv4 addresses for the waiting screen (the network
    // library joins over IPv4 only), looked up once.
    for (const std::string& address : local_addresses())
        if (address.find(':') == std::string::npos && s.addresses.size() < 4) s.addresses.push_back(address);
    const std::string port = s.port == DEFAULT_PORT ? "" : ":" + std::to_string(s.port);
    CoordinatorAddress where;
    std::string error;
    s.by_code = coordinator_for(start.coordinator, where, error);
    if (s.by_code)
        std::printf("Invite code: %s (they join with: rotorduel --join %s)\n", s.invite.c_str(), s.invite.c_str());
    else
        std::printf("Invite code: %s (they join with: rotorduel --join %s@ADDRESS%s)\n", s.invite.c_str(),
                    s.invite.c_str(), port.c_str());
    std::fflush(stdout);
    if (!open_link("")) return;
    if (s.by_code) start_meeting(s.meeting, true, code, where, link_port(s.link), meeting_options(), now_ms());
}

// Joining by code alone: through the coordinator, which finds the host.
void begin_joining_by_code(const OnlineStart& start, const std::string& code) {
    Session& s = session;
    s.code_shown = shown_invite_code(code);
    s.where = "the host of " + s.code_shown;
    s.key = invite_key(code);
    CoordinatorAddress where;
    std::string error;
    if (!coordinator_for(start.coordinator, where, error)) {
        end_with({"Cannot join " + s.code_shown, error});
        return;
    }
    s.by_code = true;
    s.phase = Phase::connecting;
    std::fprintf(stderr, "rotorduel: looking for %s through the coordinator at %s\n", s.code_shown.c_str(),
                 short_text(start.coordinator).c_str());
    start_meeting(s.meeting, false, code, where, 0, meeting_options(), now_ms());
}

}  // namespace

void begin_online(const OnlineStart& start, Recorder* recorder) {
    session = Session();
    Session& s = session;
    s.hosting = start.host;
    s.port = start.port;
    s.recorder = recorder;
    s.fingerprint = logic_fingerprint();
    s.seed = std::random_device{}();
    s.begun_ms = now_ms();
    session.heard.sounds.reserve(MOST_SOUNDS_IN_A_STEP);
    GameState = STATE_ONLINE;
    if (start.host) {
        begin_hosting(start);
        return;
    }
    std::string code;
    if (start.join.find('@') == std::string::npos && read_invite_code(start.join, code)) {
        begin_joining_by_code(start, code);
        return;
    }
    JoinTarget target;
    std::string error;
    if (!parse_join_target(start.join, target, error)) {
        s.where = short_text(start.join);
        end_with({"Cannot join " + s.where, error});
        return;
    }
    s.port = target.port;
    s.join_host = target.host;
    s.where = short_text(target.host) + ":" + std::to_string(target.port);
    s.key = invite_key(target.code);
    s.phase = Phase::connecting;
    s.lookup = std::make_unique<HostLookup>(target.host);
}

void online_step() {
    Session& s = session;
    if (s.phase == Phase::ended) {
        // Esc or Enter takes the player back, pressed afresh: the key that
        // asked for the session may still be down when it ends at once.
        const bool pressed = key[KEY_ESC] || key[KEY_ENTER];
        if (!pressed) s.keys_up_since_end = true;
        if ((pressed && s.keys_up_since_end) || now_ms() - s.ended_ms > MESSAGE_SHOWN_MS) GameState = STATE_MENU;
        return;
    }
    if (key[KEY_ESC] && s.phase != Phase::playing) {
        leave_before_the_match();
        return;
    }
    if (key[KEY_ESC] && !s.leaving) {
        s.leaving = true;
        s.leaving_ms = now_ms();
    }
    if (s.lookup) {
        knock_when_found();
        return;
    }
    if (s.by_code) step_meeting(s.meeting, now_ms());
    if (s.by_code && s.hosting && !s.meeting_failure_said && meeting_state(s.meeting) == MeetingState::failed) {
        s.meeting_failure_said = true;  // the waiting screen says it too, and how to join directly
        std::fprintf(stderr, "rotorduel: %s; a direct join still works\n", s.meeting.failure.c_str());
    }
    if (s.by_code && !s.hosting && !s.link.host) {
        knock_when_met();
        return;
    }
    hear_the_link();
    start_with_the_joiner();
    if (s.phase == Phase::playing) try_a_new_path();
    if (s.phase == Phase::playing) play_step();
    if (s.phase == Phase::playing && left_anyway()) return;
    give_up_when_quiet();
}

namespace {

// A screen of the session: its lines, then how to leave it.
void show(std::vector<std::string> lines) {
    lines.push_back("Esc goes back to the menu.");
    draw_message_screen(lines);
}

void draw_waiting() {
    const Session& s = session;
    const std::string port = s.port == DEFAULT_PORT ? std::string() : ":" + std::to_string(s.port);
    if (!s.by_code) {
        std::vector<std::string> lines = {"Waiting for an opponent on port " + std::to_string(s.port),
                                          "Invite code: " + s.invite,
                                          "They join with: rotorduel --join " + s.invite + "@ADDRESS" + port,
                                          "This machine's addresses:"};
        lines.insert(lines.end(), s.addresses.begin(), s.addresses.end());
        show(lines);
        return;
    }
    // The code large, then how to use it; how the coordinator is doing; and
    // the direct way in, which works without it on the same network.
    const MeetingState state = meeting_state(s.meeting);
    std::vector<std::string> lines = {"Waiting for an opponent", "Tell your opponent: " + s.invite,
                                      "They type it on the Online screen (O on the menu)"};
    if (state == MeetingState::failed) {
        lines.push_back(s.meeting.failure);
        lines.push_back("On this network they can still join with:");
        lines.push_back("rotorduel --join " + s.invite + "@ADDRESS" + port);
    } else if (state == MeetingState::starting) {
        lines.push_back("Reaching the coordinator...");
    } else if (state != MeetingState::waiting) {
        lines.push_back("An opponent is connecting...");
    }
    lines.push_back("Esc goes back to the menu.");
    draw_message_screen(lines, 1);
}

// Joining: what the session is doing before the match.
std::string joining_line() {
    const Session& s = session;
    if (s.lookup) return "Looking up " + s.where + "...";
    if (!s.by_code || s.link.host) return "Connecting to " + s.where + "...";
    const MeetingState state = meeting_state(s.meeting);
    return state == MeetingState::starting || state == MeetingState::looking ? "Looking for " + s.code_shown + "..."
                                                                             : "Connecting...";
}

// The path's line as the match begins: shown a while, the last second fading.
MatchLabel path_label() {
    const Session& s = session;
    MatchLabel label;
    const double shown = now_ms() - s.match_started_ms;
    if (s.path_label.empty() || s.match_started_ms == 0 || shown > PATH_LABEL_MS) return label;
    label.text = s.path_label.c_str();
    label.alpha = std::clamp(static_cast<int>((PATH_LABEL_MS - shown) * 255 / 1000), 0, 255);
    return label;
}

}  // namespace

void draw_online() {
    const Session& s = session;
    switch (s.phase) {
    case Phase::waiting:
        draw_waiting();
        break;
    case Phase::connecting:
        show({joining_line()});
        break;
    case Phase::greeting:
        show({s.hosting ? "An opponent is joining..." : "Connected to " + s.where + "..."});
        break;
    case Phase::playing: {
        // No step for half a second, or nothing heard: the other side is
        // silent, frozen, or sending what the match cannot use.
        const bool stuck = now_ms() - s.progress_ms > QUIET_NOTICE_MS || now_ms() - s.last_heard_ms > QUIET_NOTICE_MS;
        // A path too slow for the full pace says so, with its round trip.
        const bool slow = s.pace < FULL_PACE;
        const std::string slow_notice =
            slow ? "Round trip " + std::to_string(round_trip_ms(s.link)) + " ms: the match runs slower" : std::string();
        const char* notice = stuck         ? "Waiting for the other player..."
                             : slow        ? slow_notice.c_str()
                             : s.recorder ? recording_notice(*s.recorder)
                                          : nullptr;
        draw_match(s.rollback.match, notice, path_label());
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
        drop_link(session.link);
        session.lookup.reset();
        session.phase = Phase::ended;
    }
}
