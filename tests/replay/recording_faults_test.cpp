// Recordings under every fault: forged files refused at the record they
// forge, a recording cut at every byte keeping exactly the matches that
// ended before the cut, a disk that fills during the second match, targets
// that are not regular files, and --verify's progress line and Ctrl+C.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "replay/replay.h"
#include "replay_fixture.h"
#include "scratch_dir.h"
#include "small_filesystem.h"

namespace {

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes, size_t length) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
}

// Everything a stream was given, as text.
std::string all_of(FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    return text;
}

struct Verified {
    int status;
    std::string out, err;
};

Verified verify_file(const std::string& path) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    Verified v{verify_recording_file(path, out, err), "", ""};
    v.out = all_of(out);
    v.err = all_of(err);
    std::fclose(out);
    std::fclose(err);
    return v;
}

// A session written by the recorder alone: one match for each number of
// steps, the kinds taking turns, the match carried on from one to the next.
// ends gets the file's size after each match ended.
struct Session {
    std::vector<uint8_t> bytes;
    std::vector<size_t> ends;
};

Session record_session_of(const std::string& path, const std::vector<int>& match_steps) {
    Session s;
    Recorder rec;
    std::string error;
    EXPECT_TRUE(open_recorder(rec, path, error)) << error;
    Match m;
    MatchEvents heard;
    for (size_t i = 0; i < match_steps.size(); i++) {
        const int kind = i % 2 ? STATE_TWO_PLAYER : STATE_ONE_PLAYER;
        record_match_start(rec, m, kind);
        new_match(m, kind, heard);
        MatchInput input{};
        for (int n = 0; n < match_steps[i]; n++) {
            input.players[0].up = n % 40 < 20;
            input.players[1].fire = n > 60;
            heard.sounds.clear();
            update_match(m, input, heard);
            record_step(rec, input, m);
        }
        record_match_end(rec, m);
        s.ends.push_back(file_bytes(path).size());  // each match is on the disk when it ends
    }
    EXPECT_TRUE(close_recorder(rec, error)) << error;
    s.bytes = file_bytes(path);
    return s;
}

// ---- Forged files ----

std::vector<RecordingItem> items_of(const std::vector<uint8_t>& bytes) {
    RecordingReader reader(bytes.data(), bytes.size());
    std::string error;
    EXPECT_TRUE(reader.read_header(error)) << error;
    std::vector<RecordingItem> items;
    for (;;) {
        const RecordingItem& item = reader.next();
        if (item.type == RecordingItem::DONE) return items;
        EXPECT_TRUE(item.type <= RecordingItem::END) << item.message;
        if (item.type > RecordingItem::END) return items;
        items.push_back(item);
    }
}

// The file those records make, laid out as the recorder lays them out.
std::vector<uint8_t> bytes_of(const std::vector<RecordingItem>& items) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.bytes(reinterpret_cast<const uint8_t*>(REPLAY_MAGIC), sizeof REPLAY_MAGIC);
    w.le(REPLAY_FORMAT, 2);
    for (const RecordingItem& item : items) {
        if (item.type == RecordingItem::MATCH) {
            w.u8('M');
            w.u8(static_cast<uint8_t>(item.kind));
            w.varint(item.start.size());
            w.bytes(item.start.data(), item.start.size());
        } else if (item.type == RecordingItem::RUN) {
            w.u8('I');
            w.varint(static_cast<uint64_t>(item.run.steps));
            w.le(item.run.input, 2);
        } else {
            w.u8(item.type == RecordingItem::CHECK ? 'C' : 'E');
            w.varint(static_cast<uint64_t>(item.check.step));
            w.le(item.check.checksum, 8);
        }
    }
    return out;
}

RecordingItem check_item(RecordingItem::Type type, long step, uint64_t checksum) {
    RecordingItem item;
    item.type = type;
    item.check = {step, checksum};
    return item;
}

// Where the n-th record of a type (counted from 0) stands in match `match` (from 1).
size_t find(const std::vector<RecordingItem>& items, int match, RecordingItem::Type type, int nth = 0) {
    int matches = 0;
    for (size_t i = 0; i < items.size(); i++) {
        if (items[i].type == RecordingItem::MATCH) matches++;
        if (matches == match && items[i].type == type && nth-- == 0) return i;
    }
    ADD_FAILURE() << "no such record";
    return 0;
}

using Forgery = std::function<void(std::vector<RecordingItem>&)>;

struct ForgedCase {
    const char* name;  // also its file's name in the fuzzer's corpus
    Forgery forge;
    const char* says;  // part of --verify's message, which names the match
};

const ForgedCase forged_cases[] = {
    {"checksum-for-step-0-first",
     [](std::vector<RecordingItem>& items) {
         // Every checksum wrong, and one for step 0 first: once, that
         // made every later checksum go unchecked.
         for (RecordingItem& item : items) item.check.checksum ^= 1;
         items.insert(items.begin() + 1, check_item(RecordingItem::CHECK, 0, 1234));
     },
     "a checksum for step 0, before the match's first step (match 1, record 2"},
    {"every-checksum-wrong",
     [](std::vector<RecordingItem>& items) {
         for (RecordingItem& item : items) item.check.checksum ^= 1;
     },
     "match 1 differs from its recording at step 60"},
    {"checksum-past-the-end",
     [](std::vector<RecordingItem>& items) {
         items.insert(items.begin() + find(items, 1, RecordingItem::END), check_item(RecordingItem::CHECK, 180, 99));
     },
     "a checksum for step 180, past the match's end at step 130 (match 1"},
    {"checksums-out-of-order",
     [](std::vector<RecordingItem>& items) {
         std::swap(items[find(items, 2, RecordingItem::CHECK, 0)], items[find(items, 2, RecordingItem::CHECK, 1)]);
     },
     "a checksum for step 120 out of order: step 60 has none before it (match 2"},
    {"checksum-duplicated",
     [](std::vector<RecordingItem>& items) {
         const size_t at = find(items, 2, RecordingItem::CHECK);
         items.insert(items.begin() + at, items[at]);
     },
     "a second checksum for step 60 (match 2"},
    {"checksum-on-an-unchecked-step",
     [](std::vector<RecordingItem>& items) { items[find(items, 1, RecordingItem::CHECK)].check.step = 61; },
     "a checksum for step 61, which is not a checked step (match 1"},
    {"checksum-missing",
     [](std::vector<RecordingItem>& items) { items.erase(items.begin() + find(items, 1, RecordingItem::CHECK, 1)); },
     "longer than its checksums: step 120 has none (match 1"},
    {"end-missing-before-the-next-match",
     [](std::vector<RecordingItem>& items) { items.erase(items.begin() + find(items, 1, RecordingItem::END)); },
     "match 1 has no end: another match begins (match 1, record"},
    {"end-missing-in-the-last-match",
     [](std::vector<RecordingItem>& items) { items.pop_back(); },
     "match 2 was cut short at step 130"},
    {"end-at-another-step",
     [](std::vector<RecordingItem>& items) { items[find(items, 2, RecordingItem::END)].check.step = 129; },
     "the match ends at step 129, but its runs hold 130 steps (match 2"},
    {"zero-step-match-made-up-end",
     [](std::vector<RecordingItem>& items) {
         items.push_back(items[0]);
         items.push_back(check_item(RecordingItem::END, 0, 0x0123456789abcdefull));
     },
     "match 3 differs from its recording at step 0"},
    {"match-longer-than-its-file",
     [](std::vector<RecordingItem>& items) {
         // 2^24 steps claimed in a few bytes: some five hours of checking.
         items.push_back(items[0]);
         RecordingItem run;
         run.type = RecordingItem::RUN;
         run.run = {0, REPLAY_LONGEST_MATCH};
         items.push_back(run);
         items.push_back(check_item(RecordingItem::END, REPLAY_LONGEST_MATCH, 5));
     },
     "the match runs to step 16777216, longer than its checksums: step 60 has none (match 3, record 2"},
};

TEST_F(ReplayTest, ForgedRecordingsAreRefusedNamingTheMatchAndRecord) {
    ScratchDir dir("rotorduel-forged");
    const Session good = record_session_of(dir.file("good.rdr"), {130, 130});
    const std::vector<RecordingItem> items = items_of(good.bytes);
    ASSERT_EQ(bytes_of(items), good.bytes) << "the records write back as the recorder wrote them";
    const char* corpus = std::getenv("ROTORDUEL_FORGED_CORPUS");  // set to write the fuzzer's inputs afresh
    for (const ForgedCase& c : forged_cases) {
        SCOPED_TRACE(c.name);
        std::vector<RecordingItem> forged = items;
        c.forge(forged);
        const std::vector<uint8_t> bytes = bytes_of(forged);
        const std::string path = dir.file(std::string(c.name) + ".rdr");
        write_bytes(path, bytes, bytes.size());
        if (corpus) write_bytes(std::string(corpus) + "/forged-" + c.name, bytes, bytes.size());
        const Verified v = verify_file(path);
        EXPECT_EQ(v.status, 1);
        EXPECT_NE(v.err.find(c.says), std::string::npos) << "said: " << v.err;
        EXPECT_EQ(v.err.rfind("rotorduel: " + path + ": ", 0), 0u) << v.err;
    }
}

TEST_F(ReplayTest, AMatchOfNoStepsVerifiesWithTheChecksumOfItsSetup) {
    ScratchDir dir("rotorduel-empty-match");
    const Session s = record_session_of(dir.file("empty.rdr"), {130, 0, 61});
    const Verified v = verify_file(dir.file("empty.rdr"));
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_NE(v.out.find("match 2: two players, 0 steps, checksum "), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("match 3: against the computer, 61 steps"), std::string::npos) << v.out;
}

// ---- Cut anywhere ----

// Every cut of a five-match recording, at every byte, verifies exactly the
// matches that ended before the cut, names the match it cut and where, and
// checks that match's steps up to there; a replay keeps the same matches
// and the cut one.
TEST_F(ReplayTest, AFiveMatchRecordingCutAtEveryByteKeepsTheMatchesBeforeTheCut) {
    ScratchDir dir("rotorduel-every-cut");
    const Session s = record_session_of(dir.file("five.rdr"), {130, 60, 1, 0, 125});
    const Verified whole = verify_file(dir.file("five.rdr"));
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::vector<std::string> lines;
    for (size_t at = 0, next; (next = whole.out.find('\n', at)) != std::string::npos; at = next + 1)
        lines.push_back(whole.out.substr(at, next + 1 - at));
    ASSERT_EQ(lines.size(), 5u);
    // The cuts are made in memory (a memfd, opened by its path) rather than
    // on the disk: some twenty thousand of them.
    const int memory = memfd_create("cut.rdr", MFD_CLOEXEC);
    ASSERT_GE(memory, 0);
    const std::string cut = "/proc/self/fd/" + std::to_string(memory);
    for (size_t length = 0; length <= s.bytes.size(); length++) {
        SCOPED_TRACE(testing::Message() << "cut at byte " << length);
        ASSERT_EQ(ftruncate(memory, 0), 0);
        ASSERT_EQ(pwrite(memory, s.bytes.data(), length, 0), static_cast<ssize_t>(length));
        const Verified v = verify_file(cut);
        if (length < 10) {
            ASSERT_EQ(v.status, 1);
            ASSERT_NE(v.err.find("not a Rotor Duel recording"), std::string::npos) << v.err;
            continue;
        }
        size_t ended = 0;
        while (ended < s.ends.size() && s.ends[ended] <= length) ended++;
        std::string expected;
        for (size_t i = 0; i < ended; i++) expected += lines[i];
        ASSERT_EQ(v.out, expected);
        const bool at_an_end = length == 10 || (ended > 0 && s.ends[ended - 1] == length);
        std::vector<RecordedMatch> matches;
        std::string error, note;
        const bool read = read_recording(cut, matches, error, &note);
        if (at_an_end) {
            ASSERT_EQ(v.status, 0) << v.err;
            ASSERT_EQ(v.err, "");
            ASSERT_TRUE(read && matches.size() == ended && note.empty()) << error << note;
            continue;
        }
        ASSERT_EQ(v.status, 1);
        const std::string named = "match " + std::to_string(ended + 1) + " was cut short ";
        ASSERT_NE(v.err.find(named), std::string::npos) << v.err;
        ASSERT_EQ(v.err.find("differs"), std::string::npos) << v.err;
        // A replay shows the same matches, and the cut one when its start is whole.
        if (read) {
            ASSERT_NE(note.find(named), std::string::npos) << note;
            ASSERT_TRUE(matches.size() == ended || matches.size() == ended + 1);
            if (matches.size() == ended + 1) {
                ASSERT_TRUE(matches.back().cut);
                ASSERT_TRUE(verify_match(matches.back()).agrees);
            }
        } else {
            ASSERT_EQ(ended, 0u);
            ASSERT_NE(error.find(named), std::string::npos) << error;
        }
    }
}

// ---- A disk that fills up ----

// What the recorder did as the disk filled during match 2: the step of that
// match at which its label first showed (0: never).
long record_until_the_disk_fills(const std::string& path, FILE* complaints) {
    Recorder rec;
    rec.complaints = complaints;
    std::string error;
    if (!open_recorder(rec, path, error)) return -1;
    Match m;
    MatchEvents heard;
    long noticed = 0;
    for (int match = 1; match <= 2; match++) {
        record_match_start(rec, m, STATE_TWO_PLAYER);
        new_match(m, STATE_TWO_PLAYER, heard);
        MatchInput input{};
        for (long n = 1; n <= (match == 1 ? 130 : 2000); n++) {
            input.players[1].up = n % 30 < 15;
            heard.sounds.clear();
            update_match(m, input, heard);
            record_step(rec, input, m);
            if (match == 1 && recording_notice(rec)) return -2;  // match 1 must fit
            if (match == 2 && !noticed && recording_notice(rec)) noticed = n;
        }
        record_match_end(rec, m);
    }
    // The match went on; the end says again that the recording is not whole.
    return close_recorder(rec, error) ? -3 : noticed;
}

struct FullDisk {
    const char* name;
    // Records into folder with the disk filling during match 2; the step noticed, or < 0.
    std::function<long(const std::string& folder, FILE* complaints)> record;
    const char* reason;
};

const FullDisk full_disks[] = {
    {"a small filesystem of its own (tmpfs), full",
     [](const std::string& folder, FILE* complaints) {
         // Two pages: the header and match 1 fit, match 2's start does not.
         SmallFilesystem disk(folder, 8192);
         if (!disk.mounted()) return -100L;
         const long noticed = record_until_the_disk_fills(folder + "/session.rdr", complaints);
         const std::vector<uint8_t> kept = file_bytes(folder + "/session.rdr");
         write_bytes(folder + ".rdr", kept, kept.size());
         return noticed;
     },
     "No space left on device"},
    {"a file size limit (RLIMIT_FSIZE)",
     [](const std::string& folder, FILE* complaints) {
         int pipe_ends[2];
         if (pipe(pipe_ends) != 0) return -1L;
         const pid_t child = fork();
         if (child == 0) {
             // Match 1 and match 2's start (some 8.4 KB), and some seconds of match 2.
             const rlim_t limit = 9000;
             const rlimit r{limit, limit};
             setrlimit(RLIMIT_FSIZE, &r);
             const long noticed = record_until_the_disk_fills(folder + ".rdr", complaints);
             std::fflush(complaints);
             _exit(write(pipe_ends[1], &noticed, sizeof noticed) == sizeof noticed ? 0 : 1);
         }
         close(pipe_ends[1]);
         long noticed = -1;
         if (read(pipe_ends[0], &noticed, sizeof noticed) != sizeof noticed) noticed = -1;
         close(pipe_ends[0]);
         int status = 0;
         waitpid(child, &status, 0);
         return noticed;
     },
     "File too large"},
};

TEST_F(ReplayTest, ADiskThatFillsDuringMatchTwoStopsTheRecordingAtOnceAndKeepsMatchOne) {
    for (const FullDisk& disk : full_disks) {
        SCOPED_TRACE(disk.name);
        ScratchDir dir("rotorduel-full");
        const std::string folder = dir.file("disk");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        FILE* complaints = std::tmpfile();
        const long noticed = disk.record(folder, complaints);
        if (noticed == -100) {
            std::printf("skipped here (cannot mount): %s\n", disk.name);
            std::fclose(complaints);
            continue;
        }
        const std::string said = all_of(complaints);
        std::fclose(complaints);
        EXPECT_NE(said.find("the recording stopped: " + std::string(disk.reason)), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "said once: " << said;
        std::printf("%s: noticed at step %ld of match 2: %s", disk.name, noticed, said.c_str());
        const Verified v = verify_file(folder + ".rdr");
        EXPECT_EQ(v.status, 1);
        EXPECT_EQ(v.out.rfind("match 1: two players, 130 steps, checksum ", 0), 0u) << v.out;
        EXPECT_NE(v.err.find("match 2 was cut short"), std::string::npos) << v.err;
        // Said at the first write that failed, within the second of play
        // after the last steps that reached the file.
        long kept = 0;
        const size_t at = v.err.find("cut short at step ");
        if (at != std::string::npos) kept = std::atol(v.err.c_str() + at + 18);
        EXPECT_GT(noticed, kept);
        EXPECT_LE(noticed, kept + 2 * REPLAY_CHECK_INTERVAL) << "the recording kept " << kept << " steps";
    }
}

// ---- Targets that are not regular files ----

TEST_F(ReplayTest, ARecordingGoesOnlyToARegularFile) {
    ScratchDir dir("rotorduel-targets");
    ASSERT_EQ(mkfifo(dir.file("unread").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.file("read").c_str(), 0600), 0);
    const int reader = open(dir.file("read").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    write_bytes(dir.file("old.rdr"), std::vector<uint8_t>(5000, 'x'), 5000);
    struct Target {
        std::string path;
        const char* says;  // "" when it is recorded to
    };
    const Target targets[] = {
        {dir.file("unread"), "not a regular file (a FIFO or device nobody reads)"},
        {dir.file("read"), "not a regular file but a FIFO; recordings are written to regular files"},
        {"/dev/null", "not a regular file but a device; recordings are written to regular files"},
        {dir.path(), "Is a directory"},
        {dir.file("no/such/folder.rdr"), "No such file or directory"},
        {dir.file("old.rdr"), ""},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.path);
        Recorder rec;
        std::string error;
        const bool opened = open_recorder(rec, t.path, error);
        EXPECT_EQ(opened, !*t.says);
        if (!opened) {
            EXPECT_EQ(error, t.path + ": " + t.says);
            EXPECT_EQ(rec.fd, -1);
            continue;
        }
        EXPECT_TRUE(close_recorder(rec, error)) << error;
        EXPECT_EQ(file_bytes(t.path).size(), 10u) << "emptied, with the header alone";
    }
    close(reader);
    struct stat info;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// ---- Progress and Ctrl+C ----

// On a terminal, --verify says how far it got (match, step, percent); Ctrl+C
// stops it between steps, saying where, with the signal's status.
TEST_F(ReplayTest, VerifyShowsItsProgressOnATerminalAndStopsOnCtrlC) {
    ScratchDir dir("rotorduel-progress");
    const Session one = record_session_of(dir.file("one.rdr"), {36000});
    std::vector<uint8_t> many(one.bytes.begin(), one.bytes.begin() + 10);
    for (int i = 0; i < 200; i++) many.insert(many.end(), one.bytes.begin() + 10, one.bytes.end());
    write_bytes(dir.file("long.rdr"), many, many.size());

    int terminal = -1, side = -1;
    ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(terminal);
        FILE* err = fdopen(side, "w");
        FILE* out = std::fopen("/dev/null", "w");
        VerifyProgress progress;
        progress.shown = true;
        progress.every_ms = 0;
        _exit(verify_recording_file(dir.file("long.rdr"), out, err, progress));
    }
    close(side);
    // Waits for the line to say a match, a step and a percentage, then Ctrl+C.
    std::string seen;
    char chunk[512];
    ssize_t n;
    while (seen.find("%") == std::string::npos && (n = read(terminal, chunk, sizeof chunk)) > 0) seen.append(chunk, n);
    EXPECT_NE(seen.find("\rmatch 1, step "), std::string::npos) << seen;
    kill(child, SIGINT);
    while ((n = read(terminal, chunk, sizeof chunk)) > 0) seen.append(chunk, n);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    EXPECT_NE(seen.find("long.rdr: stopped at match "), std::string::npos) << seen.substr(seen.size() > 300 ? seen.size() - 300 : 0);
}

}  // namespace
