// The inspector: its listing names every object, and its exports carry the
// pictures' sizes and the samples' exact values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "allegro_env.h"
#include "scratch_dir.h"

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command and returns what it printed.
std::string output_of(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    // A shell that can't be started yields an empty string, so the caller's checks on the text
    // fail rather than this helper.
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The bytes go through uint8_t first because plain char may be signed, and a byte of 0x80 or more
// would otherwise spread its sign over the higher bits. Bytes 00 00 03 20 give 800. The caller
// makes sure that at + 3 lies inside the string.
uint32_t be32_at(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
           uint8_t(s[at + 3]);
}
// Lowest byte first, as WAV stores its numbers: 22 56 00 00 gives 0x5622, which is 22050.
uint32_t le32_at(const std::string& s, size_t at) {
    return uint8_t(s[at]) | (uint32_t(uint8_t(s[at + 1])) << 8) | (uint32_t(uint8_t(s[at + 2])) << 16) |
           (uint32_t(uint8_t(s[at + 3])) << 24);
}

class Dattool : public ::testing::Test {
protected:
    // Must stay above dir, since members are initialised in declaration order and dir takes its
    // path from here.
    ScratchDir scratch{"rotorduel-dattool"};
    std::string dir = scratch.path();  // where the tool exports to
    // The variable set in front applies to the child process alone, and the trailing space lets
    // arguments be appended directly.
    std::string tool = "ASAN_OPTIONS=detect_leaks=0 '" + built_file("dattool") + "' ";
    void SetUp() override { init_allegro_headless(); }
};

TEST_F(Dattool, ListsEveryObjectWithTypeNameAndSize) {
    std::string out = output_of(tool + "list '" + built_file("Menu Graphics.dat") + "'");
    int lines = 0;
    for (char c : out) lines += c == '\n';
    // Objects count from 0, so the font at 21 is the last of 22.
    EXPECT_EQ(lines, 22);
    EXPECT_NE(out.find(" 21  FONT  univ14"), std::string::npos) << out;
    EXPECT_NE(out.find("MENU_BACKGROUND           800x600"), std::string::npos) << out;
}

// Every exported PNG has its bitmap's size in its header.
TEST_F(Dattool, ExportedPicturesKeepTheirSizes) {
    ASSERT_EQ(std::system((tool + "export '" + built_file("Graphics.dat") + "' '" + dir + "'").c_str()), 0);
    DATAFILE* d = load_datafile(built_file("Graphics.dat").c_str());
    ASSERT_NE(d, nullptr);
    for (int i = 0; d[i].type != DAT_END; i++) {
        char prefix[16];
        // Object 3 gives "03_", the start of its exported file's name.
        std::snprintf(prefix, sizeof prefix, "%02d_", i);
        std::string png = read_all(dir + "/" + prefix + get_datafile_property(&d[i], DAT_NAME) + ".png");
        // Signature, chunk length, chunk type, width and height fill the first 24 bytes, so the
        // reads at 16 and 20 stay in range. A file that can't be opened reads as empty and stops
        // here.
        ASSERT_GT(png.size(), 24u) << i;
        BITMAP* b = static_cast<BITMAP*>(d[i].dat);
        EXPECT_EQ(png.substr(1, 3), "PNG") << i;
        EXPECT_EQ(be32_at(png, 16), uint32_t(b->w)) << i;
        EXPECT_EQ(be32_at(png, 20), uint32_t(b->h)) << i;
    }
    unload_datafile(d);
}

// Every exported WAV holds exactly the sample's values, signed.
TEST_F(Dattool, ExportedSoundsHoldTheSamples) {
    ASSERT_EQ(std::system((tool + "export '" + built_file("Sfx.dat") + "' '" + dir + "'").c_str()), 0);
    DATAFILE* d = load_datafile(built_file("Sfx.dat").c_str());
    ASSERT_NE(d, nullptr);
    for (int i = 0; d[i].type != DAT_END; i++) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d_", i);
        std::string wav = read_all(dir + "/" + prefix + get_datafile_property(&d[i], DAT_NAME) + ".wav");
        SAMPLE* s = static_cast<SAMPLE*>(d[i].dat);
        // A 44-byte header, then two bytes per sample. This also bounds the indexing below.
        ASSERT_EQ(wav.size(), 44 + 2 * s->len) << i;
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(le32_at(wav, 24), uint32_t(s->freq)) << i;
        const unsigned short* data = static_cast<const unsigned short*>(s->data);
        // Compares one sample in 97: k = 97 reads bytes 238 and 239.
        for (unsigned long k = 0; k < s->len; k += 97) {
            int16_t stored = static_cast<int16_t>(uint8_t(wav[44 + 2 * k]) | (uint8_t(wav[45 + 2 * k]) << 8));
            // Allegro keeps 16-bit samples unsigned around 32768, so a 0 in memory must be stored
            // as -32768.
            ASSERT_EQ(stored, int(data[k]) - 32768) << i << " at " << k;
        }
    }
    unload_datafile(d);
}

} // namespace
