// Recorded matches: whole recordings read into matches, and running a
// recorded match again to check it, one match or a whole file as a stream.
#include "replay/replay.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <deque>

#include "state.h"

namespace {

// Reads records into matches until the file ends, is cut or is found damaged;
// returns that last item. A cut match is kept with what it has up to the cut.
const RecordingItem& collect(RecordingReader& reader, std::vector<RecordedMatch>& matches) {
    for (;;) {
        const RecordingItem& item = reader.next();
        RecordedMatch* m = matches.empty() ? nullptr : &matches.back();
        switch (item.type) {
        case RecordingItem::MATCH:
            matches.push_back(RecordedMatch{item.kind, item.start, {}, {}, 0});
            break;
        case RecordingItem::RUN:
            m->runs.push_back(item.run);
            m->steps += item.run.steps;
            break;
        case RecordingItem::END:
            // A match that ends on a checked step has that checksum twice: kept once.
            if (!m->checks.empty() && m->checks.back().step == item.check.step) break;
            m->checks.push_back(item.check);
            break;
        case RecordingItem::CHECK:
            m->checks.push_back(item.check);
            break;
        case RecordingItem::CUT:
            // (A match cut inside its own start was never added.)
            if (m && reader.match() == static_cast<long>(matches.size())) {
                m->cut = true;
                while (!m->checks.empty() && m->checks.back().step > m->steps) m->checks.pop_back();
            }
            return item;
        default:
            return item;
        }
    }
}

const char* kind_name(int kind) { return kind == STATE_ONE_PLAYER ? "against the computer" : "two players"; }

// Runs one recorded match step by step, checking each recorded checksum as
// the match reaches the step it names.
class MatchChecker {
public:
    bool start(int kind, const std::vector<uint8_t>& start) {
        pending_.clear();
        verdict_ = MatchVerdict{false, false, 0, 0, 0};
        heard_ = MatchEvents();
        heard_.game_state = kind;
        if (!load_match(start, match_)) return false;
        new_match(match_, kind, heard_);
        verdict_.set_up = verdict_.agrees = true;
        return true;
    }
    // A recorded checksum: compared at once when the match stands at its
    // step, or when it gets there. One for a step already passed cannot be
    // confirmed: it counts as differing.
    void expect(const StepChecksum& check) {
        if (check.step == verdict_.steps)
            compare(check);
        else if (check.step > verdict_.steps)
            pending_.push_back(check);
        else
            differs(check.step);
    }
    void run(uint16_t input_bits, long steps) {
        const MatchInput input = unpack_input(input_bits);
        for (long n = 0; n < steps; n++) {
            heard_.sounds.clear();
            update_match(match_, input, heard_);
            verdict_.steps++;
            if (!pending_.empty() && pending_.front().step == verdict_.steps) {
                compare(pending_.front());
                pending_.pop_front();
            }
        }
    }
    // The verdict; checksums left for steps the match never reached differ
    // when the match is whole.
    MatchVerdict finish(bool whole) {
        if (whole && !pending_.empty()) differs(pending_.front().step);
        verdict_.checksum = match_checksum(match_);
        return verdict_;
    }
    bool agrees() const { return verdict_.agrees; }
    long steps() const { return verdict_.steps; }

private:
    void compare(const StepChecksum& check) {
        if (match_checksum(match_) != check.checksum) differs(check.step);
    }
    void differs(long step) {
        if (!verdict_.agrees) return;
        verdict_.agrees = false;
        verdict_.differs_at = step;
    }

    Match match_;
    MatchEvents heard_;
    std::deque<StepChecksum> pending_;  // checksums read ahead of the steps they name
    MatchVerdict verdict_{};
};

}  // namespace

bool parse_recording(const uint8_t* data, size_t size, std::vector<RecordedMatch>& matches, std::string& error) {
    matches.clear();
    RecordingReader reader(data, size);
    if (!reader.read_header(error)) return false;
    const RecordingItem& last = collect(reader, matches);
    if (last.type == RecordingItem::DONE) return true;
    error = last.message;
    matches.clear();
    return false;
}

bool read_recording(const std::string& path, std::vector<RecordedMatch>& matches, std::string& error,
                    std::string* cut_note) {
    matches.clear();
    RecordingReader reader;
    if (!reader.open(path, error)) return false;
    const RecordingItem& last = collect(reader, matches);
    if (last.type == RecordingItem::DONE) return true;
    if (last.type == RecordingItem::CUT && !matches.empty()) {
        if (cut_note) *cut_note = path + ": " + last.message;
        return true;
    }
    error = path + ": " + last.message;
    matches.clear();
    return false;
}

bool start_recorded_match(const RecordedMatch& recorded, Match& m, MatchEvents& heard) {
    if (!load_match(recorded.start, m)) return false;
    new_match(m, recorded.kind, heard);
    return true;
}

MatchVerdict verify_match(const RecordedMatch& recorded) {
    MatchChecker checker;
    if (!checker.start(recorded.kind, recorded.start)) return MatchVerdict{false, false, 0, 0, 0};
    for (const StepChecksum& check : recorded.checks) checker.expect(check);
    for (const InputRun& run : recorded.runs) checker.run(run.input, run.steps);
    return checker.finish(!recorded.cut);
}

namespace {

// The signal that stopped --verify, 0 before one comes. Global because a
// signal handler can reach nothing else.
volatile sig_atomic_t verify_stop_signal = 0;

void note_stop_signal(int sig) {
    if (!verify_stop_signal) verify_stop_signal = sig;
}

// Ctrl+C and SIGTERM note themselves while a file is verified, so that the
// check stops between steps and says where; the handlers before come back after.
class StopSignals {
public:
    StopSignals() {
        verify_stop_signal = 0;
        struct sigaction action = {};
        action.sa_handler = note_stop_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &old_int_);
        sigaction(SIGTERM, &action, &old_term_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGTERM, &old_term_, nullptr);
    }
    int signal() const { return verify_stop_signal; }

private:
    struct sigaction old_int_ = {}, old_term_ = {};
};

constexpr long STEPS_BETWEEN_LOOKS = 4096;  // steps run between looks at the clock and the signals

// The file verified as a stream: each match run as its records come, its
// line written when it ends, the first fault said and the check ended there.
class FileVerifier {
public:
    FileVerifier(const std::string& path, FILE* out, FILE* err, const VerifyProgress& progress)
        : path_(path), out_(out), err_(err), progress_(progress) {}

    int run() {
        std::string error;
        if (!reader_.open(path_, error)) return said("%s", error.c_str());
        last_shown_ = std::chrono::steady_clock::now();
        for (;;) {
            const RecordingItem& item = reader_.next();
            const int status = take(item);
            if (status >= 0) return status;
        }
    }

private:
    // One record; the status to end with, or -1 to go on.
    int take(const RecordingItem& item) {
        switch (item.type) {
        case RecordingItem::MATCH:
            kind_ = item.kind;
            started_ = reader_.match();
            if (!checker_.start(item.kind, item.start))
                return said("%s: match %ld starts from a match this game cannot set up", path_.c_str(), reader_.match());
            return -1;
        case RecordingItem::CHECK:
            checker_.expect(item.check);
            return checker_.agrees() ? -1 : differs(checker_.finish(false));
        case RecordingItem::RUN:
            return run_steps(item.run);
        case RecordingItem::END:
            return match_ended(item.check);
        case RecordingItem::DONE:
            clear_progress();
            return std::fflush(out_) == 0 && !std::ferror(out_) ? 0 : 1;
        case RecordingItem::CUT:
            return cut(item.message);
        case RecordingItem::FAULT:
            break;
        }
        return said("%s: %s", path_.c_str(), item.message.c_str());
    }

    int run_steps(const InputRun& run) {
        for (long done = 0; done < run.steps;) {
            const long n = std::min(STEPS_BETWEEN_LOOKS, run.steps - done);
            checker_.run(run.input, n);
            done += n;
            if (!checker_.agrees()) return differs(checker_.finish(false));
            if (stop_.signal()) return stopped();
            show_progress();
        }
        return -1;
    }

    int match_ended(const StepChecksum& end) {
        checker_.expect(end);
        const MatchVerdict verdict = checker_.finish(true);
        if (!verdict.agrees) return differs(verdict);
        clear_progress();
        std::fprintf(out_, "match %ld: %s, %ld steps, checksum %016" PRIx64 "\n", reader_.match(), kind_name(kind_),
                     verdict.steps, verdict.checksum);
        return -1;
    }

    int cut(const std::string& message) {
        // (Cut inside its start, the match was never set up.)
        if (started_ != reader_.match()) return said("%s: %s", path_.c_str(), message.c_str());
        const MatchVerdict verdict = checker_.finish(false);
        if (!verdict.agrees) return differs(verdict);
        return said("%s: %s; its %ld steps up to there agree with their checksums", path_.c_str(), message.c_str(),
                    verdict.steps);
    }

    int differs(const MatchVerdict& verdict) {
        return said("%s: match %ld differs from its recording at step %ld", path_.c_str(), reader_.match(),
                    verdict.differs_at);
    }

    int stopped() {
        said("%s: stopped at match %ld, step %ld", path_.c_str(), reader_.match(), reader_.steps());
        return 128 + stop_.signal();
    }

    // A message on err, after the matches' lines so far; status 1.
    template <typename... Args>
    int said(const char* format, Args... args) {
        clear_progress();
        std::fflush(out_);
        std::fprintf(err_, "rotorduel: ");
        std::fprintf(err_, format, args...);
        std::fprintf(err_, "\n");
        return 1;
    }

    // "match 3, step 120000, 42%" in place on the terminal, now and then.
    void show_progress() {
        if (!progress_.shown) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_shown_ < std::chrono::milliseconds(progress_.every_ms)) return;
        last_shown_ = now;
        std::fprintf(err_, "\rmatch %ld, step %ld", reader_.match(), checker_.steps());
        if (reader_.size()) std::fprintf(err_, ", %d%%", static_cast<int>(reader_.bytes_read() * 100 / reader_.size()));
        std::fprintf(err_, "\033[K");
        std::fflush(err_);
        line_shown_ = true;
    }
    void clear_progress() {
        if (!line_shown_) return;
        std::fprintf(err_, "\r\033[K");
        std::fflush(err_);
        line_shown_ = false;
    }

    const std::string& path_;
    FILE* out_;
    FILE* err_;
    VerifyProgress progress_;
    RecordingReader reader_;
    MatchChecker checker_;
    StopSignals stop_;
    int kind_ = 0;
    long started_ = 0;  // the last match set up
    std::chrono::steady_clock::time_point last_shown_;
    bool line_shown_ = false;
};

}  // namespace

int verify_recording_file(const std::string& path, FILE* out, FILE* err, const VerifyProgress& progress) {
    return FileVerifier(path, out, err, progress).run();
}
