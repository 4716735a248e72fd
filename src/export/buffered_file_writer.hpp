#pragma once

// A ByteSink over an open file descriptor with a 64 KiB buffer: small writes
// (a header field, a 6-byte packet head) cost no system call each, and a
// frame of a few kilobytes shares one system call with its neighbours.
// Written data is handed to the disk every few megabytes while the export
// renders on, so the final flush to disk has little left to wait for.

#include <array>
#include <cstddef>
#include <cstdint>

#include "export/byte_sink.hpp"

namespace glowmere::exports {

inline constexpr std::size_t kExportBufferSize = 64 * 1024;
// How much written data accumulates before its write-back to disk is started.
inline constexpr std::uint64_t kExportWritebackStep = 2 * 1024 * 1024;

class BufferedFileWriter final : public ByteSink {
public:
    explicit BufferedFileWriter(int fd) : fd_(fd) {}

    util::Status write(std::span<const std::uint8_t> bytes) override;
    util::Status overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    util::Status flush() override;
    std::uint64_t size() const override { return size_; }

private:
    util::Status write_through(std::span<const std::uint8_t> bytes);
    void start_writeback();

    int fd_;
    std::size_t used_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t on_file_ = 0;                             // bytes that reached the file
    std::uint64_t written_back_ = 0;                        // bytes whose write-back to disk has been started
    std::array<std::uint8_t, kExportBufferSize> buffer_{};  // the writer lives on the heap
};

}  // namespace glowmere::exports
