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
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dogfight/match.h"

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
    long step;          // counted from 1, the first step after the setup
    uint64_t checksum;  // match_checksum after that step
};

// One recorded match.
struct RecordedMatch {
    int kind;                          // STATE_ONE_PLAYER or STATE_TWO_PLAYER: the match it was set up as
    std::vector<uint8_t> start;        // the match just before its setup, as save_match gives it
    std::vector<InputRun> runs;        // every step's input, in order
    std::vector<StepChecksum> checks;  // in step order; the last is after the match's last step
    long steps;                        // all the runs' steps together
};

// Reads a recording from bytes; false with a message saying what is wrong
// (not a recording, a newer format, damaged or cut short, and where).
bool parse_recording(const uint8_t* data, size_t size, std::vector<RecordedMatch>& matches, std::string& error);

// Reads a recording from a file, as parse_recording does; the message names the file.
bool read_recording(const std::string& path, std::vector<RecordedMatch>& matches, std::string& error);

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
    long differs_at;     // the first checked step that differs, 0 if none
};

// Runs a recorded match from its start and checks every recorded checksum.
MatchVerdict verify_match(const RecordedMatch& recorded);

// --replay FILE --verify: every match of the file, one line each on out
// ("match 1: two players, 3600 steps, checksum 0123456789abcdef"), or on err
// the file's fault or the first step that differs. Returns 0 when every
// checksum agrees, 1 otherwise. Needs the game's pictures loaded.
int verify_recording_file(const std::string& path, FILE* out, FILE* err);

// The recording of a session, written as it is played.
struct Recorder {
    FILE* file = nullptr;
    bool in_match = false;
    long steps = 0;            // steps of the match being recorded
    uint16_t run_input = 0;    // the input of the run not yet written
    long run_steps = 0;        // its length so far
};

// Creates the file and writes its header; false with a message when it cannot.
bool open_recorder(Recorder& recorder, const std::string& path, std::string& error);

// A match begins: before_setup is the match just before new_match, kind the
// screen state it is set up in. The match before it must have been ended.
void record_match_start(Recorder& recorder, const Match& before_setup, int kind);

// One step ran with this input and left the match as after.
void record_step(Recorder& recorder, const MatchInput& input, const Match& after);

// The match ends (left for the menu, or the game quits while it runs).
void record_match_end(Recorder& recorder, const Match& last);

// Closes the file (end any match under way first); false when something
// could not be written (a full disk), with a message.
bool close_recorder(Recorder& recorder, std::string& error);
