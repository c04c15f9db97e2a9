// The recorder: a session's matches written as they are played, each match
// brought to the disk when it ends, and a failed write said at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_kind.h"
#include "replay/replay.h"

namespace {

// The reason of a failed write, in a few words for the screen.
const char* short_reason(int error) {
    if (error == ENOSPC || error == EDQUOT) return "the disk is full";
    if (error == EFBIG) return "the file is too large";
    return "it could not be written";
}

// Writes what is pending; 0, or the errno of the write that failed.
int write_pending(Recorder& rec) {
    size_t done = 0;
    while (done < rec.pending.size()) {
        const ssize_t wrote = write(rec.fd, rec.pending.data() + done, rec.pending.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return wrote < 0 ? errno : EIO;
        done += static_cast<size_t>(wrote);
    }
    rec.pending.clear();
    return 0;
}

// A write failed: the recording stops here, and the player is told at once.
// What reached the file stays: every match ended before, and this one up
// to its last whole record.
void stop_recording(Recorder& rec, int error) {
    rec.failure = std::strerror(error);
    rec.notice = std::string("Recording stopped - ") + short_reason(error);
    std::fprintf(rec.complaints, "rotorduel: %s: the recording stopped: %s; the game goes on unrecorded\n",
                 rec.path.c_str(), rec.failure.c_str());
    std::fflush(rec.complaints);
    close(rec.fd);
    rec.fd = -1;
    rec.pending.clear();
    rec.in_match = false;
}

// Writes what is pending, and with `sync` brings the file to the disk.
void write_out(Recorder& rec, bool sync) {
    int error = write_pending(rec);
    if (!error && sync && fdatasync(rec.fd) != 0) error = errno;
    if (error) stop_recording(rec, error);
}

// Writes the run of equal inputs gathered so far.
void flush_run(Recorder& rec) {
    if (rec.run_steps == 0) return;
    ByteWriter w(rec.pending);
    w.u8('I');
    w.varint(static_cast<uint64_t>(rec.run_steps));
    w.le(rec.run_input, 2);
    rec.run_steps = 0;
}

void put_checksum(Recorder& rec, char tag, uint64_t checksum) {
    ByteWriter w(rec.pending);
    w.u8(static_cast<uint8_t>(tag));
    w.varint(static_cast<uint64_t>(rec.steps));
    w.le(checksum, 8);
}

}  // namespace

bool open_recorder(Recorder& rec, const std::string& path, std::string& error) {
    FILE* const complaints = rec.complaints;
    rec = Recorder();
    rec.complaints = complaints;
    // Without blocking, and not emptied before it is known to be a regular
    // file: a FIFO nobody reads refuses at once, a device is left alone.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        error = path + ": " + (errno == ENXIO ? "not a regular file (a FIFO or device nobody reads)" : std::strerror(errno));
        return false;
    }
    struct stat info = {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ftruncate(fd, 0) != 0) {
        const int why = errno;
        error = path + ": " +
                (S_ISREG(info.st_mode) ? std::string(std::strerror(why))
                                       : std::string("not a regular file but ") + file_kind(info.st_mode) +
                                             "; recordings are written to regular files");
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A file size limit makes a write fail, as a full disk does, instead of
    // ending the game with SIGXFSZ.
    signal(SIGXFSZ, SIG_IGN);
    rec.fd = fd;
    rec.path = path;
    ByteWriter w(rec.pending);
    w.bytes(reinterpret_cast<const uint8_t*>(REPLAY_MAGIC), sizeof REPLAY_MAGIC);
    w.le(REPLAY_FORMAT, 2);
    const int failed = write_pending(rec);
    if (failed) {
        error = path + ": " + std::strerror(failed);
        close(fd);
        rec.fd = -1;
        return false;
    }
    return true;
}

void record_match_start(Recorder& rec, const Match& before_setup, int kind) {
    if (rec.fd < 0) return;
    const std::vector<uint8_t> start = save_match(before_setup);
    ByteWriter w(rec.pending);
    w.u8('M');
    w.u8(static_cast<uint8_t>(kind));
    w.varint(start.size());
    w.bytes(start.data(), start.size());
    // The match as set up from those bytes, as a replay sets it up: what a
    // match that ends before its first step ends with.
    Match set_up;
    MatchEvents heard;
    heard.game_state = kind;
    if (load_match(start, set_up)) new_match(set_up, kind, heard);
    rec.setup_checksum = match_checksum(set_up);
    rec.in_match = true;
    rec.steps = 0;
    rec.run_steps = 0;
}

void record_step(Recorder& rec, const MatchInput& input, const Match& after) {
    if (rec.fd < 0 || !rec.in_match) return;
    const uint16_t bits = pack_input(input);
    if (rec.run_steps > 0 && bits != rec.run_input) flush_run(rec);
    rec.run_input = bits;
    rec.run_steps++;
    rec.steps++;
    if (rec.steps % REPLAY_CHECK_INTERVAL == 0) {
        put_checksum(rec, 'C', match_checksum(after));
        write_out(rec, false);  // a second of play at a time reaches the file
    }
    // A match longer than a recording may hold is kept up to there.
    if (rec.steps == REPLAY_LONGEST_MATCH) record_match_end(rec, after);
}

void record_match_end(Recorder& rec, const Match& last) {
    if (rec.fd < 0 || !rec.in_match) return;
    flush_run(rec);
    put_checksum(rec, 'E', rec.steps == 0 ? rec.setup_checksum : match_checksum(last));
    rec.in_match = false;
    write_out(rec, true);
}

const char* recording_notice(const Recorder& rec) { return rec.notice.empty() ? nullptr : rec.notice.c_str(); }

bool close_recorder(Recorder& rec, std::string& error) {
    if (rec.fd >= 0) {
        write_out(rec, true);
        if (rec.fd >= 0 && close(rec.fd) != 0 && rec.failure.empty()) rec.failure = std::strerror(errno);
        rec.fd = -1;
    }
    if (rec.failure.empty()) return true;
    error = "the recording could not be written completely (" + rec.failure + "); the matches before that are kept";
    return false;
}
