// Recorded matches: what each match of a session started from and every
// step's input record, with the match's checksum now and then, so the match
// can be run again to the bit and checked on the way.
//
// The file: "RDREPLAY", a 16-bit format number, then records, each a tag
// byte and its fields (whole numbers as little-endian varints unless said):
//   'M' kind (1 byte: 1 against the computer, 2 two players), the length and
//       bytes of the match just before it was set up (save_match);
//   'I' a run: how many steps, then the input record those steps had (2 bytes);
//   'C' a step number, then the checksum after that step (8 bytes);
//   'E' the match's last step, then the checksum after it (8 bytes).
// Every 'M' is followed by its runs and checksums and closed by its 'E'.
// Every REPLAY_CHECK_INTERVAL-th step has its 'C', written as the step runs:
// before the run holding that step, which is written when the input changes.
// So a match can only claim as many steps as it has checksums for, and the
// work of checking a file stays in proportion to its size.
//
// The recorder writes what it has at every checksum and brings each match
// to the disk (written and synced) at its end; a file cut anywhere keeps
// every match that ended before the cut, and the cut one up to its last
// whole record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "dogfight/match.h"

constexpr char REPLAY_MAGIC[8] = {'R', 'D', 'R', 'E', 'P', 'L', 'A', 'Y'};  // a recording's first bytes
constexpr int REPLAY_FORMAT = 1;              // the format this game writes and the newest it reads
constexpr long REPLAY_CHECK_INTERVAL = 60;    // a checksum is recorded after every 60th step of a match
constexpr long REPLAY_LONGEST_MATCH = 1L << 24;  // steps a recorded match may have: over 77 hours

// A stretch of steps that all had the same input record.
struct InputRun {
    uint16_t input;  // pack_input's bits
    long steps;      // at least 1
};

// A checksum of the match after one of its steps.
struct StepChecksum {
    long step;          // counted from 1, the first step after the setup; 0 is the setup itself
    uint64_t checksum;  // match_checksum after that step
};

// One recorded match.
struct RecordedMatch {
    int kind;                          // STATE_ONE_PLAYER or STATE_TWO_PLAYER: the match it was set up as
    std::vector<uint8_t> start;        // the match just before its setup, as save_match gives it
    std::vector<InputRun> runs;        // every step's input, in order
    std::vector<StepChecksum> checks;  // in step order; the last is after the match's last step
    long steps;                        // all the runs' steps together
    bool cut = false;                  // the file ended inside this match: it holds the steps up to there
};

// One record of a recording, as RecordingReader meets it.
struct RecordingItem {
    enum Type { MATCH, RUN, CHECK, END, DONE, CUT, FAULT };
    Type type = DONE;
    int kind = 0;               // MATCH: the match's kind
    std::vector<uint8_t> start; // MATCH: its saved start
    InputRun run{};             // RUN
    StepChecksum check{};       // CHECK, END
    std::string message;        // CUT, FAULT: what is wrong and where
};

// Reads a recording a record at a time, from bytes in memory or streamed
// from a file through a small buffer, and checks each record against those
// before it: the file's layout, the checksums' steps (every checked step
// has its one checksum, in order, none for a step the match does not have)
// and the ranges of every field. It never holds more than one record.
class RecordingReader {
public:
    RecordingReader(const uint8_t* data, size_t size);  // bytes in memory, the header not yet read
    RecordingReader() = default;                          // for open()
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // Opens path without blocking (a FIFO with no writer is empty) and
    // reads its header; false with a message naming the file.
    bool open(const std::string& path, std::string& error);
    // Checks the header: the magic and a format this game reads.
    bool read_header(std::string& error);

    // The next record. After DONE, CUT or FAULT it stays there.
    const RecordingItem& next();

    long match() const { return match_; }          // matches begun so far
    long steps() const { return steps_; }          // steps of the runs of the match under way
    uint64_t bytes_read() const { return consumed_; }
    uint64_t size() const { return size_; }        // the file's size; 0 when not known (a pipe)

private:
    bool fill(size_t want);  // at least want bytes in the window, unless the file ends first
    const RecordingItem& read_match_start();
    const RecordingItem& read_in_match();
    const RecordingItem& read_checksum(uint8_t tag, ByteReader& r);
    const RecordingItem& fault(const std::string& why);
    const RecordingItem& cut();
    const RecordingItem& item(RecordingItem::Type type, size_t used);

    int fd_ = -1;
    std::vector<uint8_t> buffer_;      // a file's bytes read and not yet used
    const uint8_t* data_ = nullptr;    // the bytes in hand: the buffer, or the memory given
    size_t at_ = 0, end_ = 0;          // the window of data_ not yet used
    bool ended_ = false;               // no more bytes will come
    uint64_t consumed_ = 0, size_ = 0;
    RecordingItem item_;
    bool in_match_ = false;
    bool in_start_ = false;            // the match's 'M' is not yet whole
    long match_ = 0, record_ = 0;      // the match under way and its records so far, its 'M' the first
    long steps_ = 0;
    long last_check_ = 0;              // the step of the match's last 'C', 0 before the first
    uint64_t last_check_sum_ = 0;
};

// Reads a whole recording from bytes; false with a message saying what is
// wrong (not a recording, a newer format, damaged, cut short, and where).
bool parse_recording(const uint8_t* data, size_t size, std::vector<RecordedMatch>& matches, std::string& error);

// Reads a recording from a file, as parse_recording does, but a file cut
// short inside a match keeps the matches before and that match up to the
// cut (marked cut), and cut_note, when given, says so ("match 2 was cut
// short at step 1800"); a file cut before any match could start is refused.
// Messages name the file.
bool read_recording(const std::string& path, std::vector<RecordedMatch>& matches, std::string& error,
                    std::string* cut_note = nullptr);

// Sets m up as the recorded match starts: the match as it was saved, then its
// setup. False when the saved match is not one this game can load (pictures
// it does not have, numbers out of range).
bool start_recorded_match(const RecordedMatch& recorded, Match& m, MatchEvents& heard);

// What --verify found for one match: how many steps ran and the checksum
// after the last, or the first checked step whose checksum differs.
struct MatchVerdict {
    bool set_up;         // the saved start could be loaded
    bool agrees;
    long steps;          // steps run
    uint64_t checksum;   // after the last step run
    long differs_at;     // when it does not agree: the first checked step that differs (0: the setup)
};

// Runs a recorded match from its start and checks every recorded checksum
// at the step it names.
MatchVerdict verify_match(const RecordedMatch& recorded);

// How --verify reports while it runs.
struct VerifyProgress {
    bool shown = false;       // a progress line on err (the game asks for one when err is a terminal)
    int every_ms = 250;       // how often it is written
};

// --replay FILE --verify: every match of the file, read and run as a
// stream, one line each on out ("match 1: two players, 3600 steps, checksum
// 0123456789abcdef"), or on err the file's fault, the first step that
// differs, or the match that was cut short and the step it was cut at (its
// steps up to there checked). Ctrl+C (or SIGTERM) stops it between steps.
// Returns 0 when the file is whole and every checksum agrees, 128 plus the
// signal's number when stopped, 1 otherwise. Needs the game's pictures loaded.
int verify_recording_file(const std::string& path, FILE* out, FILE* err, const VerifyProgress& progress = {});

// The recording of a session, written as it is played. A write that fails
// (a full disk, an I/O error) stops the recording at once, said on
// `complaints`; the session goes on.
struct Recorder {
    int fd = -1;                     // the file; -1 when not recording, or no longer
    std::string path;
    std::vector<uint8_t> pending;    // records made and not yet written
    bool in_match = false;
    long steps = 0;                  // steps of the match being recorded
    uint16_t run_input = 0;          // the input of the run not yet written
    long run_steps = 0;              // its length so far
    uint64_t setup_checksum = 0;     // the match as set up: the end of a match of no steps
    std::string failure;             // why the recording stopped; empty while all is well
    std::string notice;              // the same, as a short label for the screen
    FILE* complaints = stderr;
};

// Creates the file (or empties it) and writes its header; false with a
// message when it cannot, or when path is not a regular file (a FIFO, a
// device, a folder) or would block on opening.
bool open_recorder(Recorder& recorder, const std::string& path, std::string& error);

// A match begins: before_setup is the match just before new_match, kind the
// screen state it is set up in. The match before it must have been ended.
void record_match_start(Recorder& recorder, const Match& before_setup, int kind);

// One step ran with this input and left the match as after.
void record_step(Recorder& recorder, const MatchInput& input, const Match& after);

// The match ends (left for the menu, or the game quits while it runs): it
// is written and synced to the disk.
void record_match_end(Recorder& recorder, const Match& last);

// The label a match wears once the recording has stopped on a failed
// write ("Recording stopped - the disk is full"); nullptr while all is well.
const char* recording_notice(const Recorder& recorder);

// Closes the file (end any match under way first); false when something
// could not be written (a full disk), with a message.
bool close_recorder(Recorder& recorder, std::string& error);
