#pragma once

// In-memory byte sinks for the writer tests: one that keeps everything, and
// one that fails from a given write on, as a full disk would.

#include <cstdint>
#include <string>
#include <vector>

#include "export/byte_sink.hpp"

namespace glowmere::exports::testing {

using Bytes = std::vector<std::uint8_t>;

class MemorySink : public ByteSink {
public:
    util::Status write(std::span<const std::uint8_t> bytes) override {
        ++writes;
        data.insert(data.end(), bytes.begin(), bytes.end());
        return util::Ok();
    }
    util::Status overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        if (offset + bytes.size() > data.size()) return util::Err("Invalid argument");
        std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
        return util::Ok();
    }
    util::Status flush() override {
        ++flushes;
        return util::Ok();
    }
    std::uint64_t size() const override { return data.size(); }

    Bytes data;
    int writes = 0;
    int flushes = 0;
};

// Write number `fail_at` (counted from 0) and every later one fail; so do
// overwrites and flushes when `fail_flush` is set.
class FailingSink final : public MemorySink {
public:
    explicit FailingSink(int fail_at, bool fail_flush = false) : fail_at_(fail_at), fail_flush_(fail_flush) {}
    util::Status write(std::span<const std::uint8_t> bytes) override {
        if (writes >= fail_at_) return util::Err("No space left on device");
        return MemorySink::write(bytes);
    }
    util::Status overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        if (fail_flush_) return util::Err("No space left on device");
        return MemorySink::overwrite(offset, bytes);
    }
    util::Status flush() override {
        if (fail_flush_) return util::Err("No space left on device");
        return MemorySink::flush();
    }

private:
    int fail_at_;
    bool fail_flush_;
};

inline Bytes bytes_of(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

inline Bytes slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

}  // namespace glowmere::exports::testing
