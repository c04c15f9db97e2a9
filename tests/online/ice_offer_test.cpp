// Choosing what goes into an ICE offer: the candidates of best priority,
// as many as the coordinator's offer carries, and only lines it can carry;
// and which user fragments and passwords are ICE's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coordinator/protocol.h"
#include "online/ice_offer.h"

namespace {

using coordinator::Offer;

const std::string UFRAG = "Xq7v";
const std::string PWD = "mB0c4e9dFgh/Jk1mN+pQrs";

// A candidate line of `length` characters, told apart by `n`.
std::string line(int n, size_t length = 60) {
    std::string s = "a=candidate:" + std::to_string(n) + " 1 UDP " + std::to_string(1000 + n) + " 127.0.0.1 4000 typ host ";
    s.resize(length, 'x');
    return s;
}

TEST(ChooseOffer, KeepsTheBestPriorityCandidatesUpToTheMost) {
    std::vector<CandidateLine> candidates;
    const int count = static_cast<int>(coordinator::MOST_CANDIDATES) + 5;
    for (int i = 0; i < count; i++) {
        const int n = (i * 7) % count;  // every priority once, out of order
        candidates.push_back({static_cast<uint32_t>(n), line(n)});
    }
    const Offer o = choose_offer(UFRAG, PWD, candidates);
    EXPECT_EQ(o.ufrag, UFRAG);
    EXPECT_EQ(o.pwd, PWD);
    ASSERT_EQ(o.candidates.size(), coordinator::MOST_CANDIDATES);
    for (size_t i = 0; i < o.candidates.size(); i++) EXPECT_EQ(o.candidates[i], line(count - 1 - static_cast<int>(i)));
}

TEST(ChooseOffer, EqualPrioritiesKeepTheirOrder) {
    const Offer o = choose_offer(UFRAG, PWD, {{5, line(1)}, {9, line(2)}, {5, line(3)}, {5, line(4)}});
    EXPECT_EQ(o.candidates, (std::vector<std::string>{line(2), line(1), line(3), line(4)}));
}

TEST(ChooseOffer, LeavesOutLinesTheCoordinatorCannotCarry) {
    std::string unprintable = line(3);
    unprintable[20] = '\n';
    const Offer o = choose_offer(UFRAG, PWD,
                                 {{9, line(1, coordinator::LARGEST_CANDIDATE + 1)},
                                  {8, line(2, coordinator::LARGEST_CANDIDATE)},
                                  {7, unprintable},
                                  {6, ""},
                                  {5, line(4)}});
    EXPECT_EQ(o.candidates, (std::vector<std::string>{line(2, coordinator::LARGEST_CANDIDATE), line(4)}));
}

// Long lines fill the offer's bytes before its count: the best that fit go,
// and a shorter one of lower priority still fits after.
TEST(ChooseOffer, StaysWithinTheOffersBytes) {
    std::vector<CandidateLine> candidates;
    for (int n = 0; n < 8; n++) candidates.push_back({static_cast<uint32_t>(100 - n), line(n, coordinator::LARGEST_CANDIDATE)});
    candidates.push_back({1, line(50, 30)});
    const Offer o = choose_offer(UFRAG, PWD, candidates);
    const std::vector<uint8_t> bytes = coordinator::encode_offer(o);
    EXPECT_LE(bytes.size(), coordinator::LARGEST_OFFER);
    Offer read;
    EXPECT_TRUE(coordinator::decode_offer(bytes.data(), bytes.size(), read));
    // 2 + 4 + 22 + 1 bytes, then 201 a line: four long ones, and the short one.
    ASSERT_EQ(o.candidates.size(), 5u);
    for (int n = 0; n < 4; n++) EXPECT_EQ(o.candidates[n], line(n, coordinator::LARGEST_CANDIDATE));
    EXPECT_EQ(o.candidates[4], line(50, 30));
}

struct CredentialsCase {
    const char* name;
    std::string ufrag, pwd;
    bool ice;
};
void PrintTo(const CredentialsCase& c, std::ostream* os) { *os << c.name; }

class IceCredentials : public ::testing::TestWithParam<CredentialsCase> {};

TEST_P(IceCredentials, AreTold) {
    Offer o;
    o.ufrag = GetParam().ufrag;
    o.pwd = GetParam().pwd;
    EXPECT_EQ(ice_credentials(o), GetParam().ice);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IceCredentials,
    ::testing::Values(CredentialsCase{"libnices", UFRAG, PWD, true},
                      CredentialsCase{"longest", std::string(64, 'u'), std::string(64, '+'), true},
                      CredentialsCase{"ufrag_of_3", "abc", PWD, false},
                      CredentialsCase{"ufrag_of_65", std::string(65, 'u'), PWD, false},
                      CredentialsCase{"pwd_of_21", UFRAG, PWD.substr(1), false},
                      CredentialsCase{"pwd_of_65", UFRAG, std::string(65, 'p'), false},
                      CredentialsCase{"ufrag_with_a_dash", "ab-cd", PWD, false},
                      CredentialsCase{"pwd_with_a_space", UFRAG, PWD.substr(1) + " ", false},
                      CredentialsCase{"empty", "", "", false}),
    [](const ::testing::TestParamInfo<CredentialsCase>& info) { return std::string(info.param.name); });

}  // namespace
