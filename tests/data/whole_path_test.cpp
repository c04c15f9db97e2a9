// The datafile fuzzer's inputs replayed through the whole path the game
// takes with a datafile: every input that once crashed the game is now
// refused by the checker, and the good seeds still load, draw and unload.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "allegro_env.h"
#include "scratch_dir.h"
#include "whole_path.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputs_in(const std::string& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(ROTORDUEL_SOURCE_DIR) / "fuzz" / folder))
        if (e.is_regular_file()) files.push_back(e.path());
    return files;
}

WholePathResult replay(const fs::path& input) {
    std::ifstream in(input, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScratchDir scratch("rotorduel-replay");
    return run_whole_path(bytes.data(), bytes.size(), scratch.file(input.filename().string() + ".dat"));
}

class WholePath : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_allegro_headless(); }
};

TEST_F(WholePath, EveryPastCrashIsRefusedBeforeAllegroReadsIt) {
    std::vector<fs::path> crashes = inputs_in("corpus");
    ASSERT_GE(crashes.size(), 10u);
    for (const fs::path& input : crashes) {
        WholePathResult result = replay(input);
        EXPECT_FALSE(result.accepted) << input.filename() << " passes the checker";
        EXPECT_NE(result.fault.find("The datafile"), std::string::npos) << input.filename() << ": " << result.fault;
    }
}

TEST_F(WholePath, GoodSeedsLoadDrawAndUnload) {
    std::vector<fs::path> seeds = inputs_in("seeds");
    ASSERT_GE(seeds.size(), 3u);
    for (const fs::path& input : seeds) EXPECT_TRUE(replay(input).accepted) << input.filename() << ": " << replay(input).fault;
}

} // namespace
