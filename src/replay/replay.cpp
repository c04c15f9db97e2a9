// Recorded matches: the file's reader and writer, and running a recorded
// match again to check it.
#include "replay/replay.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <fstream>
#include <iterator>

#include "state.h"

namespace {

const char MAGIC[8] = {'R', 'D', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr size_t LARGEST_START = 1 << 16;  // bytes of a saved match: some 4 KB, this leaves room

// Reads the fields of a recording from bytes, stopping at the first fault.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    std::string fault;  // empty while all is well

    bool failed(const std::string& why) {
        if (fault.empty()) fault = why + " (at byte " + std::to_string(at) + ")";
        return false;
    }
    bool byte(uint8_t& b) {
        if (at >= size) return failed("it is cut short");
        b = data[at++];
        return true;
    }
    bool fixed(uint64_t& value, int bytes) {
        if (size - at < static_cast<size_t>(bytes)) return failed("it is cut short");
        value = 0;
        for (int i = 0; i < bytes; i++) value |= static_cast<uint64_t>(data[at++]) << (8 * i);
        return true;
    }
    // A varint of at most 35 bits, at most `largest`.
    bool count(long& value, long largest) {
        uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            uint8_t b = 0;
            if (!byte(b)) return false;
            if (shift == 35) return failed("a number is too long");
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        if (v > static_cast<uint64_t>(largest)) return failed("a number is out of range");
        value = static_cast<long>(v);
        return true;
    }
};

bool read_match(Reader& r, RecordedMatch& m) {
    uint8_t kind = 0;
    if (!r.byte(kind)) return false;
    if (kind != STATE_ONE_PLAYER && kind != STATE_TWO_PLAYER) return r.failed("a match of an unknown kind");
    m.kind = kind;
    long length = 0;
    if (!r.count(length, LARGEST_START)) return false;
    if (r.size - r.at < static_cast<size_t>(length)) return r.failed("it is cut short");
    m.start.assign(r.data + r.at, r.data + r.at + length);
    Match scratch;
    if (!load_match(m.start, scratch)) return r.failed("a match starts from a state this game cannot load");
    r.at += length;
    m.steps = 0;
    for (;;) {
        uint8_t tag = 0;
        if (!r.byte(tag)) return r.failed("a match has no end");
        if (tag == 'I') {
            long steps = 0;
            uint64_t input = 0;
            if (!r.count(steps, REPLAY_LONGEST_MATCH) || !r.fixed(input, 2)) return false;
            if (steps == 0) return r.failed("a run of no steps");
            if (input >> INPUT_BITS) return r.failed("an input record with unknown keys");
            if (m.steps + steps > REPLAY_LONGEST_MATCH) return r.failed("a match is too long");
            m.runs.push_back({static_cast<uint16_t>(input), steps});
            m.steps += steps;
        } else if (tag == 'C' || tag == 'E') {
            long step = 0;
            uint64_t checksum = 0;
            if (!r.count(step, REPLAY_LONGEST_MATCH) || !r.fixed(checksum, 8)) return false;
            const StepChecksum* last = m.checks.empty() ? nullptr : &m.checks.back();
            if (tag == 'E') {
                if (step != m.steps) return r.failed("a match ends at another step than its inputs");
                // A match that ends on a checked step has that checksum twice.
                if (last && last->step == step) {
                    if (last->checksum != checksum) return r.failed("two checksums for one step");
                } else {
                    if (last && last->step > step) return r.failed("checksums out of order");
                    m.checks.push_back({step, checksum});
                }
                return true;
            }
            if (last && step <= last->step) return r.failed("checksums out of order");
            m.checks.push_back({step, checksum});
        } else {
            return r.failed("an unknown record");
        }
    }
}

// Writes a varint.
void put_count(FILE* f, long value) {
    uint64_t v = static_cast<uint64_t>(value);
    do {
        uint8_t b = v & 0x7f;
        v >>= 7;
        if (v) b |= 0x80;
        std::fputc(b, f);
    } while (v);
}

void put_fixed(FILE* f, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) std::fputc(static_cast<int>(value >> (8 * i) & 0xff), f);
}

// Writes the run of equal inputs gathered so far.
void flush_run(Recorder& rec) {
    if (rec.run_steps == 0) return;
    std::fputc('I', rec.file);
    put_count(rec.file, rec.run_steps);
    put_fixed(rec.file, rec.run_input, 2);
    rec.run_steps = 0;
}

void put_checksum(Recorder& rec, char tag, const Match& m) {
    std::fputc(tag, rec.file);
    put_count(rec.file, rec.steps);
    put_fixed(rec.file, match_checksum(m), 8);
}

const char* kind_name(int kind) { return kind == STATE_ONE_PLAYER ? "against the computer" : "two players"; }

}  // namespace

bool parse_recording(const uint8_t* data, size_t size, std::vector<RecordedMatch>& matches, std::string& error) {
    matches.clear();
    if (size < sizeof MAGIC + 2 || std::memcmp(data, MAGIC, sizeof MAGIC) != 0) {
        error = "not a Rotor Duel recording";
        return false;
    }
    Reader r{data, size, sizeof MAGIC, {}};
    uint64_t format = 0;
    r.fixed(format, 2);
    if (format > REPLAY_FORMAT) {
        error = "recorded by a newer version of Rotor Duel (format " + std::to_string(format) +
                "; this version reads format " + std::to_string(REPLAY_FORMAT) + ")";
        return false;
    }
    if (format == 0) {
        error = "damaged: format 0 was never written";
        return false;
    }
    while (r.at < r.size) {
        uint8_t tag = 0;
        r.byte(tag);
        if (tag != 'M') {
            r.at--;
            r.failed("a record outside a match");
            break;
        }
        RecordedMatch m;
        if (!read_match(r, m)) break;
        matches.push_back(std::move(m));
    }
    if (!r.fault.empty()) {
        error = "damaged or cut short: " + r.fault + ", in match " + std::to_string(matches.size() + 1);
        matches.clear();
        return false;
    }
    return true;
}

bool read_recording(const std::string& path, std::vector<RecordedMatch>& matches, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = path + ": it could not be read";
        return false;
    }
    if (!parse_recording(bytes.data(), bytes.size(), matches, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool start_recorded_match(const RecordedMatch& recorded, Match& m, MatchEvents& heard) {
    if (!load_match(recorded.start, m)) return false;
    new_match(m, recorded.kind, heard);
    return true;
}

MatchVerdict verify_match(const RecordedMatch& recorded) {
    MatchVerdict verdict{false, false, 0, 0, 0};
    Match m;
    MatchEvents heard;
    heard.game_state = recorded.kind;
    if (!start_recorded_match(recorded, m, heard)) return verdict;
    verdict.set_up = verdict.agrees = true;
    size_t next_check = 0;
    for (const InputRun& run : recorded.runs) {
        const MatchInput input = unpack_input(run.input);
        for (long n = 0; n < run.steps; n++) {
            heard.sounds.clear();
            update_match(m, input, heard);
            verdict.steps++;
            if (next_check < recorded.checks.size() && recorded.checks[next_check].step == verdict.steps) {
                if (match_checksum(m) != recorded.checks[next_check].checksum && verdict.agrees) {
                    verdict.agrees = false;
                    verdict.differs_at = verdict.steps;
                }
                next_check++;
            }
        }
    }
    verdict.checksum = match_checksum(m);
    return verdict;
}

int verify_recording_file(const std::string& path, FILE* out, FILE* err) {
    std::vector<RecordedMatch> matches;
    std::string error;
    if (!read_recording(path, matches, error)) {
        std::fprintf(err, "rotorduel: %s\n", error.c_str());
        return 1;
    }
    for (size_t i = 0; i < matches.size(); i++) {
        const RecordedMatch& recorded = matches[i];
        const MatchVerdict verdict = verify_match(recorded);
        if (!verdict.set_up) {
            std::fprintf(err, "rotorduel: %s: match %zu starts from a match this game cannot set up\n", path.c_str(),
                         i + 1);
            return 1;
        }
        if (!verdict.agrees) {
            std::fprintf(err, "rotorduel: %s: match %zu differs from its recording at step %ld\n", path.c_str(), i + 1,
                         verdict.differs_at);
            return 1;
        }
        std::fprintf(out, "match %zu: %s, %ld steps, checksum %016" PRIx64 "\n", i + 1, kind_name(recorded.kind),
                     verdict.steps, verdict.checksum);
    }
    return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}

bool open_recorder(Recorder& rec, const std::string& path, std::string& error) {
    rec = Recorder();
    rec.file = std::fopen(path.c_str(), "wb");
    if (!rec.file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::fwrite(MAGIC, 1, sizeof MAGIC, rec.file);
    put_fixed(rec.file, REPLAY_FORMAT, 2);
    return true;
}

void record_match_start(Recorder& rec, const Match& before_setup, int kind) {
    if (!rec.file) return;
    const std::vector<uint8_t> start = save_match(before_setup);
    std::fputc('M', rec.file);
    std::fputc(kind, rec.file);
    put_count(rec.file, static_cast<long>(start.size()));
    std::fwrite(start.data(), 1, start.size(), rec.file);
    rec.in_match = true;
    rec.steps = 0;
    rec.run_steps = 0;
}

void record_step(Recorder& rec, const MatchInput& input, const Match& after) {
    if (!rec.file || !rec.in_match) return;
    const uint16_t bits = pack_input(input);
    if (rec.run_steps > 0 && bits != rec.run_input) flush_run(rec);
    rec.run_input = bits;
    rec.run_steps++;
    rec.steps++;
    if (rec.steps % REPLAY_CHECK_INTERVAL == 0) put_checksum(rec, 'C', after);
    // A match longer than a recording may hold is kept up to there.
    if (rec.steps == REPLAY_LONGEST_MATCH) record_match_end(rec, after);
}

void record_match_end(Recorder& rec, const Match& last) {
    if (!rec.file || !rec.in_match) return;
    flush_run(rec);
    put_checksum(rec, 'E', last);
    rec.in_match = false;
    std::fflush(rec.file);
}

bool close_recorder(Recorder& rec, std::string& error) {
    if (!rec.file) return true;
    const bool written = !std::ferror(rec.file);
    const bool closed = std::fclose(rec.file) == 0;
    rec.file = nullptr;
    if (!written || !closed) {
        error = "the recording could not be written completely";
        return false;
    }
    return true;
}
