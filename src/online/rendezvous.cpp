// Meeting the other game through the coordinator: the name's lookup, the
// requests and their repeats, and the answers, read off one connected UDP
// socket at every step.
//
// A request not answered is sent again 250 ms later, then after 500 ms,
// then once a second. Asking for credentials, registering a code and
// joining one each give up when no answer has come 5 s after the first
// send. Told to wait, they ask again after the wait, until 20 s after they
// began: as long as slow_down says, and at most 2 s for host_busy, whose
// wait is only until the coordinator would drop the other joiner (the host
// mostly takes its offer long before). A registered host needs no answer: its
// keepalives go out every period the coordinator gave, whatever happens to
// it, and bring the code back after a restart.
#include "online/rendezvous.h"

#include <sodium.h>

#include <algorithm>

#include "online/connected_socket.h"
#include "online/offer_inbox.h"

using coordinator::Credentials;
using coordinator::MessageType;
using coordinator::Notice;
using coordinator::Offer;
using coordinator::Tag;
using coordinator::Token;
using coordinator::LARGEST_ANSWER;

namespace {

constexpr double FIRST_REPEAT_MS = 250;
constexpr double LONGEST_REPEAT_MS = 1000;
constexpr double NO_ANSWER_MS = 5000;      // unanswered this long: the coordinator cannot be reached
constexpr double GIVE_UP_MS = 20000;       // told to wait again and again: given up this long after the first ask
constexpr double LOOKUP_MS = 20000;        // the name's lookup, at most
constexpr double DEFAULT_WAIT_MS = 1000;   // a wait the coordinator did not say
constexpr double BUSY_WAIT_MS = 2000;      // a busy host may take its joiner's offer well before the joiner's time is up
constexpr double DEFAULT_KEEPALIVE_MS = 2000;
constexpr int DATAGRAMS_PER_STEP = 64;

// When a request is sent again, and since when it has gone unanswered.
struct Repeat {
    double next_ms = 0;
    double interval_ms = FIRST_REPEAT_MS;
    double unanswered_since_ms = -1;  // -1: not sent since the last answer
    double began_ms = -1;             // the first send
    double last_ms = -1;              // the last send
    bool at_once = true;              // at the next step, whatever the time

    bool due(double now_ms) const { return at_once || now_ms >= next_ms; }
    void sent(double now_ms) {
        if (began_ms < 0) began_ms = now_ms;
        if (unanswered_since_ms < 0) unanswered_since_ms = now_ms;
        last_ms = now_ms;
        next_ms = now_ms + interval_ms;
        interval_ms = std::min(interval_ms * 2, LONGEST_REPEAT_MS);
        at_once = false;
    }
    // Told to wait: the next send after the wait, counted afresh from there.
    void wait(double now_ms, double ms) {
        next_ms = now_ms + ms;
        interval_ms = FIRST_REPEAT_MS;
        unanswered_since_ms = -1;
        at_once = false;
    }
    bool unanswered(double now_ms) const { return unanswered_since_ms >= 0 && now_ms - unanswered_since_ms >= NO_ANSWER_MS; }
};

enum class Role { none, host, join };

bool is_zero(const Tag& tag) { return tag == Tag{}; }

// The offer's bytes, when they read back as the same offer within the
// coordinator's bounds.
bool encode_fitting(const Offer& offer, std::vector<uint8_t>& bytes) {
    bytes = coordinator::encode_offer(offer);
    Offer back;
    return coordinator::decode_offer(bytes.data(), bytes.size(), back) && back.ufrag == offer.ufrag && back.pwd == offer.pwd &&
           back.candidates == offer.candidates;
}

double wait_ms(const coordinator::Message& notice) {
    const double said = notice.retry_after > 0 ? notice.retry_after * 1000.0 : DEFAULT_WAIT_MS;
    return notice.notice == Notice::host_busy ? std::min(said, BUSY_WAIT_MS) : said;
}

}  // namespace

struct Rendezvous::Client {
    CoordinatorAddress address;
    HostLookup lookup;
    double lookup_since_ms = -1;
    ConnectedSocket socket;
    std::string failure;
    bool have_credentials = false;
    Credentials credentials;
    Token token{};
    Role role = Role::none;
    Tag tag{};
    std::vector<uint8_t> offer;  // this side's, encoded
    Repeat ask;                  // the credentials request, then the host or join message
    bool registered = false;
    double keepalive_ms = DEFAULT_KEEPALIVE_MS;
    OfferInbox inbox;
    bool closing = false;  // unhost sent until answered
    Tag closing_tag{};
    Repeat close;

    Client(const CoordinatorAddress& a, Resolver resolve) : address(a), lookup(a.host, resolve) {}

    std::string where() const { return address.host + ":" + std::to_string(address.port); }
    void fail(const std::string& why) {
        if (failure.empty()) failure = why;
    }
    bool joining() const { return role == Role::join && !inbox.heard_any(); }
    // Something is being asked: the credentials, a code's registration or keepalive, a join.
    bool asking() const { return !have_credentials || role == Role::host || joining(); }
    // ...and wants an answer within the bound (a registered host does not).
    bool awaiting() const { return asking() && !(role == Role::host && registered); }
    bool open(double now_ms);
    void read(double now_ms);
    void handle(const coordinator::Message& m, double now_ms);
    void hosted(const coordinator::Message& m);
    void notice(const coordinator::Message& m, double now_ms);
    void refused(const coordinator::Message& m, double now_ms);
    void send_due(double now_ms);
    void send_request(double now_ms);
    void check_bounds(double now_ms);
    bool set_offer(const Offer& offer);
    void leave();
    coordinator::Message request(MessageType type) const;
};

bool Rendezvous::Client::open(double now_ms) {
    if (lookup_since_ms < 0) lookup_since_ms = now_ms;
    if (!lookup.done()) {
        if (now_ms - lookup_since_ms >= LOOKUP_MS) fail("The coordinator's name " + address.host + " cannot be looked up");
        return false;
    }
    if (!lookup.found()) {
        fail("No address was found for the coordinator's name " + address.host);
        return false;
    }
    std::string error;
    if (!socket.open(lookup.address(), address.port, error)) {
        fail("The coordinator at " + where() + " cannot be reached (" + error + ")");
        return false;
    }
    return true;
}

void Rendezvous::Client::read(double now_ms) {
    std::vector<uint8_t> datagram;
    for (int n = 0; n < DATAGRAMS_PER_STEP && failure.empty() && socket.receive(datagram, LARGEST_ANSWER); n++) {
        coordinator::Message m;
        const bool answer = coordinator::decode_message(datagram.data(), datagram.size(), m) && !coordinator::is_request(m.type);
        if (answer) handle(m, now_ms);
    }
}

void Rendezvous::Client::handle(const coordinator::Message& m, double now_ms) {
    switch (m.type) {
    case MessageType::credentials:
        if (have_credentials) break;
        credentials = m.credentials;
        have_credentials = true;
        ask = Repeat();  // the host or join message, when asked for, goes at once
        break;
    case MessageType::hosted: hosted(m); break;
    case MessageType::found:
        if (joining() && m.tag == tag) inbox.hear(0, m.offer);
        break;
    case MessageType::notice: notice(m, now_ms); break;
    default: break;
    }
}

void Rendezvous::Client::hosted(const coordinator::Message& m) {
    if (role != Role::host || m.tag != tag) return;
    keepalive_ms = std::max<double>(m.keepalive, 1) * 1000.0;
    if (!registered) {
        registered = true;
        ask.next_ms = ask.last_ms + keepalive_ms;  // from now on the keepalive's period
        ask.unanswered_since_ms = -1;
    }
    inbox.hear_hosted(m.joiner, m.offer);
}

void Rendezvous::Client::notice(const coordinator::Message& m, double now_ms) {
    if (m.notice == Notice::closed || (closing && m.tag == closing_tag && m.notice == Notice::code_taken)) {
        if (closing && m.tag == closing_tag) closing = false;
        return;
    }
    if (!asking() || (m.tag != tag && !is_zero(m.tag))) return;
    switch (m.notice) {
    case Notice::slow_down:
    case Notice::host_busy:
    case Notice::full: refused(m, now_ms); break;
    default: fail(notice_text(m.notice)); break;
    }
}

// Told to wait: a registered host keeps its code and sends its next
// keepalive after the wait; anyone else asks again after it, within the bound.
void Rendezvous::Client::refused(const coordinator::Message& m, double now_ms) {
    const double wait = wait_ms(m);
    if (role == Role::host && registered) {
        ask.next_ms = std::max(ask.next_ms, now_ms + wait);
        return;
    }
    if (m.notice == Notice::full || (ask.began_ms >= 0 && now_ms + wait - ask.began_ms > GIVE_UP_MS)) {
        fail(notice_text(m.notice));
        return;
    }
    ask.wait(now_ms, wait);
}

coordinator::Message Rendezvous::Client::request(MessageType type) const {
    coordinator::Message m;
    m.type = type;
    m.tag = tag;
    m.token = token;
    return m;
}

void Rendezvous::Client::send_request(double now_ms) {
    coordinator::Message m = request(MessageType::credentials_request);
    if (have_credentials && role == Role::host) {
        m.type = MessageType::host;
        m.joiner = inbox.seen();
        m.offer = offer;
    } else if (have_credentials) {
        m.type = MessageType::join;
        m.offer = offer;
    }
    socket.send(coordinator::encode_message(m));
    if (registered) {
        ask.next_ms = now_ms + keepalive_ms;
        ask.at_once = false;
    } else {
        ask.sent(now_ms);
    }
}

void Rendezvous::Client::send_due(double now_ms) {
    if (closing && close.unanswered(now_ms)) closing = false;  // the code expires on its own in the end
    if (closing && close.due(now_ms)) {
        coordinator::Message m = request(MessageType::unhost);
        m.tag = closing_tag;
        socket.send(coordinator::encode_message(m));
        close.sent(now_ms);
    }
    if (asking() && ask.due(now_ms)) send_request(now_ms);
}

void Rendezvous::Client::check_bounds(double now_ms) {
    if (awaiting() && ask.unanswered(now_ms)) fail("The coordinator at " + where() + " cannot be reached");
}

bool Rendezvous::Client::set_offer(const Offer& offer) {
    std::vector<uint8_t> bytes;
    if (!encode_fitting(offer, bytes)) {
        fail("This game's network addresses do not fit in a message to the coordinator");
        return false;
    }
    this->offer = bytes;
    return true;
}

// Whatever this side was doing ends; a code it held is closed.
void Rendezvous::Client::leave() {
    if (role == Role::host) {
        closing = true;
        closing_tag = tag;
        close = Repeat();
    }
    role = Role::none;
    registered = false;
    inbox = OfferInbox();
    if (have_credentials) ask = Repeat();
}

Rendezvous::Rendezvous(const CoordinatorAddress& address, Resolver resolve)
    : client_(std::make_unique<Client>(address, resolve)) {
    if (sodium_init() < 0) client_->fail("The game's random number generator cannot be started");
    randombytes_buf(client_->token.data(), client_->token.size());
}

Rendezvous::~Rendezvous() {
    // A host that goes closes its code, so no one waits for it; one try.
    Client& c = *client_;
    if (c.role == Role::host && c.have_credentials && c.socket.is_open())
        c.socket.send(coordinator::encode_message(c.request(MessageType::unhost)));
}

void Rendezvous::step(double now_ms) {
    Client& c = *client_;
    if (!c.failure.empty() || (!c.socket.is_open() && !c.open(now_ms))) return;
    c.read(now_ms);
    if (c.failure.empty()) c.check_bounds(now_ms);
    if (c.failure.empty()) c.send_due(now_ms);
}

RendezvousState Rendezvous::state() const {
    const Client& c = *client_;
    if (!c.failure.empty()) return RendezvousState::failed;
    if (!c.have_credentials) return RendezvousState::starting;
    if (c.inbox.waiting() || (c.role == Role::join && c.inbox.heard_any())) return RendezvousState::met;
    if (c.joining()) return RendezvousState::joining;
    if (c.role == Role::host && c.registered) return RendezvousState::hosting;
    return RendezvousState::credentials;
}

std::string Rendezvous::failure() const { return client_->failure; }

const Credentials& Rendezvous::credentials() const { return client_->credentials; }

void Rendezvous::host(const Tag& tag, const Offer& offer) {
    Client& c = *client_;
    if (!c.failure.empty() || !c.set_offer(offer)) return;
    if (c.role == Role::host && c.tag == tag) {
        c.ask.at_once = true;  // the new offer goes now
        return;
    }
    c.leave();
    if (c.closing && c.closing_tag == tag) c.closing = false;  // hosting it again, not closing it
    c.role = Role::host;
    c.tag = tag;
}

void Rendezvous::join(const Tag& tag, const Offer& offer) {
    Client& c = *client_;
    if (!c.failure.empty() || !c.set_offer(offer)) return;
    c.leave();
    c.role = Role::join;
    c.tag = tag;
}

bool Rendezvous::take_offer(Offer& offer) {
    Client& c = *client_;
    if (!c.inbox.take(offer)) return false;
    if (c.role == Role::host) c.ask.at_once = true;  // tells the coordinator at once, so the next joiner need not wait
    return true;
}

void Rendezvous::unhost() {
    if (client_->role == Role::host) client_->leave();
}
