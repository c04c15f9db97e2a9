// The recording reader: the header, then one record at a time, each checked
// against the records before it, from memory or from a file through a small
// window of its bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "replay/replay.h"
#include "state.h"

namespace {

// The eight bytes of the magic and the two of the format number: the first record starts at byte
// 10.
constexpr size_t HEADER = sizeof REPLAY_MAGIC + 2;
constexpr size_t LARGEST_START = 1 << 16;  // bytes of a saved match: some 4 KB, this leaves room
// At 7 bits a byte, 35 bits take 5 bytes, so 14 bytes hold any run or checksum, and the fields
// before a saved start. With that many asked for, a field that runs out of bytes means the file
// has ended: a cut, not damage.
constexpr size_t LONGEST_SMALL_RECORD = 1 + 5 + 8;  // a tag, a varint of 35 bits, a checksum
constexpr size_t WINDOW = 1 << 16;                  // bytes read from a file at a time
constexpr int NUMBER_BITS = 35;                     // what a varint of the file may hold

std::string step_text(long step) { return "step " + std::to_string(step); }

}  // namespace

RecordingReader::RecordingReader(const uint8_t* data, size_t size)
    : data_(data), end_(size), ended_(true), size_(size) {}

RecordingReader::~RecordingReader() {
    if (fd_ >= 0) close(fd_);
}

bool RecordingReader::open(const std::string& path, std::string& error) {
    // Without blocking: a FIFO nobody writes to opens at once, and is empty.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    if (fd_ < 0 || fstat(fd_, &info) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = path + ": a folder, not a Rotor Duel recording";
        return false;
    }
    // Blocking again, so that a read from a slow pipe waits for its writer; a read that found
    // nothing yet would fail, and fill would take that for the end.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    if (S_ISREG(info.st_mode)) size_ = static_cast<uint64_t>(info.st_size);
    buffer_.resize(WINDOW);
    data_ = buffer_.data();
    if (!read_header(error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Unused bytes slide to the front before more are read: with 6 left at the end of the window and
// 14 wanted, the 6 move to offset 0 and reading goes on behind them. Pointers into the window from
// before the call no longer hold. A reader over memory has ended_ set from the start, so it never
// gets as far as buffer_.
bool RecordingReader::fill(size_t want) {
    if (end_ - at_ >= want) return true;
    if (ended_) return false;
    if (at_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
        end_ -= at_;
        at_ = 0;
    }
    // A saved start of 65536 bytes and the fields before it need more than one window. Growing may
    // move the buffer, so data_ is set again after it.
    if (buffer_.size() < want) buffer_.resize(want);
    data_ = buffer_.data();
    while (end_ < want) {
        const ssize_t got = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // A read error ends the bytes as the end of the file does; what
            // was read is still checked, and the match under way is cut.
            ended_ = true;
            return false;
        }
        end_ += static_cast<size_t>(got);
    }
    return true;
}

bool RecordingReader::read_header(std::string& error) {
    fill(HEADER);
    if (end_ - at_ < HEADER || std::memcmp(data_ + at_, REPLAY_MAGIC, sizeof REPLAY_MAGIC) != 0) {
        error = "not a Rotor Duel recording";
        return false;
    }
    ByteReader r(data_ + at_ + sizeof REPLAY_MAGIC, 2);
    uint16_t format = 0;
    r.le16(format);
    if (format > REPLAY_FORMAT) {
        error = "recorded by a newer version of Rotor Duel (format " + std::to_string(format) +
                "; this version reads format " + std::to_string(REPLAY_FORMAT) + ")";
        return false;
    }
    if (format == 0) {
        error = "damaged: format 0 was never written";
        return false;
    }
    item(RecordingItem::DONE, HEADER);
    return true;
}

// at_ falls back to 0 when the window slides, while consumed_ keeps counting from the start of the
// file; both must advance together. The item returned is reused by the following call, so callers
// copy what they keep.
const RecordingItem& RecordingReader::item(RecordingItem::Type type, size_t used) {
    at_ += used;
    consumed_ += used;
    item_.type = type;
    return item_;
}

// consumed_ has not moved past the bad record, so the byte named is that record's first.
const RecordingItem& RecordingReader::fault(const std::string& why) {
    item_.message = "damaged: " + why + " (" +
                    (in_match_ ? "match " + std::to_string(match_) + ", record " + std::to_string(record_)
                               : "after match " + std::to_string(match_)) +
                    ", at byte " + std::to_string(consumed_) + ")";
    item_.type = RecordingItem::FAULT;
    return item_;
}

const RecordingItem& RecordingReader::cut() {
    item_.message = "match " + std::to_string(match_) + " was cut short " +
                    (in_start_ ? std::string("in its start") : "at " + step_text(steps_)) +
                    " (the file ends at byte " + std::to_string(consumed_ + (end_ - at_)) + ")";
    item_.type = RecordingItem::CUT;
    return item_;
}

// A cut or a fault can leave a match half begun, so reading never resumes after one.
const RecordingItem& RecordingReader::next() {
    if (item_.type == RecordingItem::CUT || item_.type == RecordingItem::FAULT) return item_;
    return in_match_ ? read_in_match() : read_match_start();
}

const RecordingItem& RecordingReader::read_match_start() {
    fill(LONGEST_SMALL_RECORD);
    // Only here, between matches, is running out of bytes a whole recording.
    if (at_ == end_) return item(RecordingItem::DONE, 0);
    if (data_[at_] != 'M') return fault("a record outside a match");
    match_++;
    record_ = 1;
    // Set before the fields are checked, so that a message about a bad start names this match and
    // its record 1.
    in_match_ = in_start_ = true;
    steps_ = last_check_ = 0;
    ByteReader r(data_ + at_ + 1, end_ - at_ - 1);
    uint8_t kind = 0;
    uint64_t length = 0;
    if (!r.u8(kind)) return cut();
    if (kind != STATE_ONE_PLAYER && kind != STATE_TWO_PLAYER) return fault("a match of an unknown kind");
    if (!r.varint(length, NUMBER_BITS)) return r.ran_out() ? cut() : fault("a number is too long");
    if (length > LARGEST_START) return fault("a saved start of " + std::to_string(length) + " bytes, more than any match");
    // r began after the tag, hence the 1: a two-byte length gives 1 + 1 + 2 = 4.
    const size_t header = 1 + r.at();
    // A start longer than what is left of the file is known cut before it is read.
    if (size_ >= consumed_ + header && length > size_ - consumed_ - header) return cut();
    // This may move the window, so r is not used after it.
    if (!fill(header + length)) return cut();
    item_.kind = kind;
    item_.start.assign(data_ + at_ + header, data_ + at_ + header + length);
    // Loaded only to prove that it can be; whoever runs the match loads it again.
    Match scratch;
    if (!load_match(item_.start, scratch)) return fault("a match starts from a state this game cannot load");
    in_start_ = false;
    return item(RecordingItem::MATCH, header + length);
}

const RecordingItem& RecordingReader::read_in_match() {
    fill(LONGEST_SMALL_RECORD);
    // Even between two whole records this is a cut, since no 'E' has closed the match.
    if (at_ == end_) return cut();
    record_++;
    ByteReader r(data_ + at_, end_ - at_);
    uint8_t tag = 0;
    r.u8(tag);
    if (tag == 'M') return fault("match " + std::to_string(match_) + " has no end: another match begins");
    if (tag == 'C' || tag == 'E') return read_checksum(tag, r);
    if (tag != 'I') return fault("an unknown record");
    uint64_t steps = 0;
    uint16_t input = 0;
    if (!r.varint(steps, NUMBER_BITS)) return r.ran_out() ? cut() : fault("a number is too long");
    if (!r.le16(input)) return cut();
    if (steps == 0) return fault("a run of no steps");
    if (input >> INPUT_BITS) return fault("an input record with unknown keys");
    // Compared unsigned and against the steps still allowed, so a huge count is refused before it
    // is converted or added.
    if (steps > static_cast<uint64_t>(REPLAY_LONGEST_MATCH - steps_)) return fault("a match is too long");
    const long reached = steps_ + static_cast<long>(steps);
    // A checksum comes before the run that reaches its step. After the one for step 60, runs may
    // reach step 119, but not 120 until its own has been read.
    if (reached >= last_check_ + REPLAY_CHECK_INTERVAL)
        return fault("the match runs to " + step_text(reached) + ", longer than its checksums: " +
                     step_text(last_check_ + REPLAY_CHECK_INTERVAL) + " has none");
    steps_ = reached;
    item_.run = {input, static_cast<long>(steps)};
    return item(RecordingItem::RUN, r.at());
}

const RecordingItem& RecordingReader::read_checksum(uint8_t tag, ByteReader& r) {
    uint64_t number = 0, checksum = 0;
    if (!r.varint(number, NUMBER_BITS)) return r.ran_out() ? cut() : fault("a number is too long");
    if (!r.le64(checksum)) return cut();
    if (number > static_cast<uint64_t>(REPLAY_LONGEST_MATCH)) return fault("a number is out of range");
    const long step = static_cast<long>(number);
    item_.check = {step, checksum};
    if (tag == 'E') {
        if (step != steps_)
            return fault("the match ends at " + step_text(step) + ", but its runs hold " + std::to_string(steps_) +
                         " steps");
        // Checksums are read ahead of their runs, so one for step 60 may stand before runs that
        // end at 45.
        if (last_check_ > step)
            return fault("a checksum for " + step_text(last_check_) + ", past the match's end at " + step_text(step));
        // A match ending at step 120 has a 'C' and an 'E' for it, which must be equal. At step 0
        // there is no 'C' to compare: last_check_ is merely at its starting value.
        if (last_check_ == step && step > 0 && checksum != last_check_sum_)
            return fault("two checksums for " + step_text(step));
        in_match_ = false;
        return item(RecordingItem::END, r.at());
    }
    if (step == 0) return fault("a checksum for step 0, before the match's first step");
    if (step == last_check_) return fault("a second checksum for " + step_text(step));
    if (step < last_check_) return fault("checksums out of order: " + step_text(step) + " after " + step_text(last_check_));
    if (step % REPLAY_CHECK_INTERVAL != 0) return fault("a checksum for " + step_text(step) + ", which is not a checked step");
    if (step > last_check_ + REPLAY_CHECK_INTERVAL)
        return fault("a checksum for " + step_text(step) + " out of order: " +
                     step_text(last_check_ + REPLAY_CHECK_INTERVAL) + " has none before it");
    // The tests above leave one possible step: after 120 only 180 gets here, as 150 is not a
    // multiple of 60 and 240 would skip one.
    last_check_ = step;
    last_check_sum_ = checksum;
    return item(RecordingItem::CHECK, r.at());
}
