// Bytes read and written a field at a time, as every file and message of the
// game lays them out: integers of 1 to 8 bytes, low byte first (recordings,
// messages, the saved match) or high byte first (Allegro's datafiles), and
// varints (7 bits a byte, low bits first, the top bit saying another byte
// follows). The reader never looks past its end; each format keeps its own
// rules about what the values may be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t at() const { return at_; }                // bytes read so far
    size_t left() const { return size_ - at_; }      // bytes not yet read
    bool ran_out() const { return ran_out_; }        // a read wanted more bytes than were left

    // n bytes in place: start points at them and the reader moves past them.
    bool take(size_t n, const uint8_t*& start) {
        if (!have(n)) return false;
        start = data_ + at_;
        at_ += n;
        return true;
    }
    bool skip(size_t n) {
        const uint8_t* unused;
        return take(n, unused);
    }

    // An integer of `bytes` bytes (1 to 8), low byte first.
    bool le(uint64_t& value, int bytes) {
        if (!have(static_cast<size_t>(bytes))) return false;
        value = 0;
        for (int i = 0; i < bytes; i++) value |= static_cast<uint64_t>(data_[at_++]) << (8 * i);
        return true;
    }
    // An integer of `bytes` bytes (1 to 8), high byte first.
    bool be(uint64_t& value, int bytes) {
        if (!have(static_cast<size_t>(bytes))) return false;
        value = 0;
        for (int i = 0; i < bytes; i++) value = value << 8 | data_[at_++];
        return true;
    }

    bool u8(uint8_t& value) { return narrow(le(wide_, 1), value); }
    bool le16(uint16_t& value) { return narrow(le(wide_, 2), value); }
    bool le32(uint32_t& value) { return narrow(le(wide_, 4), value); }
    bool le64(uint64_t& value) { return le(value, 8); }
    bool be16(uint16_t& value) { return narrow(be(wide_, 2), value); }
    bool be32(uint32_t& value) { return narrow(be(wide_, 4), value); }

    // A varint of fewer than most_bits bits' worth of bytes: false when the
    // bytes run out (ran_out() then says so) or when a byte at bit most_bits
    // or beyond would still be needed, which is read first.
    bool varint(uint64_t& value, int most_bits) {
        uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            uint8_t b = 0;
            if (!u8(b)) return false;
            if (shift >= most_bits) return false;
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        value = v;
        return true;
    }

private:
    bool have(size_t n) {
        if (size_ - at_ >= n) return true;
        ran_out_ = true;
        return false;
    }
    template <typename T>
    bool narrow(bool ok, T& value) {
        if (ok) value = static_cast<T>(wide_);
        return ok;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool ran_out_ = false;
    uint64_t wide_ = 0;
};

// Appends fields to a byte vector in the same layouts.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    void u8(uint8_t value) { out_.push_back(value); }
    void le(uint64_t value, int bytes) {
        for (int i = 0; i < bytes; i++) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void be(uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; i--) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void varint(uint64_t value) {
        do {
            uint8_t b = value & 0x7f;
            value >>= 7;
            if (value) b |= 0x80;
            out_.push_back(b);
        } while (value);
    }
    void bytes(const uint8_t* data, size_t n) { out_.insert(out_.end(), data, data + n); }

private:
    std::vector<uint8_t>& out_;
};
