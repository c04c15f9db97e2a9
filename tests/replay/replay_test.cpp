// Recorded sessions: the frame records what is played, the recording runs
// again to the same checksums, it stays small, and a damaged or foreign file
// is refused with a message, never a crash.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/program.h"
#include "keys.h"
#include "menu/menu.h"
#include "platform/pads.h"
#include "replay/replay.h"
#include "replay_fixture.h"
#include "scratch_dir.h"
#include "scripted_pads.h"

namespace {

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- A session played through the frame, recorded, and run again ----

class FrameRecording : public ReplayTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ReplayTest::SetUp());
        match = Match();
        match.random = random_from_seed(31);
        GameState = STATE_MENU;
        reset_pending = false;
        reset_menu(match.random);
        front_end.menu_keys_released = true;
        install_scripted_pads(2);
    }
    void TearDown() override {
        std::string error;
        end_recording(error);
        GameState = STATE_MENU;
        ReplayTest::TearDown();
    }

    // Logic steps with exactly these keys held (and the pads as scripted).
    void steps(int n, std::initializer_list<int> keys = {}) {
        hold(keys);
        for (int i = 0; i < n; i++) {
            logic_step();
            if (is_match(GameState)) scenes.insert(match.scene);
        }
    }
    // A tap: held for one step, then let go for one.
    void tap(int k) {
        steps(1, {k});
        steps(1);
    }
    static bool is_match(int state) { return state == STATE_ONE_PLAYER || state == STATE_TWO_PLAYER; }

    // Plays a stretch of a match: a few seconds of flying and shooting from
    // both players, on the keyboard and on the pads.
    void fly() {
        set_pad_stick(0, 0, 0, -127);  // Player 1's pad climbs...
        steps(50, {KEY_LEFT, KEY_W, KEY_D});
        set_pad_stick(0, 0, 0, 0);
        set_pad_button(1, 0, true);  // ...Player 2's pad fires
        steps(60, {KEY_ENTER, KEY_UP, KEY_A, KEY_W});
        set_pad_button(1, 0, false);
        steps(40, {KEY_RIGHT, KEY_LSHIFT, KEY_S});
    }

    // Leaves the match with Esc (checksum noted) and starts the one at menu item `item`.
    void leave_and_start(int item) {
        steps(1, {KEY_ESC});
        ends.push_back(match_checksum(match));
        steps(2);
        front_end.menu_selection = item;
        tap(KEY_ENTER);
        kinds.push_back(item == 2 ? STATE_ONE_PLAYER : STATE_TWO_PLAYER);
    }

    std::set<int> scenes;            // every scene a recorded match was played in
    std::vector<int> kinds;          // each recorded match's kind, in order
    std::vector<uint64_t> ends;      // each recorded match's checksum after its last step
};

TEST_F(FrameRecording, ASessionOfSeveralMatchesRunsAgainToEveryChecksum) {
    ScratchDir dir("rotorduel-record");
    std::string error;
    ASSERT_TRUE(record_session(dir.file("session.rdr"), error)) << error;

    steps(10);  // the menu, not recorded
    front_end.menu_selection = 2;
    tap(KEY_ENTER);
    kinds.push_back(STATE_ONE_PLAYER);
    fly();
    tap(KEY_P);  // paused for a while, then resumed by a pad's Start
    steps(30, {KEY_UP});
    set_pad_button(0, 7, true);
    steps(1);
    set_pad_button(0, 7, false);
    fly();
    leave_and_start(3);
    fly();
    for (int i = 0; i < 40 && scenes.size() < 3; i++) {
        tap(i % 2 ? KEY_F5 : KEY_F6);  // restarts in new scenes, inside the recorded match
        fly();
    }
    set_pad_button(1, 6, true);  // a pad's Back leaves
    steps(1);
    set_pad_button(1, 6, false);
    ends.push_back(match_checksum(match));
    steps(3);
    front_end.menu_selection = 2;
    tap(KEY_ENTER);
    kinds.push_back(STATE_ONE_PLAYER);
    fly();
    ends.push_back(match_checksum(match));  // the game quits during this match
    ASSERT_TRUE(end_recording(error)) << error;
    EXPECT_EQ(scenes.size(), 3u) << "every scene was played";

    std::vector<RecordedMatch> recorded;
    ASSERT_TRUE(read_recording(dir.file("session.rdr"), recorded, error)) << error;
    ASSERT_EQ(recorded.size(), kinds.size());
    for (size_t i = 0; i < recorded.size(); i++) {
        SCOPED_TRACE(testing::Message() << "match " << i + 1);
        EXPECT_EQ(recorded[i].kind, kinds[i]);
        const MatchVerdict verdict = verify_match(recorded[i]);
        EXPECT_TRUE(verdict.set_up);
        EXPECT_TRUE(verdict.agrees) << "first difference at step " << verdict.differs_at;
        EXPECT_EQ(verdict.steps, recorded[i].steps);
        EXPECT_EQ(verdict.checksum, ends[i]);
        EXPECT_GE(recorded[i].checks.size(), static_cast<size_t>(recorded[i].steps / REPLAY_CHECK_INTERVAL));
    }

    // --verify: one line per match, status 0.
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    EXPECT_EQ(verify_recording_file(dir.file("session.rdr"), out, err), 0);
    std::rewind(out);
    char line[200];
    for (size_t i = 0; i < recorded.size(); i++) {
        ASSERT_TRUE(std::fgets(line, sizeof line, out)) << "no line for match " << i + 1;
        char expected[200];
        std::snprintf(expected, sizeof expected, "match %zu: %s, %ld steps, checksum %016" PRIx64 "\n", i + 1,
                      kinds[i] == STATE_ONE_PLAYER ? "against the computer" : "two players", recorded[i].steps,
                      ends[i]);
        EXPECT_STREQ(line, expected);
    }
    EXPECT_FALSE(std::fgets(line, sizeof line, out));
    std::rewind(err);
    EXPECT_FALSE(std::fgets(line, sizeof line, err)) << "said: " << line;
    std::fclose(out);
    std::fclose(err);
}

TEST_F(FrameRecording, ARecordingShownPlaysItsMatchesAndQuits) {
    ScratchDir dir("rotorduel-record");
    std::string error;
    ASSERT_TRUE(record_session(dir.file("short.rdr"), error)) << error;
    front_end.menu_selection = 3;
    tap(KEY_ENTER);
    fly();
    tap(KEY_F6);
    fly();
    const Match last = match;
    steps(1, {KEY_ESC});
    const uint64_t end = match_checksum(match);
    ASSERT_TRUE(end_recording(error)) << error;

    std::vector<RecordedMatch> recorded;
    ASSERT_TRUE(read_recording(dir.file("short.rdr"), recorded, error)) << error;
    ASSERT_EQ(recorded.size(), 1u);
    release_all_keys();
    rest_scripted_pads();
    match = Match();  // whatever the frame held before is replaced by the recording
    show_recording(recorded);
    long shown = 0;
    while (GameState != STATE_QUIT && shown < recorded[0].steps + 10) {
        logic_step();
        shown++;
        if (shown == recorded[0].steps - 1) {
            EXPECT_EQ(match_checksum(match), match_checksum(last)) << "the step before the recorded Esc";
        }
    }
    EXPECT_EQ(match_checksum(match), end);
    EXPECT_EQ(GameState, STATE_QUIT);
    EXPECT_EQ(shown, recorded[0].steps + 1) << "every recorded step, then one more that ends the show";
}

// ---- Size ----

// A recording of one match made with the recorder alone, from a player at random.
std::vector<uint8_t> record_alone(int steps, unsigned changes_in, const ScratchDir& dir) {
    Recorder rec;
    std::string error;
    EXPECT_TRUE(open_recorder(rec, dir.file("alone.rdr"), error)) << error;
    Match m;
    MatchEvents heard;
    record_match_start(rec, m, STATE_TWO_PLAYER);
    new_match(m, STATE_TWO_PLAYER, heard);
    std::mt19937 dice(5);
    MatchInput held{};
    for (int n = 0; n < steps; n++) {
        for (PlayerInput& p : held.players)
            for (bool* control : {&p.up, &p.down, &p.left, &p.right, &p.fire})
                if (changes_in && dice() % changes_in == 0) *control = !*control;
        heard.sounds.clear();
        update_match(m, held, heard);
        record_step(rec, held, m);
    }
    record_match_end(rec, m);
    EXPECT_TRUE(close_recorder(rec, error)) << error;
    return file_bytes(dir.file("alone.rdr"));
}

TEST_F(ReplayTest, TenMinutesOfTwoPlayersRecordSmall) {
    ScratchDir dir("rotorduel-size");
    const int ten_minutes = 10 * 60 * 60;
    // Ten controls, each pressed or let go about once in 75 steps: eight
    // changes a second between the two players.
    const size_t busy = record_alone(ten_minutes, 75, dir).size();
    const size_t idle = record_alone(ten_minutes, 0, dir).size();
    EXPECT_LT(busy, 48u * 1024);
    EXPECT_LT(idle, 16u * 1024);
    EXPECT_LT(idle, busy);
}

// ---- Damaged, foreign and newer files ----

// A small good recording of two matches, as bytes.
std::vector<uint8_t> good_recording(const ScratchDir& dir) {
    Recorder rec;
    std::string error;
    EXPECT_TRUE(open_recorder(rec, dir.file("good.rdr"), error)) << error;
    Match m;
    MatchEvents heard;
    for (int kind : {STATE_ONE_PLAYER, STATE_TWO_PLAYER}) {
        record_match_start(rec, m, kind);
        new_match(m, kind, heard);
        MatchInput input{};
        for (int n = 0; n < 130; n++) {
            input.players[0].up = n % 40 < 20;
            input.players[1].fire = n > 60;
            update_match(m, input, heard);
            record_step(rec, input, m);
        }
        record_match_end(rec, m);
    }
    EXPECT_TRUE(close_recorder(rec, error)) << error;
    return file_bytes(dir.file("good.rdr"));
}

// Where the first match's saved start begins: after the magic (8 bytes), the
// format (2), 'M', the kind and the start's length (2 bytes as a varint).
constexpr size_t FIRST_START = 14;

TEST_F(ReplayTest, AGoodRecordingReadsBack) {
    ScratchDir dir("rotorduel-good");
    const std::vector<uint8_t> bytes = good_recording(dir);
    std::vector<RecordedMatch> matches;
    std::string error;
    ASSERT_TRUE(parse_recording(bytes.data(), bytes.size(), matches, error)) << error;
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].kind, STATE_ONE_PLAYER);
    EXPECT_EQ(matches[1].kind, STATE_TWO_PLAYER);
    for (const RecordedMatch& m : matches) {
        EXPECT_EQ(m.steps, 130);
        ASSERT_EQ(m.checks.size(), 3u);  // after steps 60 and 120, and the end
        EXPECT_EQ(m.checks[0].step, 60);
        EXPECT_EQ(m.checks[2].step, 130);
        EXPECT_TRUE(verify_match(m).agrees);
    }
    // The saved start's length is written in two bytes: the offsets below rely on it.
    EXPECT_EQ(save_match(Match()).size(), static_cast<size_t>(bytes[12] & 0x7f) | static_cast<size_t>(bytes[13]) << 7);
}

// A recording of format 1 as the game wrote it before its reader streamed
// (good_recording's session): it still reads and verifies, and the game
// writes that session to the very same bytes today.
TEST_F(ReplayTest, AFormatOneRecordingOfEarlierGamesStillReadsAndIsWhatTheGameWrites) {
    ScratchDir dir("rotorduel-format1");
    const std::string fixture = std::string(ROTORDUEL_SOURCE_DIR) + "/tests/replay/fixtures/format1-two-matches.rdr";
    const std::vector<uint8_t> then = file_bytes(fixture);
    ASSERT_EQ(then.size(), 8472u);
    EXPECT_EQ(good_recording(dir), then);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    EXPECT_EQ(verify_recording_file(fixture, out, err), 0);
    std::rewind(out);
    char line[200] = "";
    int lines = 0;
    while (std::fgets(line, sizeof line, out)) lines++;
    EXPECT_EQ(lines, 2);
    std::fclose(out);
    std::fclose(err);
}

TEST_F(ReplayTest, DamagedForeignAndNewerFilesAreRefusedWithAReason) {
    ScratchDir dir("rotorduel-damaged");
    const std::vector<uint8_t> good = good_recording(dir);
    const size_t start = FIRST_START;
    const size_t after_start = start + save_match(Match()).size();  // the first run's tag
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    auto changed = [&good](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b.at(at) = value;
        return b;
    };
    auto cut = [&good](size_t length) { return std::vector<uint8_t>(good.begin(), good.begin() + length); };
    auto with_float = [&](size_t field_at, float f) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b.at(start + field_at), &f, 4);
        return b;
    };
    const Case cases[] = {
        {"an empty file", {}, "not a Rotor Duel recording"},
        {"a datafile", {'s', 'l', 'h', '.', 'A', 'L', 'L', '.', 0, 0, 0, 0}, "not a Rotor Duel recording"},
        {"the magic alone", cut(8), "not a Rotor Duel recording"},
        {"a newer format", changed(8, 2), "newer version of Rotor Duel (format 2"},
        {"a far newer format", changed(9, 1), "newer version of Rotor Duel (format 257"},
        {"format 0", changed(8, 0), "damaged"},
        {"cut inside the header of a match", cut(12), "cut short"},
        {"cut inside a saved start", cut(start + 100), "cut short"},
        {"cut before the first match ends", cut(after_start + 3), "cut short"},
        {"a match of no kind", changed(11, 0), "unknown kind"},
        {"a match of the menu's kind", changed(11, STATE_MENU), "unknown kind"},
        {"a record outside a match", changed(10, 'I'), "outside a match"},
        {"an unknown record", changed(after_start, 'Z'), "unknown record"},
        {"a run of no steps", changed(after_start + 1, 0), "no steps"},
        {"keys that do not exist", changed(after_start + 3, 0xff), "unknown keys"},
        {"a saved flag that is neither 0 nor 1", changed(start, 2), "cannot load"},
        {"a saved position that is not a number", with_float(5, std::nanf("")), "cannot load"},
        {"a saved position far out", with_float(5, 3e9f), "cannot load"},
        {"a saved picture the game does not have", changed(start + 5 + 16 + 16 + 4 + 16 + 1, 200), "cannot load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RecordedMatch> matches;
        std::string error;
        EXPECT_FALSE(parse_recording(c.bytes.data(), c.bytes.size(), matches, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << "said: " << error;
        EXPECT_TRUE(matches.empty());
    }
}

// Any cut of a good file is refused, unless it falls just after a match's
// end: then it is the good file's first matches.
TEST_F(ReplayTest, EveryCutOfAGoodFileIsRefusedOrItsFirstMatches) {
    ScratchDir dir("rotorduel-cut");
    const std::vector<uint8_t> good = good_recording(dir);
    std::vector<RecordedMatch> whole;
    std::string error;
    ASSERT_TRUE(parse_recording(good.data(), good.size(), whole, error)) << error;
    int accepted = 0;
    for (size_t length = 0; length < good.size(); length++) {
        std::vector<RecordedMatch> matches;
        if (!parse_recording(good.data(), length, matches, error)) continue;
        accepted++;
        ASSERT_LT(matches.size(), whole.size()) << "cut at " << length;
        for (size_t i = 0; i < matches.size(); i++) EXPECT_EQ(matches[i].steps, whole[i].steps);
    }
    EXPECT_EQ(accepted, 2) << "the header alone, and the first match alone";
}

TEST_F(ReplayTest, VerifyNamesTheFirstStepThatDiffers) {
    ScratchDir dir("rotorduel-differs");
    const std::vector<uint8_t> good = good_recording(dir);
    std::vector<RecordedMatch> matches;
    std::string error;
    ASSERT_TRUE(parse_recording(good.data(), good.size(), matches, error)) << error;

    // Player 2 fires from step 62 instead: the match differs from the check after step 120 on.
    RecordedMatch fired_later = matches[1];
    std::vector<InputRun> runs;
    long step = 0;
    for (const InputRun& run : fired_later.runs) {
        for (long n = 0; n < run.steps; n++) {
            step++;
            MatchInput input = unpack_input(run.input);
            input.players[1].fire = step > 62;
            const uint16_t bits = pack_input(input);
            if (!runs.empty() && runs.back().input == bits)
                runs.back().steps++;
            else
                runs.push_back({bits, 1});
        }
    }
    fired_later.runs = runs;
    MatchVerdict verdict = verify_match(fired_later);
    EXPECT_FALSE(verdict.agrees);
    EXPECT_EQ(verdict.differs_at, 120);

    // A checksum changed in the file (its last 8 bytes are the second
    // match's last checksum): --verify names the match and the step, with status 1.
    std::vector<uint8_t> bytes = good;
    bytes[bytes.size() - 1] ^= 1;
    write_bytes(dir.file("changed.rdr"), bytes);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    EXPECT_EQ(verify_recording_file(dir.file("changed.rdr"), out, err), 1);
    std::rewind(err);
    char line[300] = "";
    ASSERT_TRUE(std::fgets(line, sizeof line, err));
    EXPECT_NE(std::string(line).find("match 2 differs from its recording at step 130"), std::string::npos) << line;
    std::rewind(out);
    ASSERT_TRUE(std::fgets(line, sizeof line, out));
    EXPECT_EQ(std::string(line).rfind("match 1: against the computer, 130 steps", 0), 0u) << line;
    std::fclose(out);
    std::fclose(err);
}

// The recording fuzzer's inputs: the recordings the game made (.rdr) still
// run to every checksum they hold, and anything else is refused with a
// reason or read into matches that run to their end.
TEST_F(ReplayTest, EveryFuzzInputIsReadOrRefusedWithAReason) {
    namespace fs = std::filesystem;
    int recordings = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(ROTORDUEL_SOURCE_DIR) / "fuzz" / "replay-corpus")) {
        SCOPED_TRACE(e.path().filename().string());
        const std::vector<uint8_t> bytes = file_bytes(e.path().string());
        std::vector<RecordedMatch> matches;
        std::string error;
        const bool read = parse_recording(bytes.data(), bytes.size(), matches, error);
        if (e.path().extension() == ".rdr") {
            recordings++;
            ASSERT_TRUE(read) << error;
            ASSERT_FALSE(matches.empty());
        }
        if (!read) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        for (const RecordedMatch& m : matches) {
            const MatchVerdict verdict = verify_match(m);
            EXPECT_TRUE(verdict.set_up);
            if (e.path().extension() == ".rdr") {
                EXPECT_TRUE(verdict.agrees) << "differs at step " << verdict.differs_at;
            }
        }
    }
    EXPECT_GE(recordings, 1);
}

TEST_F(ReplayTest, InputRecordsPackEveryControlApart) {
    for (int bit = 0; bit < INPUT_BITS; bit++) {
        const uint16_t bits = static_cast<uint16_t>(1u << bit);
        EXPECT_EQ(pack_input(unpack_input(bits)), bits);
    }
    MatchInput input{};
    input.players[1].left = true;
    input.leave = true;
    const MatchInput back = unpack_input(pack_input(input));
    EXPECT_TRUE(back.players[1].left && back.leave);
    EXPECT_FALSE(back.players[0].left || back.pause || back.players[1].right);
}

}  // namespace
