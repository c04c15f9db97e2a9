// The byte reader and writer every file and message format is built on.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bytes.h"

namespace {

// One value beside its exact bytes; width counts those bytes, and what also names the generated
// test, so it must stay unique once punctuation and spaces are replaced.
struct IntegerCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int width;
    bool big_endian;
    uint64_t value;
};

class Integers : public ::testing::TestWithParam<IntegerCase> {};

// Reader and writer are each held to the table, not just to each other, so the same byte-order
// mistake in both can't cancel out.
TEST_P(Integers, ReadBackWhatWasWrittenInTheirOrder) {
    const IntegerCase& c = GetParam();
    ByteReader in(c.bytes.data(), c.bytes.size());
    uint64_t got = 0;
    ASSERT_TRUE(c.big_endian ? in.be(got, c.width) : in.le(got, c.width));
    EXPECT_EQ(got, c.value);
    EXPECT_EQ(in.left(), 0u);
    std::vector<uint8_t> out;
    ByteWriter writer(out);
    if (c.big_endian)
        writer.be(c.value, c.width);
    else
        writer.le(c.value, c.width);
    EXPECT_EQ(out, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Integers,
    ::testing::Values(IntegerCase{"one byte", {0xfe}, 1, false, 0xfe},
                      IntegerCase{"two low first", {0x34, 0x12}, 2, false, 0x1234},
                      IntegerCase{"two high first", {0x12, 0x34}, 2, true, 0x1234},
                      IntegerCase{"four low first", {0x78, 0x56, 0x34, 0x12}, 4, false, 0x12345678},
                      IntegerCase{"four high first", {0x12, 0x34, 0x56, 0x78}, 4, true, 0x12345678},
                      IntegerCase{"eight with the top bit", {1, 0, 0, 0, 0, 0, 0, 0x80}, 8, false,
                                  0x8000000000000001ull}),
    [](const ::testing::TestParamInfo<IntegerCase>& info) {
        std::string name = info.param.what;
        // GoogleTest takes only letters, digits and underscores here: "two low first" becomes
        // two_low_first. The cast matters because isalnum is undefined for a negative char.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ByteReader, NeverReadsPastItsEndAndSaysItRanOut) {
    const uint8_t data[3] = {1, 2, 3};
    ByteReader in(data, sizeof data);
    uint32_t four = 0;
    EXPECT_FALSE(in.le32(four));
    EXPECT_TRUE(in.ran_out());
    EXPECT_EQ(in.at(), 0u) << "a failed read takes nothing";
    uint16_t two = 0;
    // Starting still at offset 0, the bytes 1, 2 read low first give 0x0201.
    ASSERT_TRUE(in.le16(two));
    EXPECT_EQ(two, 0x0201);
    const uint8_t* start = nullptr;
    // One byte is left, so a take of two fails and must leave that byte for the next take.
    EXPECT_FALSE(in.take(2, start));
    ASSERT_TRUE(in.take(1, start));
    EXPECT_EQ(*start, 3);
    EXPECT_FALSE(in.skip(1));
    EXPECT_EQ(in.left(), 0u);
}

TEST(ByteReader, ATakeLargerThanAnyBufferIsRefusedNotWrapped) {
    const uint8_t data[4] = {};
    ByteReader in(data, sizeof data);
    ASSERT_TRUE(in.skip(1));
    // Offset 1 plus SIZE_MAX wraps to 0, so a bounds check that adds the two would let this
    // through.
    EXPECT_FALSE(in.skip(SIZE_MAX));
    EXPECT_EQ(in.left(), 3u);
}

TEST(Varints, RoundTripAtEveryLengthAndRefuseWhatIsTooLong) {
    // The values sit on both sides of the seven-bit group edges: 127 fits one byte, 128 needs two;
    // 16383 fits two, 16384 needs three.
    for (uint64_t value : {0ull, 1ull, 127ull, 128ull, 300ull, 16383ull, 16384ull, (1ull << 35) - 1, ~0ull}) {
        std::vector<uint8_t> out;
        ByteWriter(out).varint(value);
        ByteReader in(out.data(), out.size());
        uint64_t got = 0;
        // Ten groups of seven bits make 70; nine hold only 63, too few for ~0.
        ASSERT_TRUE(in.varint(got, 70)) << value;
        EXPECT_EQ(got, value);
        EXPECT_EQ(in.left(), 0u);
    }
    // 2^35 takes six bytes: more than 35 bits allow, and not a shortage.
    std::vector<uint8_t> six;
    ByteWriter(six).varint(1ull << 35);
    ASSERT_EQ(six.size(), 6u);
    ByteReader in(six.data(), six.size());
    uint64_t got = 0;
    EXPECT_FALSE(in.varint(got, 35));
    EXPECT_FALSE(in.ran_out());
    // A varint whose last byte is missing has run out.
    const uint8_t cut[2] = {0x80, 0x80};
    ByteReader short_in(cut, sizeof cut);
    // Both bytes have the continuation bit set, and their 14 bits are well within 35, so only the
    // missing byte can fail this read.
    EXPECT_FALSE(short_in.varint(got, 35));
    EXPECT_TRUE(short_in.ran_out());
}

}  // namespace
