// The invite code's alphabet and tag, and the TURN REST-API credentials: HMAC-SHA1
// against the published test vectors (RFC 2202), the user name's expiry and
// the password that goes with it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "coordinator/code.h"
#include "coordinator/turn.h"
#include "coordinator_fixtures.h"

namespace {

using namespace coordinator_test;

TEST(CoordinatorCode, TheAlphabetHasNoLookAlikes) {
    const std::string alphabet = CODE_ALPHABET;
    EXPECT_EQ(alphabet.size(), CODE_ALPHABET_SIZE);
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), CODE_ALPHABET_SIZE);
    for (char c : std::string("01OIL")) EXPECT_EQ(alphabet.find(c), std::string::npos) << c;
}

TEST(CoordinatorCode, TagsNameOneCodeEach) {
    const Tag a = code_tag("KQ7M2XHD9A");
    EXPECT_EQ(code_tag("KQ7M2XHD9A"), a);
    EXPECT_NE(code_tag("KQ7M2XHD9B"), a);
    EXPECT_NE(code_tag("BQ7M2XHD9A"), a);
    // The tag is not the code's own bytes.
    EXPECT_NE(std::string(a.begin(), a.begin() + 10), "KQ7M2XHD9A");
}

TEST(CoordinatorTurn, HmacSha1MatchesThePublishedVectors) {
    EXPECT_EQ(turn_password("Jefe", "what do ya want for nothing?"), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    EXPECT_EQ(turn_password(std::string(20, '\x0b'), "Hi There"), "thcxhlUFcmTii8C2+zeMjvFGvgA=");
    // A key longer than SHA-1's block is hashed first.
    EXPECT_EQ(turn_password(std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
              "qkrl4VJy0A6VcFY3zoo7Ve1AIRI=");
}

TEST(CoordinatorTurn, TheUserNameIsTheExpiryAndAName) {
    const Credentials c = turn_credentials("north wind", 1799999000, 1000, "rd");
    EXPECT_EQ(c.username, "1800000000:rd");
    EXPECT_EQ(c.password, turn_password("north wind", "1800000000:rd"));
    EXPECT_EQ(c.lifetime, 1000u);
    EXPECT_NE(turn_credentials("south wind", 1799999000, 1000, "rd").password, c.password);
    EXPECT_NE(turn_credentials("north wind", 1799999001, 1000, "rd").password, c.password);
}

}  // namespace
