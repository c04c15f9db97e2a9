// Invite codes and join targets: codes are made of the alphabet that reads
// aloud without doubt, read back in any case with or without dashes, and
// give one key each; CODE@HOST[:PORT] is read or refused with a reason that
// names what was wrong, on one short line; a host's name is looked up off
// the game's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "online/invite.h"
#include "online/lookup.h"

namespace {

TEST(Invite, CodesUseTheClearAlphabetAndDiffer) {
    ASSERT_EQ(std::strlen(INVITE_ALPHABET), INVITE_ALPHABET_SIZE);
    for (const char confusing : std::string("0O1IL"))
        EXPECT_EQ(std::strchr(INVITE_ALPHABET, confusing), nullptr) << confusing;
    std::set<std::string> codes;
    std::set<char> used;
    for (int n = 0; n < 2000; n++) {
        const std::string code = make_invite_code();
        ASSERT_EQ(code.size(), INVITE_CODE_LENGTH + 1) << code;
        EXPECT_EQ(code[5], '-') << code;
        for (size_t i = 0; i < code.size(); i++)
            if (i != 5) {
                ASSERT_NE(std::strchr(INVITE_ALPHABET, code[i]), nullptr) << code;
                used.insert(code[i]);
            }
        std::string read;
        ASSERT_TRUE(read_invite_code(code, read)) << code;
        EXPECT_EQ(read, code.substr(0, 5) + code.substr(6));
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 2000u) << "codes repeat";
    EXPECT_EQ(used.size(), INVITE_ALPHABET_SIZE) << "every character of the alphabet turns up";
}

TEST(Invite, CodesReadInAnyCaseWithOrWithoutDashes) {
    struct Case {
        const char* text;
        const char* code;  // nullptr: refused
    } cases[] = {
        {"ABCDE-FGHJK", "ABCDEFGHJK"},  {"abcde-fghjk", "ABCDEFGHJK"},  {"AbCdEfGhJk", "ABCDEFGHJK"},
        {"ab-cd e-fg-hjk", "ABCDEFGHJK"}, {"23456-789XZ", "23456789XZ"},
        {"", nullptr},                   {"ABCDE-FGHJ", nullptr},         {"ABCDE-FGHJKM", nullptr},
        {"0BCDE-FGHJK", nullptr},        {"OBCDE-FGHJK", nullptr},        {"1BCDE-FGHJK", nullptr},
        {"IBCDE-FGHJK", nullptr},        {"lBCDE-FGHJK", nullptr},        {"LBCDE-FGHJK", nullptr},
        {"ABCDE_FGHJK", nullptr},        {"ABCDE-FGHJ\xc3\x89", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string code = "untouched";
        EXPECT_EQ(read_invite_code(c.text, code), c.code != nullptr);
        EXPECT_EQ(code, c.code ? c.code : "untouched");
    }
}

TEST(Invite, EachCodeGivesOneKey) {
    const SessionKey a = invite_key("ABCDEFGHJK");
    EXPECT_EQ(a, invite_key("ABCDEFGHJK"));
    EXPECT_NE(a, invite_key("ABCDEFGHJM"));
    EXPECT_NE(a, invite_key("BACDEFGHJK"));
    EXPECT_NE(a, SessionKey{});
}

TEST(Invite, JoinTargetsAreReadOrRefusedWithAReason) {
    struct Case {
        const char* text;
        const char* host;  // nullptr: refused...
        uint16_t port;
        const char* said;  // ...saying this
    } cases[] = {
        {"abcde-fghjk@localhost", "localhost", DEFAULT_PORT, nullptr},
        {"ABCDEFGHJK@127.0.0.1:5000", "127.0.0.1", 5000, nullptr},
        {"ABCDE-FGHJK@game.example.org:65535", "game.example.org", 65535, nullptr},
        {"localhost", nullptr, 0, "needs the invite code"},
        {"localhost:5000", nullptr, 0, "needs the invite code"},
        {"ABCDE-FGHJK@", nullptr, 0, "needs a host"},
        {"ABCDE-FGHJK@:5000", nullptr, 0, "needs a host"},
        {"ABCDE-FGHJK@host:0", nullptr, 0, "'0' is not a port"},
        {"ABCDE-FGHJK@host:65536", nullptr, 0, "'65536' is not a port"},
        {"ABCDE-FGHJK@host:x", nullptr, 0, "'x' is not a port"},
        {"ABCDE-FGHJK@::1", nullptr, 0, "not IPv6 addresses such as '::1'"},
        {"ABCDE-FGHJK@[::1]:5000", nullptr, 0, "not IPv6 addresses such as '[::1]:5000'"},
        {"ABCDE-FGHJK@fe80::1%eth0", nullptr, 0, "IPv4 addresses and host names"},
        {"0O1IL-ABCDE@host", nullptr, 0, "'0O1IL-ABCDE' is not an invite code"},
        {"@host", nullptr, 0, "'' is not an invite code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JoinTarget t;
        std::string error;
        const bool read = parse_join_target(c.text, t, error);
        ASSERT_EQ(read, c.host != nullptr) << error;
        if (read) {
            EXPECT_EQ(t.host, c.host);
            EXPECT_EQ(t.port, c.port);
            EXPECT_EQ(t.code, "ABCDEFGHJK");
        } else {
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
        }
    }
}

// Whatever the player typed, the reason fits one short line.
TEST(Invite, OverlongTextIsCutToOneShortLine) {
    const std::string name(10000, 'a');
    JoinTarget t;
    std::string error;
    EXPECT_FALSE(parse_join_target("ABCDE-FGHJK@" + name, t, error));
    EXPECT_LE(error.size(), 100u) << error;
    EXPECT_NE(error.find("aaa...'"), std::string::npos) << error;
    EXPECT_FALSE(parse_join_target(name + "@host", t, error));
    EXPECT_LE(error.size(), 100u) << error;

    EXPECT_EQ(short_text("short"), "short");
    EXPECT_EQ(short_text(std::string(40, 'x')), std::string(40, 'x'));
    EXPECT_EQ(short_text(std::string(41, 'x')), std::string(37, 'x') + "...");
    EXPECT_EQ(short_text("a\nb\tc\x7f"), "a?b?c?");
    EXPECT_EQ(short_text("abcdefgh", 6), "abc...");
}

// A resolver that answers only when the test lets it.
std::atomic<bool> resolver_may_answer{false};
std::atomic<int> resolver_answered{0};

std::string held_resolver(const std::string& name) {
    while (!resolver_may_answer) std::this_thread::yield();
    resolver_answered++;
    return name == "known" ? "127.1.2.3" : "";
}

TEST(HostLookup, ASlowNameNeverHoldsTheCallerAndMayBeLetGo) {
    resolver_may_answer = false;
    resolver_answered = 0;
    {
        HostLookup given_up("known", held_resolver);
        for (int n = 0; n < 100; n++) EXPECT_FALSE(given_up.done());
    }  // let go while the resolver still works: its thread ends on its own
    HostLookup known("known", held_resolver), unknown("nobody", held_resolver);
    EXPECT_FALSE(known.done());
    resolver_may_answer = true;
    for (int n = 0; n < 100000 && !(known.done() && unknown.done()); n++) std::this_thread::yield();
    for (int n = 0; n < 100000 && resolver_answered < 3; n++) std::this_thread::yield();
    ASSERT_TRUE(known.done());
    EXPECT_TRUE(known.found());
    EXPECT_EQ(known.address(), "127.1.2.3");
    ASSERT_TRUE(unknown.done());
    EXPECT_FALSE(unknown.found());
    EXPECT_EQ(resolver_answered, 3);
}

TEST(HostLookup, AnAddressIsTakenAtOnceAndANameIsLookedUp) {
    HostLookup dotted("127.0.2.7", held_resolver);
    EXPECT_TRUE(dotted.done());
    EXPECT_EQ(dotted.address(), "127.0.2.7");
    HostLookup local("localhost");
    for (int n = 0; n < 500 && !local.done(); n++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(local.done());
    EXPECT_TRUE(local.found());
    EXPECT_EQ(local.address().rfind("127.", 0), 0u) << local.address();
}

}  // namespace
